/*
 * Makes name keys from the kernel's random bytes and hashes bytes with OpenSSL, writing both
 * through the same hex helper. A failure throws, so no partial key or digest is returned.
 */
#include "board/board_key.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace {

std::string hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: 0xA7 becomes "a7".
        out.push_back(DIGITS[bytes[i] >> 4]);
        out.push_back(DIGITS[bytes[i] & 0x0F]);
    }
    return out;
}

}  // namespace

std::string BoardKey::make() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    // Blocks until the kernel's pool is seeded, which only matters at boot.
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            // A signal can interrupt the call before any byte came; that is no failure, so ask
            // again.
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    return hex(bytes, sizeof bytes);
}

std::string BoardKey::sha256(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("OpenSSL: SHA-256 failed");
    }
    // length is 32 for SHA-256, less than the buffer's size, and gives 64 digits.
    return hex(digest, length);
}
