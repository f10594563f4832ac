#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A run carried in a shared link: the game page's code is the run file's
// text compressed as raw DEFLATE (no zlib or gzip wrapper), then written in
// base64url without padding.
class RunLink {
public:
    // What the board accepts from a link: far above any real run, far below
    // anything that could hurt the server.
    static constexpr std::size_t BOARD_MAX_BYTES = 256 * 1024;

    struct Decoded {
        std::string run;        // the run file's bytes; only meaningful when ok()
        std::string error;      // what is wrong with the link
        bool tooLarge = false;  // the run would pass maxBytes: too large, not malformed
        bool ok() const { return error.empty(); }
    };

    // Refuses, without inflating any further, a run that would come out longer
    // than maxBytes: a code of a few kilobytes can inflate to gigabytes.
    static Decoded decode(std::string_view code, std::size_t maxBytes);

    // The page's own encoding, for tests and tools. Throws std::runtime_error
    // only if zlib itself fails.
    static std::string encode(std::string_view run);
};
