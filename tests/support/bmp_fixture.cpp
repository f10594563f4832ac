/*
 * Saves an RGB image as a 24-bit BMP and loads such a file back. In memory the top row comes first
 * in red, green, blue order; in the file the bottom row comes first in blue, green, red order,
 * with rows padded to 4 bytes. save and loadBmp24 each make that conversion, so a saved image
 * loads with the same pixels.
 */
#include "tests/support/bmp_fixture.h"

#include <fstream>
#include <stdexcept>

namespace {

void put16(std::ofstream& out, uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); }
void put32(std::ofstream& out, uint32_t v) {
    put16(out, uint16_t(v & 0xFFFF));
    put16(out, uint16_t(v >> 16));
}
// The top byte is widened to unsigned first, since as an int it could be shifted into the sign
// bit.
uint32_t get32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

}  // namespace

void BmpImage::set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

void BmpImage::save(const std::string& path) const {
    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and takes 16.
    const uint32_t rowSize = (width * 3 + 3) & ~3u;
    const uint32_t dataSize = rowSize * height;
    std::ofstream out(path, std::ios::binary);
    out.write("BM", 2);
    put32(out, 54 + dataSize);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, width);
    put32(out, height);
    put16(out, 1);
    put16(out, 24);
    for (uint32_t v : {0u, dataSize, 2835u, 2835u, 0u, 0u}) put32(out, v);
    // Zeroed once; the pixel loop never reaches the padding bytes, so they stay zero.
    std::vector<char> row(rowSize, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            row[x * 3] = char(p[2]);
            row[x * 3 + 1] = char(p[1]);
            row[x * 3 + 2] = char(p[0]);
        }
        out.write(row.data(), rowSize);
    }
}

BmpImage loadBmp24(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 54 header bytes must be present before the fields below are read.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') throw std::runtime_error("not a BMP: " + path);
    const int width = static_cast<int>(get32(d, 18));
    const int height = static_cast<int>(get32(d, 22));
    if ((d[28] | d[29] << 8) != 24) throw std::runtime_error("not 24-bit: " + path);
    const uint32_t offset = get32(d, 10);
    const uint32_t rowSize = (width * 3 + 3) & ~3u;
    if (d.size() < offset + rowSize * static_cast<size_t>(height)) {
        throw std::runtime_error("truncated BMP: " + path);
    }
    BmpImage image(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &d[offset + rowSize * static_cast<size_t>(height - 1 - y)];
        for (int x = 0; x < width; ++x) image.set(x, y, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    return image;
}
