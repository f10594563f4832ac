#include "board/run_proof.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/replay_format.h"

// What makes two runs the same run: the seed, and the input each frame reads
// up to and including the frame its clear shows, no fewer and no more.

namespace {

constexpr uint32_t CLEAR = 100;  // the clear's frame, for every file below

std::string identityOf(const std::string& file, uint32_t seed = 7) {
    return RunProof::identity(Vesk_parseReplay(file, "run", "test"), seed, CLEAR);
}

struct Variant {
    const char* what;
    std::string file;
    uint32_t seed;
    bool same;
};

TEST(RunIdentity, IsTheSeedAndTheInputsThroughTheClearsFrame) {
    const std::string base = "30 key=32\n31\n90 key=273\n100\n";
    const std::vector<Variant> variants = {
        {"another seed", base, 8, false},
        {"an input moved by a frame", "30 key=32\n31\n91 key=273\n100\n", 7, false},
        {"a key held at the clear's own frame", "30 key=32\n31\n90 key=273\n100 key=97\n101\n", 7,
         false},
        {"a key at the first frame", "0 key=97\n1\n30 key=32\n31\n90 key=273\n100\n", 7, false},
        {"a key after the clear", base + "101 key=97\n102\n", 7, true},
        {"comments and blank lines", "# mine\n\n30 key=32\n31\n# there\n90 key=273\n100\n", 7,
         true},
        {"a line that repeats the input held", "30 key=32\n31\n50\n90 key=273\n100\n", 7, true},
        {"checks", "30 key=32\ncheck 30 0123456789abcdef\n31\n90 key=273\n100\n", 7, true},
    };
    const std::string reference = identityOf(base);
    for (const Variant& variant : variants) {
        EXPECT_EQ(identityOf(variant.file, variant.seed) == reference, variant.same)
            << variant.what;
    }
}

}  // namespace
