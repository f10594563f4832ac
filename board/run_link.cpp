/*
 * Converts a run to the text of a link and back through two layers, raw DEFLATE inside and
 * base64url outside. decode checks and unpacks the whole code first, then inflates it piece by
 * piece under the caller's cap. What is wrong with the link comes back in Decoded::error, while
 * other zlib failures are thrown. encode applies the same layers in the opposite order, without a
 * cap.
 */
#include "board/run_link.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// A symbol's index is its value, and sextet() is the inverse: the two have to change together.
constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    // The padding sign '=' lands here as well, so a padded code is refused.
    return -1;
}

std::string describe(char c) {
    // Made unsigned first, since a plain char above 0x7F may be negative. Spaces and control bytes
    // are invisible in a message, so they are shown as hex: a newline is "byte 0x0A".
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) return std::string("character '") + c + "'";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "byte 0x%02X", byte);
    return buffer;
}

// Any bits left over below the last whole byte are ignored, as the page's
// own decoder (atob) ignores them.
std::optional<std::string> fromBase64Url(std::string_view code, std::string& error) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (sextet(code[i]) < 0) {
            error = "the link is not base64url: " + describe(code[i]) + " at position " +
                    std::to_string(i + 1);
            return std::nullopt;
        }
    }
    // Four symbols carry three bytes, three carry two and two carry one. A single symbol left over
    // has only 6 bits, too few for a byte.
    if (code.size() % 4 == 1) {
        error = "the link is not base64url: no base64url code is " + std::to_string(code.size()) +
                " characters long";
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(code.size() * 3 / 4);
    uint32_t bits = 0;
    int held = 0;
    for (char c : code) {
        // Older bits fall off the top harmlessly: at most 12 of the 32 are still needed at this
        // point.
        bits = (bits << 6) | static_cast<uint32_t>(sextet(c));
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    return bytes;
}

std::string toBase64Url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t bits = 0;
    int held = 0;
    for (char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        held += 8;
        while (held >= 6) {
            held -= 6;
            out.push_back(ALPHABET[(bits >> held) & 0x3F]);
        }
    }
    // The last bits are filled up with zeros on the right. The byte 0x41 gives 010000, then 01
    // widened to 010000: both are 16, so the code is "QQ".
    if (held > 0) out.push_back(ALPHABET[(bits << (6 - held)) & 0x3F]);
    return out;
}

// Frees zlib's state on every way out of decode, returns and throws alike. open is set only after
// inflateInit2 succeeds, so a failed start is not ended.
struct Inflater {
    z_stream stream{};
    bool open = false;
    ~Inflater() {
        if (open) inflateEnd(&stream);
    }
};

}  // namespace

RunLink::Decoded RunLink::decode(std::string_view code, std::size_t maxBytes) {
    if (code.empty()) return {{}, "the link is empty"};
    std::string error;
    const auto compressed = fromBase64Url(code, error);
    if (!compressed) return {{}, error};

    const std::string tooLarge =
        "the link's run is larger than " + std::to_string(maxBytes) + " bytes";
    const std::string notDeflate = "the link's data is not raw deflate: ";

    Inflater inflater;
    z_stream& stream = inflater.stream;
    // Negative window bits select raw deflate with a 32 KiB window: no header is expected and no
    // checksum is verified.
    if (inflateInit2(&stream, -15) != Z_OK) throw std::runtime_error("zlib: inflateInit2 failed");
    inflater.open = true;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed->data()));
    stream.avail_in = static_cast<uInt>(compressed->size());

    // Room for one byte past the cap and never more, so a bomb costs the
    // cap's worth of memory and time before it is refused.
    constexpr std::size_t STEP = 16 * 1024;
    std::string run;
    for (;;) {
        const std::size_t have = run.size();
        // have is at most maxBytes here, so room is at least 1 and the subtraction cannot wrap.
        // With a cap of 20000 the passes get 16384 and 3617 bytes, and byte 20001 proves the run
        // too large.
        const std::size_t room = std::min(STEP, maxBytes + 1 - have);
        run.resize(have + room);
        // Set again on each pass, because the resize may have moved the string.
        stream.next_out = reinterpret_cast<Bytef*>(run.data() + have);
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        run.resize(have + room - stream.avail_out);

        // Tested before the status, so a stream that ends exactly on the extra byte is still too
        // large.
        if (run.size() > maxBytes) return {{}, tooLarge, true};
        if (status == Z_STREAM_END) break;
        if (status == Z_DATA_ERROR) {
            return {{}, notDeflate + (stream.msg ? stream.msg : "damaged data")};
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            throw std::runtime_error("zlib: inflate failed (" + std::to_string(status) + ")");
        }
        // Z_OK or Z_BUF_ERROR: with input left, inflate only wants more room.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            return {{}, notDeflate + "it ends before its last block does"};
        }
    }
    if (stream.avail_in != 0) {
        return {{}, notDeflate + std::to_string(stream.avail_in) + " bytes follow its last block"};
    }
    return {std::move(run), {}};
}

std::string RunLink::encode(std::string_view run) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("zlib: deflateInit2 failed");
    }
    // deflateBound gives the worst-case size, so one call with Z_FINISH is enough.
    std::string compressed(deflateBound(&stream, static_cast<uLong>(run.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(run.data()));
    stream.avail_in = static_cast<uInt>(run.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    const int status = deflate(&stream, Z_FINISH);
    compressed.resize(compressed.size() - stream.avail_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib: deflate did not finish");
    return toBase64Url(compressed);
}
