/*
 * Runs the verifier as a child process and collects what it did. The child's two output streams go
 * to files in a fresh scratch directory, which the parent reads back once the child has ended.
 */
#include "tests/verifier/verify_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/binary/game_process.h"

namespace fs = std::filesystem;

namespace {

struct ScratchDirectories {
    std::vector<std::string> made;
    ~ScratchDirectories() {
        for (const std::string& directory : made) fs::remove_all(directory);
    }
};
ScratchDirectories scratch;

}  // namespace

std::string scratchDirectory() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/mossfalcon-verify-XXXXXX";
    scratch.made.push_back(mkdtemp(pattern));
    return scratch.made.back();
}

VerifyResult runVerifier(const std::vector<std::string>& arguments, bool bareServer) {
    const std::string directory = scratchDirectory();
    const std::string out = directory + "/stdout.txt", err = directory + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        // The child works inside the scratch directory, so a relative path among the arguments is
        // resolved from there.
        if (chdir(directory.c_str()) != 0) _exit(127);
        if (bareServer) {
            unsetenv("DISPLAY");
            unsetenv("SDL_AUDIODRIVER");
        }
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
        std::vector<char*> argv{const_cast<char*>(MOSSFALCON_VERIFY)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(MOSSFALCON_VERIFY, argv.data());
        // Reached when execv fails. _exit skips static destructors; a plain exit would run the
        // child's copy of scratch and delete the parent's directories.
        _exit(127);
    }
    VerifyResult result;
    int status = 0;
    // A child ended by a signal fails WIFEXITED, which leaves the status at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = readWholeFile(out);
    result.err = readWholeFile(err);
    return result;
}
