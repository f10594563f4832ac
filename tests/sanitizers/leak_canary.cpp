// Leaks one surface on purpose, the way a forgotten SDL_FreeSurface in the
// framework would: if LeakSanitizer, run with the suite's suppressions, does
// not report it, those suppressions would hide the framework's own leaks too.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "framework/window/sdl_platform.h"
#include "framework/window/window.h"
#include "framework/frame.h"

namespace {

// Not inlined, so that its name stays in the allocation stack the check
// looks for.
[[gnu::noinline]] void forgetIconSurface() {
    SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromFile("resource/vesk.bmp", "rb"), 1);
    if (!icon) {
        std::fprintf(stderr, "leak_canary: cannot load resource/vesk.bmp: %s\n", SDL_GetError());
        std::_Exit(2);
    }
    SDL_WM_SetIcon(icon, nullptr);
    // No SDL_FreeSurface: this is the fault to be caught.
}

}  // namespace

int main() {
    // Vesk_init writes run.log and reads the font from resource/, so it runs
    // in a scratch directory linking the resources, as the tests do.
    char pattern[] = "/tmp/mossfalcon-canary-XXXXXX";
    const char* directory = mkdtemp(pattern);
    if (!directory) {
        std::perror("leak_canary: mkdtemp");
        return 2;
    }
    try {
        std::filesystem::create_directory_symlink(MOSSFALCON_RESOURCE_DIR,
                                                  std::filesystem::path(directory) / "resource");
        std::filesystem::current_path(directory);
        Vesk_useSdlPlatform();
        Vesk_init("leak canary", 160, 120, false);
        forgetIconSurface();
        Vesk_quit();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(directory);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "leak_canary: %s\n", error.what());
        return 2;
    }
    // Exit status 0 here; LeakSanitizer's check at exit makes it non-zero.
    return 0;
}
