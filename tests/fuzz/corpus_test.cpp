/*
 * Collects the files stored for a fuzz target, reads each as raw bytes and expects the matching
 * check to return an empty text. A mismatch prints the fault and the file's path. The loops use
 * EXPECT, so one bad input does not hide the ones after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/fuzz/input_checks.h"

// Every committed fuzz input, the seed corpus and the regression cases
// alike, goes through the fuzz targets' checks in every build.
namespace {

namespace fs = std::filesystem;

// A missing folder is skipped, so a target needs no regression cases. Subfolders are not entered,
// and the order of the files is unspecified.
std::vector<std::string> inputsOf(const std::string& target) {
    std::vector<std::string> files;
    for (const char* folder : {"corpus", "regressions"}) {
        const fs::path directory = fs::path(FUZZ_DIR) / folder / target;
        if (!fs::exists(directory)) continue;
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        }
    }
    return files;
}

std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(FuzzCorpusTest, ReplayInputsAreRefusedByLineOrReadBackTheSame) {
    const std::vector<std::string> files = inputsOf("replay");
    // Without this an empty list would let the loop pass having checked nothing.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        EXPECT_EQ(checkReplayText(bytesOf(file)), "") << file;
    }
}

TEST(FuzzCorpusTest, RunOptionInputsReadBackOrNameTheVariable) {
    const std::vector<std::string> files = inputsOf("run_options");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        const std::string bytes = bytesOf(file);
        EXPECT_EQ(checkRunOptions(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "")
            << file;
    }
    // checkRunOptions leaves the environment as the last input set it, which later tests in this
    // process would otherwise inherit.
    for (const char* name :
         {"MOSSFALCON_SEED", "MOSSFALCON_INPUT", "MOSSFALCON_RECORD", "MOSSFALCON_TRACE"}) {
        unsetenv(name);
    }
}

}  // namespace
