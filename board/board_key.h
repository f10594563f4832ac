#pragma once

#include <string>
#include <string_view>

// The key that proves a claimed name is its owner's. The board keeps only
// the key's hash; the player keeps the key.
class BoardKey {
public:
    // 128 bits from the operating system's generator, as 32 lowercase hex
    // digits. Throws std::system_error if the generator fails.
    static std::string make();

    // SHA-256 of the key's bytes, as 64 lowercase hex digits.
    static std::string hash(std::string_view key) { return sha256(key); }
    // The same of any bytes (a run's identity is hashed so too).
    static std::string sha256(std::string_view bytes);
};
