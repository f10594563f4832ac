// The floor: the window, OpenGL state and audio device that Vesk_init opens
// and the loop of the game's host with nothing drawn (clear, swap, the paced
// wait with its 1 ms sleeps, the input sample, the event drain). What the
// game costs above this program is its own.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr uint32_t FRAME_MS = 16;

// The framework's wait: sleep 1 ms at a time until the frame time has
// passed since the previous wait ended; a late frame does not sleep.
void pacedWait(uint32_t& lastTicks) {
    if (lastTicks == 0) lastTicks = SDL_GetTicks();
    uint32_t now;
    for (;;) {
        now = SDL_GetTicks();
        uint32_t remaining = lastTicks + FRAME_MS - now;
        if (remaining == 0 || remaining > 9999) break;
        SDL_Delay(1);
    }
    lastTicks = now;
}

// A function of its own, not inlined, so that callgrind can cut its profile
// at the start of every frame.
__attribute__((noinline)) void clearFrame() { glClear(GL_COLOR_BUFFER_BIT); }

void sampleInput() {
    SDL_GetMouseState(nullptr, nullptr);
    int count = 0;
    SDL_GetKeyState(&count);
    SDL_JoystickUpdate();
}

void drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 600;
    if (argc > 2 || frames < 1) {
        std::fprintf(stderr, "usage: %s [FRAMES]\n", argv[0]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0 ||
        !SDL_SetVideoMode(WIDTH, HEIGHT, 0, SDL_OPENGL)) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    glOrtho(0, WIDTH, HEIGHT, 0, -1, 1);
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(0, 0, 0, 0);
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 8192) < 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    uint32_t lastTicks = 0;
    for (long frame = 0; frame < frames; ++frame) {
        clearFrame();
        SDL_GL_SwapBuffers();
        pacedWait(lastTicks);
        sampleInput();
        drainEvents();
    }
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
