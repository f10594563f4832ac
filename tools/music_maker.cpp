// Renders the three background tracks to WAV; tools/make_resources.sh then
// encodes them to Ogg Vorbis.
//
//   music_maker OUTDIR [--seconds N]
//
// --seconds keeps only the first N seconds of each track, for quick checks.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "band.h"
#include "media_io.h"
#include "score.h"
#include "sequencer.h"

int main(int argc, char** argv) try {
    const auto dir = media::outputDir(argc, argv, "bgm1.wav, bgm2.wav and bgm3.wav");
    double seconds = 0.0;
    if (argc == 4 && std::string(argv[2]) == "--seconds") {
        seconds = std::atof(argv[3]);
    } else if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [--seconds N]\n", argv[0]);
        return 2;
    }
    for (const auto& song : {score::openingSong(), score::middleSong(), score::bossSong()}) {
        const auto arrangement = music::arrange(song);
        auto samples = music::perform(song, arrangement, seconds);
        double peak = 0.0, power = 0.0;
        for (double s : samples) {
            peak = std::max(peak, std::abs(s));
            power += s * s;
        }
        const double rmsDb =
            10.0 * std::log10(power / double(samples.size())) - 20.0 * std::log10(peak);
        std::printf("%s: %lld bars, %.1f s, raw peak %.2f, rms %.1f dB below peak\n",
                    std::string(song.file).c_str(),
                    (long long)(arrangement.steps / score::STEPS_PER_BAR),
                    double(samples.size()) / media::SAMPLE_RATE, peak, -rmsDb);
        // A little more headroom than the effects: the encoder's ripples
        // can push decoded peaks above the source's.
        media::writeWav(dir / (std::string(song.file) + ".wav"), std::move(samples), 1.5);
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "music_maker: %s\n", e.what());
    return 1;
}
