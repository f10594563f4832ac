/*
 * Runs nginx in front of a board with the packaged site file, so that what is tested is the
 * shipped configuration with its addresses changed. The constructor writes a configuration into a
 * temporary folder, starts nginx on it and returns once a connection to its port succeeds. If that
 * fails, it throws with nginx's error log. The folder holds the configuration, logs and temporary
 * files, so removing it, after nginx has ended, clears them away.
 */
#include "tests/board/nginx_process.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/board/board_process.h"

extern char** environ;

namespace {

constexpr const char* NGINX = "/usr/sbin/nginx";

// A port nothing listens on now: the kernel's pick for a socket bound to 0.
int freePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed sin_port asks the kernel to choose; getsockname() then writes the chosen port
    // into `address` in network byte order, hence the ntohs() below.
    socklen_t length = sizeof address;
    if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port");
    }
    close(probe);
    return ntohs(address.sin_port);
}

// Changes the first occurrence. A missing text throws, so an edit to the shipped site that no
// longer matches stops the test here and does not leave nginx on the wrong address.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("the site has no '" + from + "'");
    text.replace(at, from.size(), to);
}

// Connects and hangs up without sending a request: success shows that something listens on the
// port, not that the board behind it answers.
bool accepts(int port) {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

}  // namespace

NginxProcess::NginxProcess(int boardPort) {
    char folderTemplate[] = "/tmp/board-nginx-XXXXXX";
    if (!mkdtemp(folderTemplate)) throw std::runtime_error("mkdtemp");
    folder = folderTemplate;
    // Run as root, nginx's workers are another user, who must reach the
    // temporary folders nginx makes for them here.
    chmod(folder.c_str(), 0755);
    port = freePort();

    // The shipped site as it is, but for where it listens and where the
    // board is.
    std::string site = readFile(repositoryFile("packaging/mossfalcon-board.nginx"));
    replace(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(port) + ";");
    // Without this, nginx would also try to take port 80 on IPv6.
    replace(site, "listen [::]:80;", "");
    replace(site, "server 127.0.0.1:8080;", "server 127.0.0.1:" + std::to_string(boardPort) + ";");
    // The unnamed stream is closed at the end of its statement, so the file is complete before
    // nginx starts; the same goes for the next one.
    std::ofstream(folder + "/site.conf") << site;
    // With "daemon off" nginx stays the process that was spawned. As a daemon it would fork and
    // let that process exit, and the loop below would take this for a failed start.
    std::ofstream(folder + "/nginx.conf") << "daemon off;\n"
                                          << "pid " << folder << "/nginx.pid;\n"
                                          << "error_log " << folder << "/error.log;\n"
                                          << "events { worker_connections 1024; }\n"
                                          << "http {\n"
                                          << "    access_log off;\n"
                                          << "    client_body_temp_path " << folder << "/body;\n"
                                          << "    proxy_temp_path " << folder << "/proxy;\n"
                                          << "    fastcgi_temp_path " << folder << "/fastcgi;\n"
                                          << "    uwsgi_temp_path " << folder << "/uwsgi;\n"
                                          << "    scgi_temp_path " << folder << "/scgi;\n"
                                          << "    include " << folder << "/site.conf;\n"
                                          << "}\n";

    // -e names the log for errors that come before the configuration has been read, so errors()
    // can show those as well.
    std::vector<std::string> words = {
        NGINX, "-p", folder, "-e", folder + "/error.log", "-c", folder + "/nginx.conf"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, NGINX, nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error(std::string("cannot start ") + NGINX);
    }
    // Listening within 5 s, or it failed (its log says why).
    for (int wait = 0; wait < 500 && !accepts(port); ++wait) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            // The log lies in the folder, so it has to be read before the folder is removed.
            const std::string log = errors();
            std::filesystem::remove_all(folder);
            throw std::runtime_error("nginx ended at start:\n" + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop ends in the same way whether nginx answered or the 500 tries of 10 ms ran out, so
    // the port is tried once more.
    if (!accepts(port)) {
        const std::string log = errors();
        ::kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        std::filesystem::remove_all(folder);
        throw std::runtime_error("nginx does not listen:\n" + log);
    }
}

NginxProcess::~NginxProcess() {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        // Waits for nginx to end before the folder is removed, as it may write there until then.
        waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(folder);
}

// Gives an empty text if nginx has not written a log, so that the constructor can still throw its
// own message.
std::string NginxProcess::errors() const {
    try {
        return readFile(folder + "/error.log");
    } catch (const std::exception&) {
        return "";
    }
}
