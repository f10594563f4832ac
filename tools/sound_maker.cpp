// Synthesises the sound effects under resource/sound/.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "media_io.h"
#include "synth.h"

namespace {

constexpr double RATE = media::SAMPLE_RATE;
// Headroom so the mixer can add effects together without clipping at once.
constexpr double PEAK_DB = 1.0;

// Calls voice(t) for every sample of `seconds`, fading the last few
// milliseconds so no sound ends on a click.
std::vector<double> render(double seconds, const std::function<double(double)>& voice) {
    const size_t count = size_t(std::lround(seconds * RATE));
    const double fade = 0.015;
    std::vector<double> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / RATE;
        out[i] = voice(t) * std::min(1.0, (seconds - t) / fade);
    }
    return out;
}

// Pitch gliding exponentially from `from` to `to` Hz over `time` seconds.
double sweep(double t, double from, double to, double time) {
    return from * std::pow(to / from, std::min(t, time) / time);
}

// The ship sets its mirror mark: a quick rising two-note chirp.
std::vector<double> falcon() {
    synth::Pulse low, high;
    return render(0.15, [&](double t) {
        const double note = t < 0.04 ? 84.0 : 91.0;  // C6 then G6
        const double freq = synth::midiToHz(note) * (1.0 + 0.06 * t / 0.15);
        const double env = std::min(1.0, t / 0.002) * synth::decay(t, 0.4);
        return env * (0.7 * low.next(freq, 0.25, RATE) + 0.25 * high.next(2.0 * freq, 0.5, RATE));
    });
}

// The ship blows up: a falling thump under a long, darkening rumble.
std::vector<double> damage() {
    synth::SteppedNoise rumble(0x5eed0001);
    synth::Noise crack(0x5eed0002);
    synth::OnePole rumbleFilter, crackFilter;
    double thumpPhase = 0.0;
    return render(0.9, [&](double t) {
        thumpPhase += sweep(t, 120.0, 32.0, 0.45) / RATE;
        const double thump = std::sin(synth::TWO_PI * thumpPhase) * synth::decay(t, 0.55);
        const double grit = rumble.next(sweep(t, 6000.0, 250.0, 0.9), RATE);
        const double dark = rumbleFilter.lowPass(grit, sweep(t, 4000.0, 180.0, 0.9), RATE);
        const double body = dark * std::min(1.0, t / 0.004) * synth::decay(t, 0.95);
        const double snap =
            crackFilter.highPass(crack.white(), 1500.0, RATE) * synth::decay(t, 0.05);
        // Driving the sum into tanh thickens it the way an overloaded speaker would.
        return std::tanh(1.8 * (0.9 * thump + 1.1 * body + 0.5 * snap));
    });
}

// An enemy bursts: a sharp crackle with a short falling tone.
std::vector<double> destroy() {
    synth::SteppedNoise crackle(0x5eed0003);
    synth::Pulse tone;
    return render(0.4, [&](double t) {
        const double noise =
            crackle.next(sweep(t, 12000.0, 1500.0, 0.4), RATE) * synth::decay(t, 0.38);
        const double pitch =
            tone.next(sweep(t, 900.0, 110.0, 0.18), 0.5, RATE) * synth::decay(t, 0.16);
        return std::min(1.0, t / 0.001) * (0.8 * noise + 0.45 * pitch);
    });
}

}  // namespace

int main(int argc, char** argv) try {
    const auto dir = media::outputDir(argc, argv, "sound/falcon.wav, damage.wav and destroy1.wav");
    std::filesystem::create_directories(dir / "sound");
    media::writeWav(dir / "sound" / "falcon.wav", falcon(), PEAK_DB);
    media::writeWav(dir / "sound" / "damage.wav", damage(), PEAK_DB);
    media::writeWav(dir / "sound" / "destroy1.wav", destroy(), PEAK_DB);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "sound_maker: %s\n", e.what());
    return 1;
}
