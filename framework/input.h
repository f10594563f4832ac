#pragma once

#include <bitset>
#include <cstdint>

// Input snapshots: the current and the previous frame of keys, mouse
// buttons and the first joystick. Every query answers from these two.

inline constexpr int INPUT_KEY_COUNT = 323;
inline constexpr int JOY_AXIS_THRESHOLD = 26214;

// SDL 1.2 key symbols the program uses; in a namespace so that they can sit
// beside SDL's own enumeration inside the framework.
namespace VeskKey {
inline constexpr int SDLK_ESCAPE = 27;
inline constexpr int SDLK_SPACE = 32;
inline constexpr int SDLK_z = 122;
inline constexpr int SDLK_UP = 273;
inline constexpr int SDLK_DOWN = 274;
inline constexpr int SDLK_F5 = 286;
inline constexpr int SDLK_F10 = 291;
inline constexpr int SDLK_F12 = 293;
}  // namespace VeskKey

inline constexpr int JOY_UP = 0;
inline constexpr int JOY_DOWN = 1;
inline constexpr int JOY_RIGHT = 2;
inline constexpr int JOY_LEFT = 3;

// The raw input of one sample, as the platform reported it.
struct InputSnapshot {
    std::bitset<323> keys;
    uint8_t mouseButtons = 0;
    int16_t axis0 = 0;
    int16_t axis1 = 0;
    uint16_t buttons = 0;  // bit b: joystick button b is down (buttons 0 to 15)
    bool operator==(const InputSnapshot&) const = default;
};

// Called at the end of every sample with the frame whose logic will read
// it (the first sample feeds frame 1) and what was sampled.
using InputObserver = void (*)(uint32_t frame, const InputSnapshot& input);
void Vesk_setInputObserver(InputObserver observer);

void Vesk_openJoystick();
void Vesk_closeJoystick();
void Vesk_sampleInput();

bool Vesk_isKeyHeld(int key);
bool Vesk_isKeyPushed(int key);
uint8_t Vesk_getMousePushed();
bool Vesk_isJoyDirHeld(int direction);
bool Vesk_isJoyDirPushed(int direction);
bool Vesk_isJoyButtonPushed(int button);

// Empties both snapshots and forgets the joystick, as at load (for tests).
void Vesk_resetInput();
