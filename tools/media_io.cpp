/*
 * Turns pictures and sound samples into complete BMP and WAV files. Each writer works out its
 * sizes first, because the headers that carry them come before the data, then builds the whole
 * file in a byte string through put16 and put32 and hands it to save. Failures to write are thrown
 * for the caller's main to report, while outputDir ends the process itself when the argument is
 * missing.
 */
#include "media_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace media {
namespace {

// Both formats are little-endian whatever the host is.
void put16(std::string& out, uint32_t v) {
    // Only the low 16 bits are written, low byte first: 0x1234 becomes 34 12.
    out.push_back(char(v & 0xff));
    out.push_back(char((v >> 8) & 0xff));
}

void put32(std::string& out, uint32_t v) {
    // The low half goes first, so 2835 (0x0B13) is written as 13 0B 00 00.
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void save(const std::filesystem::path& file, const std::string& bytes) {
    // Binary mode matters: a text stream on Windows would put a carriage return before every byte
    // of value 10 and shift the data after it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state in which write does nothing, so this one
    // check covers the open as well.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void writeBmp(const std::filesystem::path& file, const Picture& picture) {
    // Rounds the row up to a multiple of 4: a width of 5 needs 15 bytes and takes 16, while a
    // width of 128 needs 384 and stays at 384.
    const uint32_t rowBytes = (uint32_t(picture.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(picture.height);
    // The file header and the info header. With no palette after them, their sum is also the
    // offset at which the pixels start.
    const uint32_t headerBytes = 14 + 40;
    std::string out;
    out += "BM";
    put32(out, headerBytes + imageBytes);
    put32(out, 0);
    put32(out, headerBytes);
    put32(out, 40);
    put32(out, uint32_t(picture.width));
    put32(out, uint32_t(picture.height));  // positive: bottom-up
    put16(out, 1);                         // planes
    put16(out, 24);                        // bits per pixel
    put32(out, 0);                         // BI_RGB, no compression
    put32(out, imageBytes);
    put32(out, 2835);  // 72 dpi, which no one reads but some tools print
    put32(out, 2835);
    // Both palette counts are zero, since 24-bit pixels carry their own colours.
    put32(out, 0);
    put32(out, 0);
    // Picture keeps its top row first and the file wants the bottom row first, so the rows are
    // walked backwards.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& p = picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)];
            // BMP stores a pixel as blue, green, red.
            out.push_back(char(p.b));
            out.push_back(char(p.g));
            out.push_back(char(p.r));
        }
        // Adds the 0 to 3 bytes that rowBytes allowed for; without them every later row would
        // start at the wrong offset.
        out.append(rowBytes - uint32_t(picture.width) * 3, '\0');
    }
    save(file, out);
}

void writeWav(const std::filesystem::path& file, std::vector<double> samples, double peakDb) {
    double peak = 0.0;
    for (double s : samples) peak = std::max(peak, std::abs(s));
    // An all-zero or empty sample list has no peak to scale by, and the gain below would divide by
    // zero.
    if (peak <= 0.0) throw std::runtime_error("silent sound for " + file.string());
    // peakDb is given as a positive distance below full scale: 1.5 gives a factor of about 0.841,
    // so the loudest sample lands near 27570 of 32767.
    const double gain = std::pow(10.0, -peakDb / 20.0) * 32767.0 / peak;

    const uint32_t dataBytes = uint32_t(samples.size()) * 2;
    std::string out;
    out += "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 44 header bytes less 8 makes 36.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, SAMPLE_RATE);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and must change together with the format.
    put32(out, SAMPLE_RATE * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (double s : samples) {
        // Rounds to the nearest step. The clamp keeps the value within int16_t even if a negative
        // peakDb asks for more than full scale.
        const long v = std::lround(s * gain);
        // Widening a negative sample fills the upper bits with ones, and the mask drops them: -1
        // is stored as FF FF.
        put16(out, uint32_t(int16_t(std::clamp(v, -32767L, 32767L))) & 0xffff);
    }
    save(file, out);
}

std::filesystem::path outputDir(int argc, char** argv, const char* what) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\nwrites %s into OUTDIR\n", argv[0], what);
        std::exit(2);
    }
    std::filesystem::path dir = argv[1];
    // An existing directory is not an error here; one that cannot be created throws.
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace media
