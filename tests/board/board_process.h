#pragma once

#include <sys/types.h>

#include <httplib.h>

#include <string>
#include <vector>

// A real mossfalcon-board process serving on a free loopback port, for the
// tests to talk HTTP to. Its standard error is kept in a file, printed by a
// test that fails.
class BoardProcess {
public:
    // `arguments` follow "serve --listen 127.0.0.1:0".
    explicit BoardProcess(const std::vector<std::string>& arguments);
    ~BoardProcess();
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    httplib::Client client() const;
    // SIGTERM, then the exit status (or 128 + the signal that ended it).
    int terminate();
    void kill();
    std::string errors() const;

    pid_t pid = -1;
    int port = 0;
    std::string url;

private:
    int wait();
    std::string errorFile;
};

// The board program under test, and the repository's files.
std::string boardBinary();
std::string repositoryFile(const std::string& path);
std::string readFile(const std::string& path);
