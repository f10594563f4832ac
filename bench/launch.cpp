// Runs one program and reports what the kernel counted for it: user and
// system CPU time and peak resident memory, from wait4. Just before exec it
// puts the monotonic time into MOSSFALCON_BENCH_EXEC_NS, so that the swap
// probe can measure the start-up from exec to the first frame, and preloads
// into the program alone the library named by MOSSFALCON_BENCH_PRELOAD.
//
//   bench_launch OUTPUT PROGRAM [ARGUMENTS...]
//
// OUTPUT receives one line: "user_s SYS_S maxrss_kib exit_status".
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        if (const char* preload = getenv("MOSSFALCON_BENCH_PRELOAD")) {
            setenv("LD_PRELOAD", preload, 1);
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::string execNs = std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec);
        setenv("MOSSFALCON_BENCH_EXEC_NS", execNs.c_str(), 1);
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("wait4");
        return 1;
    }
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "%.6f %.6f %ld %d\n", seconds(usage.ru_utime), seconds(usage.ru_stime),
                 usage.ru_maxrss, exitStatus);
    std::fclose(out);
    return exitStatus;
}
