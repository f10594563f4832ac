#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/binary/game_process.h"

// The real binary with one resource or one file of its working directory
// damaged at a time. Every case must end on its own, within its bound, with
// exit status 0, the message on standard output (and as the only line of
// run.log where that file can be written) and nothing from the sanitizers.

namespace {

namespace fs = std::filesystem;

enum class Damage {
    NONE,
    MISSING,
    EMPTY,
    HALF,
    RANDOM,
    LOG_IS_DIRECTORY,
    LOG_ON_FULL_DEVICE,
    SHOT_IS_DIRECTORY,
    SHOT_ON_FULL_DEVICE,
    NO_AUDIO_DRIVER
};

// A replay that drives the run: the frame whose logic first needs the music
// under test (0 when none) and the frame whose input holds Escape.
struct Replay {
    const char* file;
    int musicFrame;
    int escapeFrame;
};
const Replay PLAY{"play.txt", 30, 300};
const Replay TO_BGM2{"to-bgm2.txt", 1323, 1383};
const Replay TO_BGM3{"to-bgm3.txt", 2784, 2844};
const Replay SCREENSHOT{"screenshot.txt", 0, 60};

enum class End {
    AT_START,  // before the first frame
    AT_MUSIC,  // in the frame that first needs the music
    RUNS_ON,   // up to the replay's Escape
};

struct FaultCase {
    std::string name;
    const char* file;  // under resource/, or the working directory's file
    Damage damage;
    Replay replay;
    End end;
    // The whole message; a '*' stands for SDL's own text, which must not be empty.
    const char* message;
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

constexpr const char* QUIT = "dVesk system quit.";
constexpr const char* FONT = "Vesk_Texture::loadBmp : not found file: resource/font/font.bmp";

bool matches(const std::string& text, const std::string& pattern) {
    const size_t star = pattern.find('*');
    if (star == std::string::npos) return text == pattern;
    const std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
    return text.size() > head.size() + tail.size() && text.starts_with(head) &&
           text.ends_with(tail);
}

// Fixed bytes, the same on every machine: the engine's output is specified.
std::string randomBytes(size_t size) {
    std::mt19937 engine(20261215);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(engine() & 0xFF);
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void damage(GameProcess& game, const FaultCase& fault) {
    const fs::path resource = game.file(std::string("resource/") + fault.file);
    const fs::path local = game.file(fault.file);
    auto original = [&] {
        return readWholeFile(std::string(MOSSFALCON_RESOURCE_DIR) + "/" + fault.file);
    };
    switch (fault.damage) {
        case Damage::NONE:
            break;
        case Damage::MISSING:
            fs::remove(resource);
            break;
        case Damage::EMPTY:
            fs::remove(resource);
            writeFile(resource, "");
            break;
        case Damage::HALF:
            fs::remove(resource);
            writeFile(resource, original().substr(0, original().size() / 2));
            break;
        case Damage::RANDOM:
            fs::remove(resource);
            writeFile(resource, randomBytes(original().size()));
            break;
        case Damage::LOG_IS_DIRECTORY:
        case Damage::SHOT_IS_DIRECTORY:
            // Root may write anywhere, so a directory in the file's place is
            // what makes it unwritable here.
            fs::create_directory(local);
            break;
        case Damage::LOG_ON_FULL_DEVICE:
        case Damage::SHOT_ON_FULL_DEVICE:
            fs::create_symlink("/dev/full", local);
            break;
        case Damage::NO_AUDIO_DRIVER:
            game.setEnvironment("SDL_AUDIODRIVER", "nosuchdriver");
            break;
    }
}

// The frame number of the trace's last line, or -1 when it has none.
int lastTracedFrame(const std::string& trace) {
    if (trace.empty()) return -1;
    const size_t start = trace.rfind('\n', trace.size() - 2);
    int frame = -1;
    std::sscanf(trace.c_str() + (start == std::string::npos ? 0 : start + 1), "{\"frame\":%d",
                &frame);
    return frame;
}

std::string tracedLine(const std::string& trace, int frame) {
    const std::string head = "{\"frame\":" + std::to_string(frame) + ",";
    const size_t at = trace.find(head);
    return at == std::string::npos ? "" : trace.substr(at, trace.find('\n', at) - at);
}

bool hasIcon(const GameProcess& game) {
    std::string command = "xprop -id " + game.window() + " _NET_WM_ICON 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string answer;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) answer += buffer;
    if (pipe) pclose(pipe);
    return answer.find("Icon (") != std::string::npos;
}

class FaultMatrixTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrixTest, EndsCleanlyWithTheMessageOrRunsOn) {
    const FaultCase& fault = GetParam();
    GameProcess game;
    damage(game, fault);
    game.setEnvironment("MOSSFALCON_INPUT", std::string(REPLAY_DIR) + "/" + fault.replay.file);
    game.setEnvironment("MOSSFALCON_TRACE", "trace.jsonl");
    // The icon is read off the live window, which must stay up long enough:
    // those cases keep the game's pace (300 frames, about 5 s). The rest
    // run unpaced; none of them looks at the clock.
    const bool iconFile = std::string(fault.file) == "vesk.bmp";
    game.setEnvironment("MOSSFALCON_UNPACED", iconFile ? "0" : "1");
    game.drawUnseen();
    game.captureErrors();
    game.start();
    if (iconFile) {
        ASSERT_TRUE(game.waitForWindow(30));
        EXPECT_EQ(hasIcon(game), fault.damage == Damage::NONE);
    }
    // Bounded: start-up plus 30 ms a frame, nearly twice the pace of the
    // paced cases and several times what an unpaced frame takes, even in the
    // sanitizer build.
    EXPECT_EQ(game.waitForExit(30 + fault.replay.escapeFrame * 3 / 100), 0)
        << "signal, status or hang";

