#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "framework/random.h"
#include "framework/sound.h"

// The main of test programs that need no window and no audio device: the
// game's logic, fed by the fake platform, with sound only told, never
// played. Nothing of SDL is opened, so they run without a display.

namespace {

class LogicEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/mossfalcon-logic-XXXXXX";
        workDirectory = mkdtemp(pattern);
        std::filesystem::current_path(workDirectory);
        Vesk_setSoundSilent(true);
        Vesk_seedRandom(1);
    }
    void TearDown() override {
        std::filesystem::current_path("/");
        std::filesystem::remove_all(workDirectory);
    }

private:
    std::string workDirectory;
};

}  // namespace

int main(int argc, char** argv) {
    // A test here that reached for the display would find none.
    unsetenv("DISPLAY");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LogicEnvironment);
    return RUN_ALL_TESTS();
}
