/*
 * Runs a test program's tests in one window and one scratch directory. main registers the
 * environment, whose SetUp runs before the first test and TearDown after the last. The scratch
 * path is empty until SetUp fills it, so tests should ask for it only while running.
 */
#include "tests/support/window_environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "framework/random.h"
#include "framework/window/sdl_platform.h"
#include "framework/window/window.h"

namespace {

std::string workDirectory;
const std::string resourceDirectory = MOSSFALCON_RESOURCE_DIR;

class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The final 0 keeps a driver already set by the caller.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        char pattern[] = "/tmp/mossfalcon-test-XXXXXX";
        workDirectory = mkdtemp(pattern);
        std::filesystem::create_directory_symlink(resourceDirectory, workDirectory + "/resource");
        std::filesystem::current_path(workDirectory);
        try {
            Vesk_useSdlPlatform();
            Vesk_init("MossFalcon test", 640, 480, false);
        } catch (const std::exception& error) {
            FAIL() << "Vesk_init failed: " << error.what();
        }
        Vesk_seedRandom(1);
    }
    void TearDown() override {
        Vesk_quit();
        // Leaves the directory before deleting it. remove_all removes the resource link itself,
        // not the files it points to.
        std::filesystem::current_path("/");
        std::filesystem::remove_all(workDirectory);
    }
};

}  // namespace

const std::string& testWorkDirectory() { return workDirectory; }
const std::string& sourceResourceDirectory() { return resourceDirectory; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);
    return RUN_ALL_TESTS();
}

std::string testDirectoryFile(const std::string& name) { return workDirectory + "/" + name; }
