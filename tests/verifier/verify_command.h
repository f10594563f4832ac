#pragma once

#include <string>
#include <vector>

// One run of mossfalcon-verify as a user would start it, in a scratch
// directory with no resource/ beside it.
struct VerifyResult {
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// With bareServer, DISPLAY and SDL_AUDIODRIVER are taken away, as on a server
// with no screen and no sound card.
VerifyResult runVerifier(const std::vector<std::string>& arguments, bool bareServer = false);

// A fresh scratch directory, removed when the test program ends.
std::string scratchDirectory();
