#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// A stand-in platform for the framework's per-frame reads: tests set the
// clock, keys, mouse and joystick here, then call Vesk_sampleInput or
// Vesk_wait and check what the framework made of it.
struct FakePlatformState {
    uint32_t ticks = 0;
    std::vector<uint32_t> delays;  // every Vesk_wait sleep, in order
    uint32_t ticksPerDelay = 1;    // how far each sleep moves the clock
    uint8_t keys[323] = {};
    uint8_t mouseButtons = 0;
    bool joystickPresent = false;
    bool joystickOpenFails = false;
    int buttonCount = 0;
    uint8_t buttons[32] = {};
    int16_t axes[2] = {};
    bool quitEvent = false;  // reported (and cleared) by the next event drain
};

FakePlatformState& fakePlatform();

// Installs the fake over the platform in force (fresh state, emptied input
// snapshots, no joystick opened yet) and, with restorePlatform, puts that
// platform back.
void installFakePlatform();
void restorePlatform();

// Sets the given keys down, everything else up, and takes one snapshot.
void sampleWithKeys(std::initializer_list<int> keysDown);
void sampleWithKeys(const std::vector<int>& keysDown);
