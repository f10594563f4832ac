// The browser build uploads textures through framework/web/web_mipmap.cpp instead
// of GLU, which emscripten lacks. Here, natively, GLU itself is the reference:
// every level it builds must come out of the replacement byte for byte, or
// the font would be sampled differently in the browser.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/web/web_mipmap.h"
#include "tests/support/window_environment.h"

namespace {

// One mipmap level: four bytes a pixel, row after row with no padding, so pixels holds width *
// height * 4 bytes.
struct Level {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Every level gluBuild2DMipmaps makes of an RGBA image, read back from GL.
std::vector<Level> gluLevels(const std::vector<uint8_t>& image, int width, int height) {
    // Needs a current GL context, as the levels are built in a real texture and then queried from
    // it.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has one
    // to return. After a failed upload the caller may get an empty list.
    EXPECT_EQ(
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.data()),
        0);
    std::vector<Level> levels;
    for (int index = 0;; ++index) {
        Level level;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_WIDTH, &level.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_HEIGHT, &level.height);
        // A level that was not built reports width 0. This also ends the loop at index 0 when
        // there is no texture image at all.
        if (level.width == 0) break;
        level.pixels.resize(static_cast<size_t>(level.width) * level.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, index, GL_RGBA, GL_UNSIGNED_BYTE, level.pixels.data());
        levels.push_back(std::move(level));
        // The size is read from the stored copy, since level has just been moved from. 1 x 1 is
        // the last level a chain can have.
        if (levels.back().width == 1 && levels.back().height == 1) break;
    }
    glDeleteTextures(1, &texture);
    return levels;
}

// The same levels from the browser build's functions.
std::vector<Level> replacementLevels(const std::vector<uint8_t>& image, int width, int height) {
    // Each side is rounded to a power of two on its own, and the image is rescaled only if one of
    // them changed: 128 x 48 is stretched to 128 x 64, while 8 x 8 is used as it is.
    Level level{Vesk_mipmapSize(width), Vesk_mipmapSize(height), {}};
    level.pixels = level.width == width && level.height == height
                       ? image
                       : Vesk_scaleRgba(image.data(), width, height, level.width, level.height);
    std::vector<Level> levels{level};
    // A side that has reached 1 stays there while the other goes on halving, so 32 x 1 gives 16 x
    // 1, 8 x 1 and so on down to 1 x 1, six levels in all.
    while (level.width > 1 || level.height > 1) {
        // Halving takes the size of the level it reads, so it has to come before width and height
        // are updated.
        level.pixels = Vesk_halveRgba(level.pixels, level.width, level.height);
        level.width = level.width > 1 ? level.width / 2 : 1;
        level.height = level.height > 1 ? level.height / 2 : 1;
        levels.push_back(level);
    }
    return levels;
}

void expectSameLevels(const std::vector<uint8_t>& image, int width, int height) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const std::vector<Level> expected = gluLevels(image, width, height);
    const std::vector<Level> actual = replacementLevels(image, width, height);
    // The number of levels and each level's size are asserted first: the loops below index both
    // lists by the expected one's bounds.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE("level " + std::to_string(index));
        ASSERT_EQ(actual[index].width, expected[index].width);
        ASSERT_EQ(actual[index].height, expected[index].height);
        // Differing bytes are counted, so a bad level gives one failure with a total rather than
        // one for each byte.
        size_t differing = 0;
        for (size_t i = 0; i < expected[index].pixels.size(); ++i) {
            differing += actual[index].pixels[i] != expected[index].pixels[i];
        }
        EXPECT_EQ(differing, 0u) << "bytes differ out of " << expected[index].pixels.size();
    }
}

// Repeatable noise: a given seed yields the same bytes on each run, so a failing size can be
// reproduced. The cast keeps the low 8 bits of each number drawn.
std::vector<uint8_t> noise(int width, int height, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 4);
    for (uint8_t& byte : image) byte = static_cast<uint8_t>(generator());
    return image;
}

// The expected size is the width GLU gave its own level 0. The images are one pixel high, so the
// width is the side being rounded.
TEST(WebMipmap, PowerOfTwoSizesAreTheNearestWithTiesUpwards) {
    // 48 lies halfway between 32 and 64, 40 nearer 32, 47 just nearer 32.
    for (int size : {1, 2, 3, 5, 6, 7, 40, 47, 48, 96, 100, 129, 192, 200}) {
        const std::vector<Level> levels = gluLevels(noise(size, 1, 1), size, 1);
        ASSERT_FALSE(levels.empty());
        EXPECT_EQ(Vesk_mipmapSize(size), levels[0].width) << "size " << size;
    }
}

TEST(WebMipmap, RescaledAndHalvedLevelsMatchGluOnNoise) {
    // Up and down, by whole and by fractional factors, thin images included.
    const int sizes[][2] = {{128, 48}, {3, 5},    {5, 3},    {6, 7},  {10, 12}, {17, 33},
                            {24, 40},  {100, 20}, {200, 50}, {1, 3},  {3, 1},   {20, 3},
                            {130, 6},  {16, 4},   {32, 1},   {1, 32}, {8, 8}};
    // A new seed for each size, so no two images start from the same run of bytes.
    unsigned seed = 1;
    for (const auto& size : sizes) {
        expectSameLevels(noise(size[0], size[1], seed++), size[0], size[1]);
    }
}

TEST(WebMipmap, FontLevelsMatchGlu) {
    // The one texture the game uploads: 128 x 48, stretched to 128 x 64.
    const std::string file = sourceResourceDirectory() + "/font/font.bmp";
    SDL_Surface* loaded = SDL_LoadBMP(file.c_str());
    ASSERT_NE(loaded, nullptr) << file;
    // With these masks red is the lowest byte of a pixel, which on a little-endian machine puts
    // the bytes in memory as R, G, B, A, the order GL_RGBA with GL_UNSIGNED_BYTE reads. The blit
    // converts the bitmap from whatever format it was loaded in.
    SDL_Surface* rgba = SDL_CreateRGBSurface(SDL_SWSURFACE, loaded->w, loaded->h, 32, 0x000000FF,
                                             0x0000FF00, 0x00FF0000, 0xFF000000);
    ASSERT_NE(rgba, nullptr);
    SDL_BlitSurface(loaded, nullptr, rgba, nullptr);
    std::vector<uint8_t> image;
    for (int row = 0; row < rgba->h; ++row) {
        // Rows are pitch bytes apart, which can be more than w * 4, so each is copied separately
        // to leave any padding out.
        const auto* start = static_cast<const uint8_t*>(rgba->pixels) + row * rgba->pitch;
        image.insert(image.end(), start, start + rgba->w * 4);
    }
    // The size is kept before the surfaces are freed; the pixels are already in image.
    const int width = rgba->w, height = rgba->h;
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    expectSameLevels(image, width, height);
}

}  // namespace