    const std::string output = game.output();
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), '\n');
    const std::string message = output.substr(0, output.size() - 1);
    EXPECT_TRUE(matches(message, fault.message)) << message;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line only: " << output;

    const fs::path log = game.file("run.log");
    if (fault.damage == Damage::LOG_IS_DIRECTORY) {
        EXPECT_TRUE(fs::is_directory(log) && fs::is_empty(log));
    } else if (fault.damage != Damage::LOG_ON_FULL_DEVICE) {
        EXPECT_EQ(readWholeFile(log), output);
    }
    const fs::path shot = game.file("veskshot.bmp");
    if (fault.damage == Damage::SHOT_IS_DIRECTORY) {
        EXPECT_TRUE(fs::is_directory(shot) && fs::is_empty(shot));
    } else if (std::string(fault.file) == "veskshot.bmp" && fault.damage == Damage::NONE) {
        // The control: the replay's F12 does save a screenshot.
        EXPECT_TRUE(fs::is_regular_file(shot) && fs::file_size(shot) > 0);
    }

    const std::string trace = readWholeFile(game.file("trace.jsonl"));
    const int last = lastTracedFrame(trace);
    switch (fault.end) {
        case End::AT_START:
            EXPECT_EQ(last, -1) << "no frame runs";
            break;
        case End::AT_MUSIC:
            EXPECT_EQ(last, fault.replay.musicFrame - 1) << "ends in the frame that starts music";
            break;
        case End::RUNS_ON:
            EXPECT_EQ(last, fault.replay.escapeFrame - 1) << "runs on to the replay's Escape";
            break;
    }
    if (fault.end == End::RUNS_ON && fault.replay.musicFrame > 0) {
        EXPECT_NE(tracedLine(trace, fault.replay.musicFrame).find("\"music\":[\"play "),
                  std::string::npos)
            << "the music was started on the way";
    }
    const std::string errors = game.errorOutput();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
}

