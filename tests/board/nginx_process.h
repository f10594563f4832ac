#pragma once

#include <sys/types.h>

#include <string>

// Debian's nginx with the board's shipped site (packaging/), started on a
// free loopback port in front of a board, its pid file, logs and temporary
// files in a folder of its own; stopped when this ends.
class NginxProcess {
public:
    explicit NginxProcess(int boardPort);
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    std::string errors() const;

    int port = 0;

private:
    pid_t pid = -1;
    std::string folder;
};
