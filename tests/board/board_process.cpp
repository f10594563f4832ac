/*
 * Starts the board program as a child process and finds out where it listens by polling the file
 * that takes its standard output. The constructor returns once the board has named its port, or
 * throws with the board's errors, so a constructed object can be talked to at once. From then on
 * `pid` tells whether there is a child to signal: wait() sets it to -1 after reaping, and the
 * destructor ends a board that is still running. Commands that run to their end go through a shell
 * instead.
 */
#include "tests/board/board_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

std::string boardBinary() { return BOARD_BINARY; }

std::string repositoryFile(const std::string& path) { return std::string(REPOSITORY) + "/" + path; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    // For an empty file this sets the fail bit on `text`, but str() still gives an empty string.
    text << in.rdbuf();
    return text.str();
}

BoardProcess::BoardProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    char errorTemplate[] = "/tmp/board-errors-XXXXXX";
    const int errorHandle = mkstemp(errorTemplate);
    errorFile = errorTemplate;
    char outputTemplate[] = "/tmp/board-output-XXXXXX";
    const int outputHandle = mkstemp(outputTemplate);
    outputFile = outputTemplate;
    if (errorHandle < 0 || outputHandle < 0)
        throw std::runtime_error("cannot make a temporary file");

    std::vector<std::string> words = {boardBinary(), "serve", "--listen", "127.0.0.1:0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must stay unchanged until posix_spawn() has returned.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (char** variable = environ; *variable; ++variable) envp.push_back(*variable);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputHandle, 1);
    posix_spawn_file_actions_adddup2(&actions, errorHandle, 2);
    // posix_spawn() returns the error number itself, with 0 for success.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outputHandle);
    close(errorHandle);
    if (failed) throw std::runtime_error("cannot start " + words[0]);

    // The first line says where it listens; a board that fails to start
    // ends instead. A reverify of many runs may come first: a minute at most.
    std::string line;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const std::string printed = output();
        // A line counts once its newline is there; otherwise a half-written port, 49 of 49152,
        // could be taken for the whole.
        if (const size_t end = printed.find('\n'); end != std::string::npos) {
            line = printed.substr(0, end);
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The child has been reaped and its number may go to another process, so nothing must
            // signal it any more.
            pid = -1;
            break;
        }
        if (std::chrono::steady_clock::now() > giveUp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
        // Reached on a timeout or a wrong first line; a board that ended by itself has pid -1. The
        // files are deleted here because a destructor does not run for an object whose constructor
        // throws.
        if (pid > 0) kill();
        const std::string why = "the board did not start: '" + line + "'\n" + errors();
        unlink(errorFile.c_str());
        unlink(outputFile.c_str());
        throw std::runtime_error(why);
    }
    port = std::stoi(line.substr(prefix.size()));
    url = "http://127.0.0.1:" + std::to_string(port);
}

BoardProcess::~BoardProcess() {
    // The guard matters: kill() with -1 would signal every process this user may signal.
    if (pid > 0) terminate();
    unlink(errorFile.c_str());
    unlink(outputFile.c_str());
}

httplib::Client BoardProcess::client() const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    return client;
}

int BoardProcess::wait() {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    pid = -1;
    // A board ended by SIGKILL, signal 9, gives 137, which sets it apart from an ordinary exit
    // status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Call it once, while the board runs: wait() leaves pid at -1, which must not reach ::kill().
int BoardProcess::terminate() {
    ::kill(pid, SIGTERM);
    return wait();
}

void BoardProcess::kill() {
    ::kill(pid, SIGKILL);
    wait();
}

// Gives an empty text instead of throwing, since it is used to build failure messages, where a
// second exception would hide the first.
std::string BoardProcess::errors() const {
    try {
        return readFile(errorFile);
    } catch (const std::exception&) {
        return "";
    }
}

std::string BoardProcess::output() const {
    try {
        return readFile(outputFile);
    } catch (const std::exception&) {
        return "";
    }
}

CommandResult runBoardCommand(const std::vector<std::string>& arguments) {
    std::string command = "'" + boardBinary() + "'";
    for (const std::string& word : arguments) {
        std::string quoted;
        // Inside single quotes the shell takes all but the quote itself literally, so a quote
        // closes the string, adds an escaped one and opens it again: a'b becomes 'a'\''b'.
        for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += " '" + quoted + "'";
    }
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    CommandResult result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // Linux lists a child under the thread that started it, so each thread's file is read. The
    // iterator throws if the process is gone.
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream in(task.path() / "children");
        pid_t child;
        while (in >> child) children.push_back(child);
    }
    return children;
}
