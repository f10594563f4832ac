// Draws resource/font/font.bmp from the glyph table in font_glyphs.cpp.

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "font_glyphs.h"
#include "media_io.h"

namespace {

constexpr media::Rgb INK{255, 255, 255};
// The game's loader makes exactly this colour transparent.
constexpr media::Rgb BACKGROUND{0, 255, 0};

using Glyph = std::vector<std::string>;  // CELL_SIZE rows of '.' and '#'

// Splits on runs of whitespace, so the table's columns may be padded freely. A blank line gives an
// empty list, which parseTable skips.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Reads the bands of the table, checking that they name the glyphs in cell
// order so a slip in the table cannot shift every later glyph.
std::vector<Glyph> parseTable(std::string_view table) {
    // The parser alternates between two states. With rowsLeft at 0 the next non-blank line names a
    // new band of glyphs; otherwise it is one pixel row running across the whole band.
    std::vector<Glyph> glyphs;
    std::istringstream in{std::string(table)};
    std::vector<std::string> names;
    int rowsLeft = 0;
    size_t bandStart = 0;
    for (std::string line; std::getline(in, line);) {
        const auto parts = words(line);
        if (parts.empty()) continue;
        if (rowsLeft == 0) {
            names = parts;
            bandStart = glyphs.size();
            for (const auto& name : names) {
                // The size before the append is the cell this name claims. The bound is tested
                // before GLYPH_ORDER is indexed, so a surplus name throws instead of reading past
                // the end.
                const size_t index = glyphs.size();
                if (name.size() != 1 || index >= std::string_view(GLYPH_ORDER).size() ||
                    std::string_view(GLYPH_ORDER)[index] != name[0])
                    throw std::runtime_error("glyph table out of order at '" + name + "'");
                // The empty glyph holds the cell now; the band's eight row lines fill it from the
                // top down.
                glyphs.emplace_back();
            }
            rowsLeft = CELL_SIZE;
            continue;
        }
        // Each row line needs one piece per name, because a piece is matched to its glyph by
        // position alone.
        if (parts.size() != names.size())
            throw std::runtime_error("band row has wrong glyph count: " + line);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].size() != CELL_SIZE ||
                parts[i].find_first_not_of(".#") != std::string::npos)
                throw std::runtime_error("bad row for '" + names[i] + "': " + parts[i]);
            // In a band that starts at cell 16, the third piece of every row line goes to glyph
            // 18.
            glyphs[bandStart + i].push_back(parts[i]);
        }
        --rowsLeft;
    }
    // Catches a table that stops in the middle of a band, or after a whole band but with glyphs
    // still to come. Too many glyphs have already thrown at their name line.
    if (rowsLeft != 0 || glyphs.size() != std::string_view(GLYPH_ORDER).size())
        throw std::runtime_error("glyph table is incomplete");
    return glyphs;
}

}  // namespace

// The try covers the whole body, so a bad table or a failed write ends in one message and exit
// code 1. A missing argument exits with 2 from inside outputDir.
int main(int argc, char** argv) try {
    const auto dir = media::outputDir(argc, argv, "font/font.bmp");
    const auto glyphs = parseTable(GLYPH_TABLE);
    // The sheet is 128 by 48 pixels and starts as all background, so only '#' pixels need drawing.
    // It has 96 cells, and the glyph count must stay within them because Picture::at does not
    // check its bounds.
    media::Picture font(CELLS_PER_ROW * CELL_SIZE, FONT_ROWS * CELL_SIZE, BACKGROUND);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Cell 37 is in column 5 of row 2, so its top left pixel is (40, 16).
        const int left = int(i % CELLS_PER_ROW) * CELL_SIZE;
        const int top = int(i / CELLS_PER_ROW) * CELL_SIZE;
        for (int y = 0; y < CELL_SIZE; ++y)
            for (int x = 0; x < CELL_SIZE; ++x)
                if (glyphs[i][size_t(y)][size_t(x)] == '#') font.at(left + x, top + y) = INK;
    }
    // outputDir creates only OUTDIR itself, and opening a file for writing does not create its
    // parent folder.
    std::filesystem::create_directories(dir / "font");
    media::writeBmp(dir / "font" / "font.bmp", font);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "font_maker: %s\n", e.what());
    return 1;
}
