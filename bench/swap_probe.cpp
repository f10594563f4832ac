// Preloaded into the floor and the game alike: stands in front of
// SDL_GL_SwapBuffers and notes, for every frame put on screen, SDL's tick
// count and the monotonic clock; at exit it writes them, with the time from
// exec to the first frame, to the file named by MOSSFALCON_BENCH_SWAPS.
// MOSSFALCON_BENCH_EXEC_NS holds the monotonic time at which the launcher
// called exec. Nothing is allocated per frame.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int MAX_FRAMES = 1 << 17;

struct Swap {
    uint32_t ticks;
    int64_t monotonicNs;
};

Swap swaps[MAX_FRAMES];
int swapCount = 0;

using SwapBuffers = void (*)();
using GetTicks = uint32_t (*)();
SwapBuffers realSwap = nullptr;
GetTicks realGetTicks = nullptr;

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

__attribute__((destructor)) void writeSwaps() {
    const char* file = std::getenv("MOSSFALCON_BENCH_SWAPS");
    const char* exec = std::getenv("MOSSFALCON_BENCH_EXEC_NS");
    if (!file) return;
    FILE* out = std::fopen(file, "w");
    if (!out) return;
    const long long execNs = exec ? std::atoll(exec) : 0;
    const long long startup = swapCount > 0 && execNs > 0 ? swaps[0].monotonicNs - execNs : -1;
    std::fprintf(out, "startup_ns %lld\n", startup);
    for (int i = 0; i < swapCount; ++i) {
        std::fprintf(out, "%u %lld\n", swaps[i].ticks,
                     static_cast<long long>(swaps[i].monotonicNs));
    }
    std::fclose(out);
}

}  // namespace

extern "C" void SDL_GL_SwapBuffers() {
    if (!realSwap) {
        realSwap = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
        realGetTicks = reinterpret_cast<GetTicks>(dlsym(RTLD_NEXT, "SDL_GetTicks"));
        if (!realSwap || !realGetTicks) std::abort();
    }
    realSwap();
    if (swapCount < MAX_FRAMES) swaps[swapCount++] = {realGetTicks(), monotonicNs()};
}
