/*
 * Passes each libFuzzer input as text to checkReplayText and aborts on a reported fault, which
 * libFuzzer treats as a crash.
 */
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/input_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault =
        checkReplayText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "replay parser fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
