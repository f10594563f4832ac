#pragma once

// The two file formats the game reads, written by hand so the generators
// need nothing beyond the standard library.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace media {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture kept top row first, as it is drawn in the source tables.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Picture(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Uncompressed 24-bit BMP (BITMAPINFOHEADER, bottom-up rows padded to 4 bytes).
void writeBmp(const std::filesystem::path& file, const Picture& picture);

constexpr int SAMPLE_RATE = 44100;

// Scales the samples so their largest magnitude sits at peakDb below full
// scale, then writes 16-bit mono PCM.
void writeWav(const std::filesystem::path& file, std::vector<double> samples, double peakDb);

// The output directory named on the command line, created if missing; exits
// with a usage message when the argument is absent.
std::filesystem::path outputDir(int argc, char** argv, const char* what);

}  // namespace media
