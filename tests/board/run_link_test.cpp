#include "board/run_link.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t CAP = RunLink::BOARD_MAX_BYTES;

std::string readReplay(const std::string& name) {
    std::ifstream in(std::string(MOSSFALCON_REPLAY_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Made by Node.js: zlib.deflateRawSync(...).toString("base64url").
const std::string GAME_OVER_CODE =
    "TY89a8MwFEV3_YoLHrqY4q9SKHTIkHYqhRa6y_a1LaJIRk9uyL8vsgjppqd7dHVegQNmfSaslwjtRmgI"
    "B-9G9Jw394LvVQ-EjphC4toKEnWIgtXqawnvCIlcVYHRX9wd7CpY6l8K4kLIYlYYt58nEyRi3pxjeBBY"
    "7VjuX5soOVQF-s1aRtCNuSBJPuLNBMLnmvfDxxGfP8cvyBBIh9lT0OvhhOh3IppoWaoilTLdBN7kd6e8"
    "Z2oucVnMsKSdBgo0ziYEH7KVwHJKTpubjDOycER_xVEGvfJRCTmirlVb4cTra9uotlZdHprnTnUpumdV"
    "rdp_6M7msW4a1VW1empuj9Uf";

std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST(RunLink, DecodesCodesMadeTheWayThePageMakesThem) {
    struct Case {
        const char* what;
        std::string code;
        std::string run;
    };
    const Case cases[] = {
        {"a short run", "K05NTVEw5zI2UMhOrbQ1NuIyNuQCAA", "seed 7\n30 key=32\n31\n"},
        {"UTF-8 text", "8z28rTxV4dGcDoUP85e1cgEA", "M\u00F6we \u2708 \U0001F985\n"},
        {"nothing", "AwA", ""},
        {"the committed game-over replay", GAME_OVER_CODE, readReplay("game-over-and-again.txt")},
        // Level 0: a stored block of bytes 0-255, whose code uses '-' and '_'.
        {"every byte value",
         "AQAB__4AAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2"
         "Nzg5Ojs8PT4_QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl9gYWJjZGVmZ2hpamtsbW5vcHFy"
         "c3R1dnd4eXp7fH1-f4CBgoOEhYaHiImKi4yNjo-QkZKTlJWWl5iZmpucnZ6foKGio6SlpqeoqaqrrK2u"
         "r7CxsrO0tba3uLm6u7y9vr_AwcLDxMXGx8jJysvMzc7P0NHS09TV1tfY2drb3N3e3-Dh4uPk5ebn6Onq"
         "6-zt7u_w8fLz9PX29_j5-vv8_f7_",
         allBytes()},
    };
    for (const Case& c : cases) {
        const RunLink::Decoded decoded = RunLink::decode(c.code, CAP);
        EXPECT_TRUE(decoded.ok()) << c.what << ": " << decoded.error;
        EXPECT_EQ(decoded.run, c.run) << c.what;
    }
}

TEST(RunLink, EncodesWhatItDecodes) {
    std::vector<std::string> runs = {"", "seed 7\n", allBytes(), std::string(100000, 'x')};
    for (const char* name : {"clear-seed-7.txt", "game-over-and-again.txt", "many-mirrors.txt",
                             "stick-button-mouse.txt"}) {
        runs.push_back(readReplay(name));
    }
    for (const std::string& run : runs) {
        const std::string code = RunLink::encode(run);
        // The page strips padding and uses the URL-safe alphabet.
        EXPECT_EQ(code.find_first_of("+/="), std::string::npos) << code;
        const RunLink::Decoded decoded = RunLink::decode(code, CAP);
        EXPECT_TRUE(decoded.ok()) << decoded.error;
        EXPECT_EQ(decoded.run, run);
    }
}

TEST(RunLink, RefusesRunsLargerThanTheCap) {
    const std::string gameOver = readReplay("game-over-and-again.txt");
    EXPECT_TRUE(RunLink::decode(GAME_OVER_CODE, gameOver.size()).ok());
    EXPECT_EQ(RunLink::decode(GAME_OVER_CODE, gameOver.size() - 1).error,
              "the link's run is larger than " + std::to_string(gameOver.size() - 1) + " bytes");

    const std::string tooLarge = "the link's run is larger than 262144 bytes";
    // 1 MiB of zeros, deflated by Node.js at level 9: 1378 characters, most
    // of them 'A', written here as a count.
    const std::string mebibyteOfZeros = "7cExAQAAAMKg9U9tCF-g" + std::string(1355, 'A') + "-Aw";
    EXPECT_EQ(RunLink::decode(mebibyteOfZeros, CAP).error, tooLarge);
    EXPECT_EQ(RunLink::decode(RunLink::encode(std::string(10'000'000, '\0')), CAP).error, tooLarge);
    EXPECT_EQ(RunLink::decode(RunLink::encode(std::string(CAP, 'r')), CAP).run.size(), CAP);
    EXPECT_EQ(RunLink::decode(RunLink::encode(std::string(CAP + 1, 'r')), CAP).error, tooLarge);
}

TEST(RunLink, StopsInflatingOnceTheCapIsPassed) {
    // Made by Node.js: 300000 zeros in sync-flushed blocks, then bytes 0xFF,
    // a block of the reserved type 3. Only a decoder that reads past the cap
    // reaches the bad block.
    const std::string code = "7MEBDQAAAMKg909tDwcU" + std::string(386, 'A') + "D8GAAAAP______";
    EXPECT_EQ(RunLink::decode(code, 300000).error,
              "the link's data is not raw deflate: invalid block type");
    EXPECT_EQ(RunLink::decode(code, CAP).error, "the link's run is larger than 262144 bytes");
}

TEST(RunLink, RefusesDataThatIsNotOneWholeRawDeflateStream) {
    const std::string notDeflate = "the link's data is not raw deflate: ";
    const std::string cutShort = notDeflate + "it ends before its last block does";
    // Cuts that leave whole bytes; the last one leaves a single byte.
    for (std::size_t length : {343u, 340u, 200u, 12u, 4u, 2u}) {
        EXPECT_EQ(RunLink::decode(GAME_OVER_CODE.substr(0, length), CAP).error, cutShort) << length;
    }
    EXPECT_EQ(RunLink::decode(GAME_OVER_CODE + "AAAA", CAP).error,
              notDeflate + "3 bytes follow its last block");

    // The same text with a zlib and with a gzip wrapper, as Node.js makes them.
    for (const char* wrapped : {"eJwrTk1NUTDnAgAJ6wID", "H4sIAAAAAAAAAytOTU1RMOcCAIIc3LUHAAAA"}) {
        const std::string error = RunLink::decode(wrapped, CAP).error;
        EXPECT_EQ(error.rfind(notDeflate, 0), 0u) << wrapped << ": " << error;
        EXPECT_GT(error.size(), notDeflate.size()) << "zlib's reason is missing";
    }
}

TEST(RunLink, RefusesCodesThatAreNotBase64Url) {
    struct Case {
        std::string code;
        std::string error;
    };
    const std::string notBase64 = "the link is not base64url: ";
    const Case cases[] = {
        {"", "the link is empty"},
        {"K05N!TVEw", notBase64 + "character '!' at position 5"},
        {"K05NTVEw5zI2UMhO+bQ1", notBase64 + "character '+' at position 17"},
        {"/w", notBase64 + "character '/' at position 1"},
        {"AwA=", notBase64 + "character '=' at position 4"},
        {"Aw A", notBase64 + "byte 0x20 at position 3"},
        {"AwA\n", notBase64 + "byte 0x0A at position 4"},
        {"Aw\xC3\xA9", notBase64 + "byte 0xC3 at position 3"},
        {std::string("Aw\0A", 4), notBase64 + "byte 0x00 at position 3"},
        {"A", notBase64 + "no base64url code is 1 characters long"},
        {"AwAAA", notBase64 + "no base64url code is 5 characters long"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunLink::decode(c.code, CAP).error, c.error) << c.code;
}

}  // namespace
