#include "tests/binary/game_process.h"

#include <glob.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/binary/window_search.h"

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

std::string kernelSetting(const std::string& name) {
    std::ifstream in("/proc/sys/kernel/" + name);
    std::string value;
    std::getline(in, value);
    return value;
}

// The core the kernel wrote for process `pid`, which ran in `directory`
// and started at `startedAt`, or empty. core_pattern names the file: %p is
// the process; any other specifier (the crashing thread's id or name, the
// time) may be anything, as a thread other than the main one may be the
// one that crashed. A relative name lands in the process's working
// directory, and core_uses_pid adds ".PID" to a pattern without %p. A
// pattern that hands cores to a program ("|...") leaves no file here.
std::string findCore(const std::string& directory, pid_t pid, time_t startedAt) {
    const std::string pattern = kernelSetting("core_pattern");
    if (pattern.empty() || pattern[0] == '|') return "";
    std::string wildcard = pattern[0] == '/' ? "" : directory + "/";
    bool namesProcess = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            wildcard += pattern[i];
        } else if (pattern[++i] == 'p') {
            wildcard += std::to_string(pid);
            namesProcess = true;
        } else {
            wildcard += pattern[i] == '%' ? "%" : "*";
        }
    }
    if (!namesProcess && kernelSetting("core_uses_pid") == "1") {
        wildcard += "." + std::to_string(pid);
    }
    // The newest, and none older than the game: a shared directory may hold
    // other processes' cores.
    std::string newest;
    time_t newestTime = startedAt - 1;
    glob_t found{};
    if (glob(wildcard.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            struct stat info {};
            if (stat(found.gl_pathv[i], &info) == 0 && S_ISREG(info.st_mode) &&
                info.st_mtime >= newestTime) {
                newest = found.gl_pathv[i];
                newestTime = info.st_mtime;
            }
        }
    }
    globfree(&found);
    return newest;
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
    // A game that died by itself is told of before its directory, and the
    // core in it, go.
    if (!reap()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    fs::remove_all(directory);
}

void GameProcess::setEnvironment(const std::string& name, const std::string& value) {
    environment.emplace_back(name, value);
}

void GameProcess::drawUnseen() {
    // NAME=VALUE settings, separated by spaces.
    std::istringstream settings(DRAW_UNSEEN);
    std::string setting;
    while (settings >> setting) {
        const size_t equals = setting.find('=');
        setEnvironment(setting.substr(0, equals), setting.substr(equals + 1));
    }
}

void GameProcess::start() {
    startedAt = time(nullptr);
    pid = fork();
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        FILE* out = freopen("stdout.txt", "w", stdout);
        if (!out) _exit(127);
        if (errorsCaptured && !freopen("stderr.txt", "w", stderr)) _exit(127);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // A crash leaves a core for tellOfSignal's backtrace, as large as
        // the hard limit allows.
        struct rlimit core {};
        if (getrlimit(RLIMIT_CORE, &core) == 0) {
            core.rlim_cur = core.rlim_max;
            setrlimit(RLIMIT_CORE, &core);
        }
        // glibc's own reason for an abort (a corrupted heap, say) goes to
        // standard error rather than to a terminal the test may not have.
        setenv("LIBC_FATAL_STDERR_", "1", 0);
        execl(MOSSFALCON_BINARY, MOSSFALCON_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
}

bool GameProcess::waitForWindow(int seconds) {
    WindowSearch search;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        windowId = search.find(pid, "MossFalcon@");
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
        if (reap()) return exitStatus;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

bool GameProcess::running() { return !reap(); }

bool GameProcess::reap() {
    if (pid <= 0) return true;
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0) return false;
    const pid_t dead = pid;
    pid = -1;
    if (done != dead) return true;  // not ours to wait for: nothing known
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) tellOfSignal(dead, WTERMSIG(status), WCOREDUMP(status));
    return true;
}

void GameProcess::tellOfSignal(pid_t deadPid, int signal, bool coreDumped) const {
    std::ostringstream report;
    report << "The game (process " << deadPid << ") died by signal " << signal << " ("
           << strsignal(signal) << ")";
    const std::string core = coreDumped ? findCore(directory, deadPid, startedAt) : "";
    if (!core.empty()) {
        report << "; the backtrace from its core, " << core << ":\n"
               << run("timeout 120 gdb -batch -nx -iex 'set debuginfod enabled off' "
                      "-ex 'thread apply all bt' '" MOSSFALCON_BINARY "' '" +
                      core + "' 2>&1");
    } else if (coreDumped) {
        report << "; it dumped a core, but not to where core_pattern ('"
               << kernelSetting("core_pattern") << "') leads from " << directory;
    } else {
        report << "; no core was dumped (core_pattern '" << kernelSetting("core_pattern") << "')";
    }
    if (errorsCaptured) {
        const std::string errors = errorOutput();
        report << "\nIts standard error"
               << (errors.size() > 4000 ? ", the end:\n" + errors.substr(errors.size() - 4000)
                                        : ":\n" + errors);
    }
    std::cerr << report.str() << std::endl;
}

std::string GameProcess::file(const std::string& name) const { return directory + "/" + name; }

std::string GameProcess::output() const { return readWholeFile(file("stdout.txt")); }

void GameProcess::captureErrors() { errorsCaptured = true; }

std::string GameProcess::errorOutput() const { return readWholeFile(file("stderr.txt")); }
