#include "tests/binary/game_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) result += buffer;
    pclose(pipe);
    while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
    return result;
}

}  // namespace

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

GameProcess::GameProcess(const std::string& leaveOut) {
    char pattern[] = "/tmp/mossfalcon-game-XXXXXX";
    directory = mkdtemp(pattern);
    const fs::path source = MOSSFALCON_RESOURCE_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        fs::path relative = fs::relative(entry.path(), source);
        fs::path target = fs::path(directory) / "resource" / relative;
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else if (relative.string() != leaveOut) {
            fs::create_directories(target.parent_path());
            fs::create_symlink(entry.path(), target);
        }
    }
}

GameProcess::~GameProcess() {
    if (pid > 0 && running()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    fs::remove_all(directory);
}

void GameProcess::setEnvironment(const std::string& name, const std::string& value) {
    environment.emplace_back(name, value);
}

void GameProcess::drawStraightToWindow() {
    const std::string setting = DRAW_STRAIGHT_TO_WINDOW;
    const size_t equals = setting.find('=');
    setEnvironment(setting.substr(0, equals), setting.substr(equals + 1));
}

void GameProcess::start() {
    pid = fork();
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        FILE* out = freopen("stdout.txt", "w", stdout);
        if (!out) _exit(127);
        if (errorsCaptured && !freopen("stderr.txt", "w", stderr)) _exit(127);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        execl(MOSSFALCON_BINARY, MOSSFALCON_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
}

bool GameProcess::waitForWindow(int seconds) {
    // One search at a time, again until the deadline, rather than xdotool's
    // own --sync: other tests' windows come and go on the shared display,
    // and one that goes while xdotool reads the window tree ends its search
    // at once with an X error (BadWindow). --all: both conditions must hold;
    // by default xdotool takes either, and would find another test's window.
    const std::string search = "xdotool search --all --pid " + std::to_string(pid) +
                               " --name '^MossFalcon@$' 2>/dev/null | head -n 1";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        windowId = run(search);
        if (!windowId.empty()) return true;
        // Ended without a window: looked at without reaping, for waitForExit.
        siginfo_t info{};
        if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool GameProcess::waitForTraceLine(const std::string& traceName,
                                   const std::function<bool(const std::string&)>& test,
                                   int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::ifstream trace;
    std::string pending;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!trace.is_open()) trace.open(file(traceName));
        // Only whole lines count: the game may be halfway through writing one.
        char c;
        while (trace.is_open() && trace.get(c)) {
            if (c != '\n') {
                pending += c;
                continue;
            }
            if (test(pending)) return true;
            pending.clear();
        }
        trace.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void GameProcess::press(const std::string& key) {
    // Held for well over two frames, since the game samples once per frame.
    run("timeout 10 xdotool windowfocus --sync " + windowId + " keydown " + key +
        " sleep 0.12 keyup " + key);
}

int GameProcess::waitForExit(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

bool GameProcess::running() { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

std::string GameProcess::file(const std::string& name) const { return directory + "/" + name; }

std::string GameProcess::output() const { return readWholeFile(file("stdout.txt")); }

void GameProcess::captureErrors() { errorsCaptured = true; }

std::string GameProcess::errorOutput() const { return readWholeFile(file("stderr.txt")); }