// The resource files, each damaged in the four ways. An unreadable file
// ends the run where the file is first needed, with its loader's message;
// the icon is optional. As observed, a WAV or an Ogg cut in half still
// loads (the Ogg plays up to the cut), so the game runs on; a font cut in
// half does not.
struct ResourceFile {
    const char* name;
    const char* file;
    Replay replay;
    End whenUnreadable;
    const char* message;
    bool halfLoads;
};
const ResourceFile RESOURCE_FILES[] = {
    {"Font", "font/font.bmp", PLAY, End::AT_START, FONT, false},
    {"Falcon", "sound/falcon.wav", PLAY, End::AT_START,
     "Vesk_loadWAV: *(resource/sound/falcon.wav)", true},
    {"Damage", "sound/damage.wav", PLAY, End::AT_START,
     "Vesk_loadWAV: *(resource/sound/damage.wav)", true},
    {"Destroy", "sound/destroy1.wav", PLAY, End::AT_START,
     "Vesk_loadWAV: *(resource/sound/destroy1.wav)", true},
    {"Bgm1", "sound/bgm1.ogg", PLAY, End::AT_MUSIC, "Vesk_playBgm: *", true},
    {"Bgm2", "sound/bgm2.ogg", TO_BGM2, End::AT_MUSIC, "Vesk_playBgm: *", true},
    {"Bgm3", "sound/bgm3.ogg", TO_BGM3, End::AT_MUSIC, "Vesk_playBgm: *", true},
    {"Icon", "vesk.bmp", PLAY, End::RUNS_ON, QUIT, true}};

const std::pair<Damage, const char*> RESOURCE_DAMAGES[] = {{Damage::MISSING, "Missing"},
                                                           {Damage::EMPTY, "Empty"},
                                                           {Damage::HALF, "Half"},
                                                           {Damage::RANDOM, "Random"}};

// The working directory's files, the audio device, and the controls.
const FaultCase OTHER_FAULTS[] = {
    FaultCase{"IconIntact", "vesk.bmp", Damage::NONE, PLAY, End::RUNS_ON, QUIT},
    FaultCase{"NoAudioDevice", "", Damage::NO_AUDIO_DRIVER, PLAY, End::AT_START, "Vesk_init: *"},
    FaultCase{"LogIsADirectory", "run.log", Damage::LOG_IS_DIRECTORY, PLAY, End::AT_START,
              "cannot create run.log: Is a directory"},
    FaultCase{"LogOnAFullDevice", "run.log", Damage::LOG_ON_FULL_DEVICE, PLAY, End::RUNS_ON, QUIT},
    FaultCase{"ScreenshotWritable", "veskshot.bmp", Damage::NONE, SCREENSHOT, End::RUNS_ON, QUIT},
    FaultCase{"ScreenshotIsADirectory", "veskshot.bmp", Damage::SHOT_IS_DIRECTORY, SCREENSHOT,
              End::RUNS_ON, QUIT},
    FaultCase{"ScreenshotOnAFullDevice", "veskshot.bmp", Damage::SHOT_ON_FULL_DEVICE, SCREENSHOT,
              End::RUNS_ON, QUIT}};

std::vector<FaultCase> allFaults() {
    std::vector<FaultCase> faults;
    for (const ResourceFile& resource : RESOURCE_FILES) {
        for (const auto& [damage, damageName] : RESOURCE_DAMAGES) {
            const bool loads = damage == Damage::HALF && resource.halfLoads;
            const End end = loads ? End::RUNS_ON : resource.whenUnreadable;
            faults.push_back({std::string(resource.name) + damageName, resource.file, damage,
                              resource.replay, end, end == End::RUNS_ON ? QUIT : resource.message});
        }
    }
    faults.insert(faults.end(), std::begin(OTHER_FAULTS), std::end(OTHER_FAULTS));
    return faults;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(allFaults()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return info.param.name;
                         });

}  // namespace
