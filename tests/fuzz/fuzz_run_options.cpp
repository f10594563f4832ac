/*
 * Passes each libFuzzer input to checkRunOptions and aborts on a reported fault, so that libFuzzer
 * keeps the input.
 */
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/input_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = checkRunOptions(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "run options fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
