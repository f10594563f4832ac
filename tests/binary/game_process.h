#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The real game binary started in its own working directory, driven with
// real key presses through xdotool on the test's X display.
class GameProcess {
public:
    // Makes a scratch directory whose resource/ links each file of the
    // repository's resources except those named in leaveOut.
    explicit GameProcess(const std::string& leaveOut = "");
    ~GameProcess();

    // A variable set for the game's process only; call before start.
    void setEnvironment(const std::string& name, const std::string& value);
    // For runs whose pixels no test reads (DRAW_STRAIGHT_TO_WINDOW and
    // SHADE_NO_PIXEL in tests/CMakeLists.txt say why). Call before start.
    void drawUnseen();
    void start();
    // Waits for the window titled "MossFalcon@"; false when none came.
    bool waitForWindow(int seconds);
    // Waits for a line of the game's trace (MOSSFALCON_TRACE, set to
    // file(traceName)) that satisfies the test: the game's own state, rather
    // than a guess at how long a loaded machine takes to get there. False
    // when none came in time.
    bool waitForTraceLine(const std::string& traceName,
                          const std::function<bool(const std::string&)>& test, int seconds);
    void press(const std::string& key);
    // Waits for the process to end; the exit status, or -1 on a signal or timeout.
    // Whenever the game is found dead by a signal (here, in running() or on
    // destruction), the signal and the backtrace from its core go to
    // standard error, so that a crash in any test names its cause.
    int waitForExit(int seconds);
    bool running();

    std::string file(const std::string& name) const;
    std::string output() const;
    // The id found by waitForWindow, empty before.
    const std::string& window() const { return windowId; }

    // Sends the game's standard error to a file instead of the test's own;
    // call before start.
    void captureErrors();
    std::string errorOutput() const;

private:
    // Reaps the process if it has ended, keeps its exit status and tells of
    // a death by a signal. False while it runs.
    bool reap();
    void tellOfSignal(pid_t deadPid, int signal, bool coreDumped) const;

    std::string directory;
    std::string windowId;
    pid_t pid = -1;
    int exitStatus = -1;
    time_t startedAt = 0;
    std::vector<std::pair<std::string, std::string>> environment;
    bool errorsCaptured = false;
};

std::string readWholeFile(const std::string& path);
