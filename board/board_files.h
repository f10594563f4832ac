#pragma once

// The board page's style and script (board/page/), built into the program so
// that the board serves its whole page itself.
struct BoardFiles {
    static const char* const STYLE;
    static const char* const SCRIPT;
};
