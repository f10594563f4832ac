// Browser build only: emscripten's SDL 1.2 as the framework's platform.
#include "framework/web/web_platform.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>

#include "framework/input.h"

// Sleeps ms milliseconds, giving the browser its turn. Emscripten's SDL_Delay
// waits on a timer set from a timer, and browsers stretch such chains to 4 ms
// a step, which would make the framework's 1 ms steps end a frame up to 4 ms
// late; waking through a message instead keeps each timer at the head of a
// new chain. The page hears how long each sleep took (Module.veskSlept,
// web/pre.js).
// clang-format off
EM_ASYNC_JS(void, webSleep, (int ms), {
    var started = performance.now();
    var wake = Module.veskWake;
    if (!wake) {
        wake = Module.veskWake = new MessageChannel();
        wake.port1.onmessage = function() { var resume = wake.resume; wake.resume = null; resume(); };
    }
    await new Promise(function(resolve) {
        wake.resume = resolve;
        setTimeout(function() { wake.port2.postMessage(0); }, ms);
    });
    if (Module.veskSlept) Module.veskSlept(ms, performance.now() - started);
});
// clang-format on

namespace {

// Emscripten keeps non-character keys at 1024 + their SDL 2 scan code.
constexpr int SCANCODE_BASE = 1024;

struct ScanSlot {
    int scancode;
    int slot;
};

// SDL 2 scan code -> SDL 1.2 key symbol for every key that SDL 1.2 has.
constexpr ScanSlot SCAN_SLOTS[] = {
    {57, 301},                                                   // caps lock
    {58, 282},  {59, 283},  {60, 284},  {61, 285},  {62, 286},   // F1 to F5
    {63, 287},  {64, 288},  {65, 289},  {66, 290},  {67, 291},   // F6 to F10
    {68, 292},  {69, 293},  {104, 294}, {105, 295}, {106, 296},  // F11 to F15
    {73, 277},  {74, 278},  {75, 280},  {77, 279},  {78, 281},   // insert home pgup end pgdn
    {79, 275},  {80, 276},  {81, 274},  {82, 273},               // right left down up
    {83, 300},                                                   // num lock
    {84, 267},  {85, 268},  {86, 269},  {87, 270},               // keypad / * - +
    {89, 257},  {90, 258},  {91, 259},  {92, 260},  {93, 261},   // keypad 1 to 5
    {94, 262},  {95, 263},  {96, 264},  {97, 265},  {98, 256},   // keypad 6 to 9, 0
    {99, 266},                                                   // keypad .
    {101, 319},                                                  // menu
    {224, 306}, {225, 304}, {226, 308}, {227, 311},              // left ctrl shift alt super
    {228, 305}, {229, 303}, {230, 307}, {231, 312},              // right ctrl shift alt super
};

// The browser's own codes that emscripten passes through unchanged but
// that SDL 1.2 numbers as ASCII: ; = - (Chrome) and scroll lock.
constexpr ScanSlot PASSED_SLOTS[] = {{186, 59}, {187, 61}, {189, 45}, {145, 302}};

// The largest code emscripten writes into its key state.
constexpr int BROWSER_CODE_COUNT = SCANCODE_BASE + 256;

uint8_t keySlots[INPUT_KEY_COUNT];
uint32_t framesDrained = 0;
bool (*windowPollQuitEvents)() = nullptr;

const uint8_t* webGetKeyState(int* count) {
    // SDL_GetKeyState leaves the count unset; this one reports it.
    int browserCount = 0;
    const Uint8* browser = SDL_GetKeyboardState(&browserCount);
    std::fill(std::begin(keySlots), std::end(keySlots), 0);
    const int limit = std::min(browserCount, BROWSER_CODE_COUNT);
    for (int code = 0; code < limit; ++code) {
        if (!browser[code]) continue;
        int slot = Vesk_webKeySlot(code);
        if (slot >= 0) keySlots[slot] = 1;
    }
    *count = INPUT_KEY_COUNT;
    return keySlots;
}

// Emscripten's SDL_NumJoysticks counts the browser's empty gamepad slots
// too (Chrome reports four), and SDL_JoystickOpen then fails on slot 0: only
// a gamepad present in slot 0 counts here, the one SDL_JoystickOpen(0) opens.
int webNumJoysticks() {
    return EM_ASM_INT({
        var pads = navigator.getGamepads ? navigator.getGamepads() : [];
        return pads.length > 0 && pads[0] ? 1 : 0;
    });
}

void webDelay(uint32_t ms) { webSleep(static_cast<int>(ms)); }

bool webPollQuitEvents() {
    const bool quit = windowPollQuitEvents();
    ++framesDrained;
    return quit;
}

}  // namespace

int Vesk_webKeySlot(int code) {
    // Character keys (lower-case letters, digits, space, escape, return...)
    // and print screen (316) already carry SDL 1.2's numbers.
    if ((code >= 0 && code < 128) || code == 316) return code;
    for (const ScanSlot& entry : PASSED_SLOTS) {
        if (entry.scancode == code) return entry.slot;
    }
    if (code < SCANCODE_BASE) return -1;
    for (const ScanSlot& entry : SCAN_SLOTS) {
        if (entry.scancode == code - SCANCODE_BASE) return entry.slot;
    }
    return -1;
}

// Frames whose events have been drained since the start, for the page.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t vesk_webFrames() { return framesDrained; }

// Emscripten's SDL throws "TODO" from these two, which would end the game on
// F5 or F12. A page cannot be iconified, and the browser takes its own
// screenshots: both answer as SDL 1.2 does where it cannot, and the framework
// carries on as it does then (nothing iconified, nothing saved).
extern "C" int SDL_WM_IconifyWindow() { return 0; }

extern "C" int SDL_SaveBMP_RW(SDL_Surface*, SDL_RWops* destination, int freeDestination) {
    if (freeDestination && destination) SDL_FreeRW(destination);
    SDL_SetError("no BMP saving in the browser");
    return -1;
}

void Vesk_webAdaptPlatform(VeskPlatform& platform) {
    windowPollQuitEvents = platform.pollQuitEvents;
    platform.pollQuitEvents = webPollQuitEvents;
    platform.getKeyState = webGetKeyState;
    platform.numJoysticks = webNumJoysticks;
    platform.delay = webDelay;
}
