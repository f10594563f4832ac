#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <string>
#include <vector>

// A real mossfalcon-board process serving on a free loopback port, for the
// tests to talk HTTP to. Its standard output (its log) and its standard
// error are kept in files: the log for the tests to read, the errors
// printed by a test that fails.
class BoardProcess {
public:
    // `arguments` follow "serve --listen 127.0.0.1:0"; `environment`'s
    // NAME=VALUE entries are added to this process's own.
    explicit BoardProcess(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {});
    ~BoardProcess();
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    httplib::Client client() const;
    // SIGTERM, then the exit status (or 128 + the signal that ended it).
    int terminate();
    void kill();
    std::string errors() const;
    // Everything it printed on standard output so far.
    std::string output() const;

    pid_t pid = -1;
    int port = 0;
    std::string url;

private:
    int wait();
    std::string errorFile;
    std::string outputFile;
};

// A command of the board program run to its end: its exit status and its
// standard output and error together.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult runBoardCommand(const std::vector<std::string>& arguments);

// The processes this one started (the board's workers, for a board's pid).
std::vector<pid_t> childrenOf(pid_t pid);

// The board program under test, and the repository's files.
std::string boardBinary();
std::string repositoryFile(const std::string& path);
std::string readFile(const std::string& path);
