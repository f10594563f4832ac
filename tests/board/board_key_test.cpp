#include "board/board_key.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace {

bool isLowerHex(const std::string& text) {
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(BoardKey, HashesWithSha256) {
    struct Case {
        std::string key;
        std::string hash;
    };
    // FIPS 180-2's examples, and the empty key; "a\0b" shows every byte of
    // the key counts, not just those before a NUL (from sha256sum).
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {std::string("a\0b", 3),
         "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const Case& c : cases) EXPECT_EQ(BoardKey::hash(c.key), c.hash) << c.key;
}

TEST(BoardKey, NewKeysAreWellFormedAndUnpredictable) {
    constexpr int KEYS = 1000;
    std::set<std::string> keys;
    // Which hex digits turned up at each of the 32 places.
    std::array<std::set<char>, 32> seen;
    for (int i = 0; i < KEYS; ++i) {
        const std::string key = BoardKey::make();
        ASSERT_EQ(key.size(), 32u) << key;
        ASSERT_TRUE(isLowerHex(key)) << key;
        for (std::size_t place = 0; place < key.size(); ++place) seen[place].insert(key[place]);
        keys.insert(key);
        EXPECT_NE(BoardKey::hash(key), BoardKey::hash("")) << key;
    }
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(KEYS)) << "a key came twice";
    // Over 1000 random keys every digit shows at every place (the chance that
    // one does not is about 32 * 16 * (15/16)^1000, below 1e-24): a byte that
    // is stuck, or fewer than 128 bits, shows here.
    for (std::size_t place = 0; place < seen.size(); ++place) {
        EXPECT_EQ(seen[place].size(), 16u) << "place " << place;
    }
}

}  // namespace
