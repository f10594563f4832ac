#pragma once

// Independent readers for the resource formats, so the checks don't trust
// the writers they are checking.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace resources {

std::string readFile(const std::filesystem::path& file);

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct Bmp {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint32_t compression = 0;
    std::vector<Rgb> pixels;  // top row first; filled for 24-bit BI_RGB only
    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Bmp parseBmp(const std::string& bytes);

struct Wav {
    int format = 0;  // 1 is integer PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<int16_t> samples;  // interleaved; filled for 16-bit PCM only
    double seconds() const { return double(samples.size()) / channels / sampleRate; }
    int peak() const;  // largest magnitude
};
Wav parseWav(const std::string& bytes);

// Walks every page, checking capture pattern, CRC, page order and the
// stream's start and end flags; throws on the first fault found.
struct OggVorbis {
    int pages = 0;
    int channels = 0;
    int sampleRate = 0;
    int64_t lastGranule = 0;  // total samples per channel
    double seconds() const { return double(lastGranule) / sampleRate; }
};
OggVorbis parseOggVorbis(const std::string& bytes);

}  // namespace resources
