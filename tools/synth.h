#pragma once

// Small building blocks shared by the sound and music generators. Everything
// is deterministic: noise comes from a fixed-seed generator, so the same
// source always yields the same samples.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace synth {

inline constexpr double TWO_PI = 2.0 * std::numbers::pi;

// xorshift32: tiny, fast and identical on every platform.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [-1, 1).
    double white() { return double(next()) / 2147483648.0 - 1.0; }

private:
    uint32_t state;
};

// Noise held for a while between fresh values, the way old sound chips made
// their rumble: the lower the rate, the darker and grittier it sounds.
class SteppedNoise {
public:
    explicit SteppedNoise(uint32_t seed) : noise(seed) {}
    double next(double rateHz, double sampleRate) {
        phase += rateHz / sampleRate;
        if (phase >= 1.0) {
            phase -= std::floor(phase);
            value = noise.white();
        }
        return value;
    }

private:
    Noise noise;
    double phase = 1.0;
    double value = 0.0;
};

// One-pole low-pass; the high-pass is what it leaves out.
class OnePole {
public:
    double lowPass(double x, double cutoffHz, double sampleRate) {
        const double a = 1.0 - std::exp(-TWO_PI * cutoffHz / sampleRate);
        state += a * (x - state);
        return state;
    }
    double highPass(double x, double cutoffHz, double sampleRate) {
        return x - lowPass(x, cutoffHz, sampleRate);
    }

private:
    double state = 0.0;
};

// PolyBLEP correction for a step in a naive waveform at phase t (0..1).
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Pulse wave of the given duty, with its edges smoothed so high notes don't
// alias into a hiss.
class Pulse {
public:
    double next(double freq, double duty, double sampleRate) {
        const double dt = freq / sampleRate;
        double v = phase < duty ? 1.0 : -1.0;
        v += polyBlep(phase, dt);
        double t2 = phase - duty;
        if (t2 < 0.0) t2 += 1.0;
        v -= polyBlep(t2, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        // Remove the pulse's DC offset so duty changes don't thump.
        return v - (2.0 * duty - 1.0);
    }
    void reset() { phase = 0.0; }

private:
    double phase = 0.0;
};

// Triangle stepped to 16 levels, the grainy bass of old consoles.
class SteppedTriangle {
public:
    double next(double freq, double sampleRate) {
        const double tri = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        phase += freq / sampleRate;
        if (phase >= 1.0) phase -= 1.0;
        return (std::floor((tri + 1.0) * 7.5 + 0.5) / 7.5) - 1.0;
    }
    void reset() { phase = 0.0; }

private:
    double phase = 0.0;
};

inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Exponential fall reaching 1/1000 (-60 dB) after `time` seconds.
inline double decay(double t, double time) { return std::exp(-6.907755 * t / time); }

}  // namespace synth
