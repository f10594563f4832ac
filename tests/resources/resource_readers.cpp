/*
 * Parses BMP, WAV and Ogg Vorbis files from bytes already in memory, independently of the game's
 * loaders. readFile supplies the whole file as a string, and each parser checks the signature,
 * then walks the headers through le(), which refuses to read past the end. Damage is reported by
 * throwing std::runtime_error, while a format that is merely unexpected can come back with its
 * header fields filled in and no pixels or samples.
 */
#include "resource_readers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace resources {
namespace {

// Reads a little-endian number of up to 4 bytes, highest byte first: 44 AC in hex gives 0xAC44,
// 44100. The cast to uint8_t stops a byte above 0x7f from being sign-extended.
uint32_t le(const std::string& b, size_t at, int bytes) {
    if (at + size_t(bytes) > b.size()) throw std::runtime_error("file ends inside a header");
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// Ogg's CRC-32: polynomial 0x04c11db7, not reflected, zero start.
uint32_t oggCrc(const std::string& b, size_t from, size_t length) {
    // Built on first use: entry i is what eight shifts make of byte i placed at the top of the
    // register. The caller must have checked that the range lies inside the string.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = from; i < from + length; ++i) {
        // The CRC field itself (bytes 22-25 of the page) counts as zero.
        const uint8_t byte = (i - from >= 22 && i - from < 26) ? 0 : uint8_t(b[i]);
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
    }
    return crc;
}

}  // namespace

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

Bmp parseBmp(const std::string& b) {
    if (b.compare(0, 2, "BM") != 0) throw std::runtime_error("not a BMP");
    Bmp bmp;
    const uint32_t dataAt = le(b, 10, 4);
    bmp.width = int(int32_t(le(b, 18, 4)));
    // A positive height means the rows are stored bottom up, a negative one top down.
    const int32_t rawHeight = int32_t(le(b, 22, 4));
    bmp.height = std::abs(rawHeight);
    bmp.bitsPerPixel = int(le(b, 28, 2));
    bmp.compression = le(b, 30, 4);
    // Returns the header alone, so a test can report the wrong depth instead of meeting an
    // exception.
    if (bmp.bitsPerPixel != 24 || bmp.compression != 0) return bmp;
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16.
    const size_t rowBytes = (size_t(bmp.width) * 3 + 3) & ~size_t(3);
    if (dataAt + rowBytes * size_t(bmp.height) > b.size())
        throw std::runtime_error("BMP pixels cut short");
    for (int y = 0; y < bmp.height; ++y) {
        // Puts the top row first in pixels: with a height of 48, y = 0 reads file row 47.
        const int fileRow = rawHeight > 0 ? bmp.height - 1 - y : y;
        for (int x = 0; x < bmp.width; ++x) {
            const size_t at = dataAt + size_t(fileRow) * rowBytes + size_t(x) * 3;
            // The file stores blue, green, red.
            bmp.pixels.push_back({uint8_t(b[at + 2]), uint8_t(b[at + 1]), uint8_t(b[at])});
        }
    }
    return bmp;
}

int Wav::peak() const {
    int p = 0;
    // Widened to int first, so -32768 gives 32768 instead of overflowing. No samples gives 0.
    for (int16_t s : samples) p = std::max(p, std::abs(int(s)));
    return p;
}

Wav parseWav(const std::string& b) {
    if (b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error("not a WAV");
    Wav wav;
    bool haveFormat = false;
    // Chunks start after the 12-byte RIFF header; those other than the format and data are
    // skipped.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = le(b, at + 4, 4);
        const size_t body = at + 8;
        if (body + size > b.size()) throw std::runtime_error("WAV chunk " + id + " cut short");
        if (id == "fmt ") {
            wav.format = int(le(b, body, 2));
            wav.channels = int(le(b, body + 2, 2));
            wav.sampleRate = int(le(b, body + 4, 4));
            wav.bitsPerSample = int(le(b, body + 14, 2));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) throw std::runtime_error("WAV data before its format");
            if (wav.format == 1 && wav.bitsPerSample == 16)
                for (size_t i = 0; i + 1 < size; i += 2)
                    wav.samples.push_back(int16_t(le(b, body + i, 2)));
            return wav;
        }
        // Chunks are padded to an even length: a body of 5 bytes at 20 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    throw std::runtime_error("WAV has no data chunk");
}

OggVorbis parseOggVorbis(const std::string& b) {
    OggVorbis ogg;
    uint32_t serial = 0;
    bool ended = false;
    std::string firstPacket;
    bool firstPacketDone = false;
    for (size_t at = 0; at < b.size();) {
        // Reached only if bytes remain after the page that carried the end flag.
        if (ended) throw std::runtime_error("data after the end-of-stream page");
        if (b.compare(at, 4, "OggS") != 0 || le(b, at + 4, 1) != 0)
            throw std::runtime_error("bad page header at byte " + std::to_string(at));
        const uint32_t flags = le(b, at + 5, 1);
        // Signed, because a page on which no packet ends stores all ones, which reads as -1 and is
        // passed over below.
        const int64_t granule =
            int64_t(uint64_t(le(b, at + 6, 4)) | uint64_t(le(b, at + 10, 4)) << 32);
        const uint32_t pageSerial = le(b, at + 14, 4);
        const uint32_t sequence = le(b, at + 18, 4);
        const uint32_t segments = le(b, at + 26, 1);
        size_t bodyBytes = 0;
        for (uint32_t s = 0; s < segments; ++s) bodyBytes += le(b, at + 27 + s, 1);
        // A 27-byte header, the segment table, then the body: segments of 255 and 10 bytes make a
        // page of 294.
        const size_t pageBytes = 27 + segments + bodyBytes;
        // Must come before the checksum, which reads the full page without bounds checks.
        if (at + pageBytes > b.size()) throw std::runtime_error("last page cut short");
        if (oggCrc(b, at, pageBytes) != le(b, at + 22, 4))
            throw std::runtime_error("CRC mismatch on page " + std::to_string(sequence));
        const bool first = ogg.pages == 0;
        // Flag 2 has to be set on the first page and on no later one.
        if (first != bool(flags & 2))
            throw std::runtime_error("beginning-of-stream flag misplaced");
        if (first) serial = pageSerial;
        if (pageSerial != serial) throw std::runtime_error("more than one logical stream");
        if (sequence != uint32_t(ogg.pages))
            throw std::runtime_error("page missing or out of order");
        if (!firstPacketDone) {
            size_t body = at + 27 + segments;
            for (uint32_t s = 0; s < segments && !firstPacketDone; ++s) {
                const uint32_t lace = le(b, at + 27 + s, 1);
                firstPacket += b.substr(body, lace);
                body += lace;
                // A segment of 255 bytes means the packet goes on, possibly into the next page; a
                // shorter one, even of 0, ends it.
                firstPacketDone = lace < 255;
            }
        }
        if (granule >= 0) ogg.lastGranule = granule;
        ended = flags & 4;
        ++ogg.pages;
        at += pageBytes;
    }
    // An empty file ends up here too, as the loop never runs.
    if (!ended) throw std::runtime_error("stream has no end-of-stream page");
    // The length check also covers the reads at bytes 11 to 15 below.
    if (firstPacket.size() < 30 || firstPacket.compare(0, 7, "\x01vorbis") != 0)
        throw std::runtime_error("first packet is not a Vorbis identification header");
    ogg.channels = int(uint8_t(firstPacket[11]));
    ogg.sampleRate = int(le(firstPacket, 12, 4));
    return ogg;
}

}  // namespace resources
