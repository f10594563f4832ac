// Turns the window icon (a 24-bit BMP) into a square PNG of the given size,
// scaled nearest-neighbour so the pixel art stays crisp. The image data goes
// into stored (uncompressed) deflate blocks: an icon is a few kilobytes
// either way, and the build needs no compression library.
//
//   icon_png INPUT.bmp SIZE OUTPUT.png

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

// Builds the number from its last byte down, since BMP fields are little-endian: bytes 36 00 00 00
// give 54. A count above 4 would lose the upper bytes.
uint32_t readLe(const std::string& bytes, size_t at, int count) {
    if (at + size_t(count) > bytes.size()) throw std::runtime_error("BMP header cut short");
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

Image readBmp24(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0)
        throw std::runtime_error(path + ": not a BMP file");
    if (readLe(bytes, 28, 2) != 24 || readLe(bytes, 30, 4) != 0)
        throw std::runtime_error(path + ": only uncompressed 24-bit BMP is read");
    const uint32_t offset = readLe(bytes, 10, 4);
    const auto width = int32_t(readLe(bytes, 18, 4));
    const auto rawHeight = int32_t(readLe(bytes, 22, 4));
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        throw std::runtime_error(path + ": unreasonable size");
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and 15 + 3 with the low
    // two bits cleared gives 16.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    if (offset + rowBytes * size_t(height) > bytes.size())
        throw std::runtime_error(path + ": pixel data cut short");

    Image image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    for (int y = 0; y < height; ++y) {
        // Image holds the top row first, while a positive height in the file means the bottom row
        // comes first: with 32 such rows, y = 0 reads stored row 31.
        const size_t row = offset + rowBytes * size_t(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const size_t from = row + size_t(x) * 3;
            uint8_t* to = &image.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            to[0] = uint8_t(bytes[from + 2]);  // BMP keeps blue, green, red
            to[1] = uint8_t(bytes[from + 1]);
            to[2] = uint8_t(bytes[from]);
        }
    }
    return image;
}

// Each target pixel takes the source pixel at its rounded-down proportional place: from 32 pixels
// to 48, x = 47 reads 47 * 32 / 48 = 31, still inside the source. A source that is not square is
// stretched.
Image scaleNearest(const Image& from, int size) {
    Image to{size, size, std::vector<uint8_t>(size_t(size) * size_t(size) * 3)};
    for (int y = 0; y < size; ++y) {
        const int sy = y * from.height / size;
        for (int x = 0; x < size; ++x) {
            const int sx = x * from.width / size;
            for (int c = 0; c < 3; ++c)
                to.rgb[(size_t(y) * size_t(size) + size_t(x)) * 3 + size_t(c)] =
                    from.rgb[(size_t(sy) * size_t(from.width) + size_t(sx)) * 3 + size_t(c)];
        }
    }
    return to;
}

void putBe32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
}

// The CRC that PNG chunks carry, taken a byte at a time through a table built on the first call.
// Starting at all ones and inverting at the end are both part of the format.
uint32_t crc32(const std::string& bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (char b : bytes) c = table[(c ^ uint8_t(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The checksum that closes a zlib stream. For the single byte 97, a and b both become 98, giving
// 0x00620062; empty data gives 1.
uint32_t adler32(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (char byte : bytes) {
        // The cast keeps bytes from 128 up from counting as negative where char is signed, and the
        // remainder keeps both sums within 16 bits for the packing below.
        a = (a + uint8_t(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A zlib stream of stored deflate blocks, each at most 65535 bytes.
std::string zlibStored(const std::string& data) {
    std::string out = "\x78\x01";
    size_t at = 0;
    // Runs once even for empty data, since a stream needs a final block. A 256-pixel icon has 256
    // * 769 = 196864 bytes, which makes three full blocks and one of 259.
    do {
        const size_t length = std::min<size_t>(65535, data.size() - at);
        const bool last = at + length == data.size();
        out.push_back(char(last ? 1 : 0));
        out.push_back(char(length & 0xff));
        out.push_back(char(length >> 8));
        out.push_back(char(~length & 0xff));
        out.push_back(char((~length >> 8) & 0xff));
        out.append(data, at, length);
        at += length;
    } while (at < data.size());
    // Covers the data without the block headers, and goes high byte first, unlike the lengths.
    putBe32(out, adler32(data));
    return out;
}

// The length counts the data alone, but the CRC covers the type as well. The type must be four
// characters.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putBe32(out, uint32_t(data.size()));
    const std::string typed = type + data;
    out += typed;
    putBe32(out, crc32(typed));
}

std::string encodePng(const Image& image) {
    std::string header;
    putBe32(header, uint32_t(image.width));
    putBe32(header, uint32_t(image.height));
    // The explicit length is needed because the string holds zero bytes, at the first of which it
    // would otherwise end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string scanlines;
    const size_t rowBytes = size_t(image.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        scanlines.push_back('\0');  // filter type None
        scanlines.append(reinterpret_cast<const char*>(&image.rgb[size_t(y) * rowBytes]), rowBytes);
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibStored(scanlines));
    putChunk(png, "IEND", "");
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INPUT.bmp SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    try {
        const int size = std::atoi(argv[2]);
        if (size <= 0 || size > 1024) throw std::runtime_error("size must be 1 to 1024");
        const std::string png = encodePng(scaleNearest(readBmp24(argv[1]), size));
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out.write(png.data(), std::streamsize(png.size()));
        // Closing first flushes the buffer, so that the test below catches a late write error as
        // well as a failed open.
        out.close();
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "icon_png: %s\n", error.what());
        return 1;
    }
    return 0;
}
