/*
 * Renders an arrangement into one mono buffer by adding note after note to it. perform turns step
 * numbers into sample positions, gives each pitched note a Span and passes it to a voice function,
 * which shapes an oscillator with envelope; drum letters become mixes of thud and hiss. Lead notes
 * collect in a buffer of their own, so that echo can work on them alone before the two buffers are
 * summed and the end is faded. Since the voices add to what is already there, notes may overlap,
 * and both buffers have to start at zero.
 */
#include "band.h"

#include <algorithm>
#include <cmath>

#include "media_io.h"
#include "synth.h"

namespace music {
namespace {

constexpr double RATE = media::SAMPLE_RATE;

// Positions are samples from the start of the buffer. The gate may lie past `end` when the buffer
// cuts a note short; such a note is still held at its last sample.
struct Span {
    size_t begin;  // first sample
    size_t gate;   // where the key is let go
    size_t end;    // after the release, clipped to the buffer
};

// Attack, decay to a sustain level, and a linear release after the gate.
double envelope(size_t i, const Span& span, double attack, double decayTime, double sustain,
                double release) {
    const double t = double(i - span.begin) / RATE;
    // The level while the key is down, as a function of seconds since the note began. The release
    // needs it too, for the level at the gate.
    const auto held = [&](double u) {
        if (u < attack) return u / attack;
        return sustain + (1.0 - sustain) * synth::decay(u - attack, decayTime);
    };
    if (i < span.gate) return held(t);
    const double sinceGate = double(i - span.gate) / RATE;
    // The release starts from the level reached at the gate, not from the sustain level, so there
    // is no jump. A lead note let go after 2 ms of its 4 ms attack fades from 0.5. The clamp keeps
    // the level at zero once the release is over.
    return held(double(span.gate - span.begin) / RATE) * std::max(0.0, 1.0 - sinceGate / release);
}

void lead(std::vector<double>& out, const Span& span, int pitch, double duty) {
    synth::Pulse osc;
    for (size_t i = span.begin; i < span.end; ++i) {
        const double t = double(i - span.begin) / RATE;
        // Vibrato creeps in on long notes only, so quick runs stay clean.
        const double depth = 0.22 * std::clamp((t - 0.18) / 0.25, 0.0, 1.0);
        // The frequency is worked out anew for each sample because the vibrato moves it. Its depth
        // is 0 up to 0.18 s, 0.11 at 0.305 s and the full 0.22 from 0.43 s on.
        const double freq = synth::midiToHz(pitch + depth * std::sin(synth::TWO_PI * 5.5 * t));
        out[i] += 0.30 * envelope(i, span, 0.004, 0.15, 0.7, 0.035) * osc.next(freq, duty, RATE);
    }
}

void counter(std::vector<double>& out, const Span& span, int pitch) {
    synth::Pulse osc;
    const double freq = synth::midiToHz(pitch);
    for (size_t i = span.begin; i < span.end; ++i)
        out[i] += 0.15 * envelope(i, span, 0.006, 0.25, 0.5, 0.04) * osc.next(freq, 0.5, RATE);
}

void arp(std::vector<double>& out, const Span& span, int pitch) {
    synth::Pulse osc;
    const double freq = synth::midiToHz(pitch);
    for (size_t i = span.begin; i < span.end; ++i)
        out[i] += 0.10 * envelope(i, span, 0.002, 0.2, 0.25, 0.015) * osc.next(freq, 0.125, RATE);
}

void bass(std::vector<double>& out, const Span& span, int pitch) {
    synth::SteppedTriangle osc;
    const double freq = synth::midiToHz(pitch);
    for (size_t i = span.begin; i < span.end; ++i)
        out[i] += 0.42 * envelope(i, span, 0.002, 0.3, 0.8, 0.02) * osc.next(freq, RATE);
}

// A sine whose pitch falls from `from` to `to` Hz: kicks and toms.
void thud(std::vector<double>& out, size_t begin, double from, double to, double fall,
          double length, double level) {
    double phase = 0.0;
    const size_t end = std::min(out.size(), begin + size_t(length * RATE));
    for (size_t i = begin; i < end; ++i) {
        const double t = double(i - begin) / RATE;
        // The phase is summed in cycles because the frequency changes with every sample;
        // multiplying the current frequency by the time would bend the pitch wrongly. The kick,
        // falling from 170 to 48 Hz with `fall` 0.025, is at about 93 Hz after 25 ms.
        phase += (to + (from - to) * std::exp(-t / fall)) / RATE;
        out[i] += level * synth::decay(t, length) * std::sin(synth::TWO_PI * phase);
    }
}

// Filtered noise bursts: snare, hats and crash.
void hiss(std::vector<double>& out, size_t begin, synth::Noise& noise, double cutoff, double length,
          double level) {
    // The filter starts afresh for each burst, while the noise generator is the caller's and runs
    // on, so a burst's samples depend on the bursts drawn before it.
    synth::OnePole filter;
    const size_t end = std::min(out.size(), begin + size_t(length * RATE));
    for (size_t i = begin; i < end; ++i) {
        const double t = double(i - begin) / RATE;
        out[i] += level * synth::decay(t, length) * filter.highPass(noise.white(), cutoff, RATE);
    }
}

void drum(std::vector<double>& out, size_t at, char kind, synth::Noise& noise) {
    switch (kind) {
        case 'c':
            // The crash is laid over a full kick, hence the fall through.
            hiss(out, at, noise, 3000.0, 1.6, 0.22);
            [[fallthrough]];
        case 'k':
            thud(out, at, 170.0, 48.0, 0.025, 0.32, 0.62);
            hiss(out, at, noise, 2000.0, 0.012, 0.25);  // the beater's click
            break;
        case 's':
            hiss(out, at, noise, 900.0, 0.22, 0.42);
            thud(out, at, 240.0, 180.0, 0.02, 0.09, 0.25);
            break;
        case 'h':
            hiss(out, at, noise, 7000.0, 0.055, 0.16);
            break;
        case 'o':
            hiss(out, at, noise, 6000.0, 0.32, 0.13);
            break;
        case 't':
            thud(out, at, 190.0, 95.0, 0.06, 0.35, 0.45);
            break;
        case 'T':
            thud(out, at, 290.0, 150.0, 0.06, 0.3, 0.42);
            break;
        default:
            // An unknown letter ends the whole performance instead of leaving a silent hit.
            throw std::runtime_error(std::string("unknown drum letter ") + kind);
    }
}

// A dotted-eighth echo on the melody gives the dry chip voices some room.
void echo(std::vector<double>& line, size_t delay, double feedback, double wet) {
    // The repeats are built from the dry line in a buffer of their own and mixed in only
    // afterwards; adding them in place would feed the wet signal back into the delay. With
    // feedback 0.3 and wet 0.28 the repeats come at 0.28, 0.084 and 0.0252 of the note.
    std::vector<double> tail(line.size(), 0.0);
    for (size_t i = delay; i < line.size(); ++i)
        tail[i] = line[i - delay] + feedback * tail[i - delay];
    for (size_t i = 0; i < line.size(); ++i) line[i] += wet * tail[i];
}

}  // namespace

std::vector<double> perform(const score::Song& song, const Arrangement& arrangement,
                            double seconds) {
    // A step is a quarter of a beat: 0.125 s at 120 bpm.
    const double stepSeconds = 60.0 / song.bpm / 4.0;
    // Each position is computed from step 0 and rounded once, so rounding errors do not add up
    // over the song.
    const auto sampleAt = [&](int64_t step) {
        return size_t(std::llround(double(step) * stepSeconds * RATE));
    };
    size_t total = sampleAt(arrangement.steps);
    if (seconds > 0.0) total = std::min(total, size_t(seconds * RATE));

    std::vector<double> melody(total, 0.0), band(total, 0.0);
    synth::Noise noise(0x0b5e55ed);
    // A few milliseconds of air before every new note keeps repeats distinct.
    const size_t gap = size_t(0.008 * RATE);
    for (const Note& note : arrangement.notes) {
        const size_t begin = sampleAt(note.start);
        // Notes past the cut are dropped here, before their drum letter is looked at.
        if (begin >= total) continue;
        if (note.voice == Voice::Drum) {
            drum(band, begin, note.drum, noise);
            continue;
        }
        // The maximum leaves at least one held sample when a note is no longer than the gap.
        const size_t gate = std::max(begin + 1, sampleAt(note.start + note.length) - gap);
        // The tail of 0.04 s matches the longest release among the voices, the counter's; a longer
        // release would be cut off before it reached zero.
        const Span span{begin, gate, std::min(total, gate + size_t(0.04 * RATE))};
        switch (note.voice) {
            case Voice::Lead:
                lead(melody, span, note.pitch, song.leadDuty);
                break;
            case Voice::Counter:
                counter(band, span, note.pitch);
                break;
            case Voice::Arp:
                arp(band, span, note.pitch);
                break;
            case Voice::Bass:
                bass(band, span, note.pitch);
                break;
            // Drums have already been handled above; this case only completes the switch.
            case Voice::Drum:
                break;
        }
    }
    // Three steps are a dotted eighth, 0.375 s at 120 bpm.
    echo(melody, size_t(std::llround(3.0 * stepSeconds * RATE)), 0.3, 0.28);
    for (size_t i = 0; i < total; ++i) band[i] += melody[i];
    // Ease out the last few milliseconds: a loop restarting on a cut-off
    // echo would click.
    const size_t fade = std::min(total, size_t(0.02 * RATE));
    // Runs backwards from the last sample, which is multiplied by 0. An empty buffer gives a fade
    // of 0, so the loop and its division are skipped.
    for (size_t i = 0; i < fade; ++i) band[total - 1 - i] *= double(i) / double(fade);
    return band;
}

}  // namespace music
