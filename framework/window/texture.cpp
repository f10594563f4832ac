#include "framework/window/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include "framework/error.h"

std::unique_ptr<Texture> fontTexture;

namespace {

std::map<std::string, std::unique_ptr<Texture>> textureTable;

// Every texture is kept as bytes red, green, blue, alpha in memory, which is
// GL_RGBA with GL_UNSIGNED_BYTE and, as a little-endian word, red in the low byte.
SDL_PixelFormat rgbaFormat() {
    SDL_PixelFormat format{};
    format.palette = nullptr;
    format.BitsPerPixel = 32;
    format.BytesPerPixel = 4;
    format.Rmask = 0x000000FF;
    format.Gmask = 0x0000FF00;
    format.Bmask = 0x00FF0000;
    format.Amask = 0xFF000000;
    format.Rshift = 0;
    format.Gshift = 8;
    format.Bshift = 16;
    format.Ashift = 24;
    return format;
}

}  // namespace

Texture::Texture(const std::string& fileName, uint8_t m0, uint8_t m1, uint8_t m2) {
    mask = {m0, m1, m2};
    SDL_Surface* loaded = loadBmp(fileName);
    uint32_t key = m0 * 65536u + m1 * 256u + m2;
    surface = applyMask(loaded, key);
    makeTexture(surface);
}

Texture::~Texture() {
    glDeleteTextures(1, &textureId);
    SDL_FreeSurface(surface);
}

const std::string& Texture::getFileName() const { return fileName; }

std::array<uint8_t, 3> Texture::getMask() const { return mask; }

void Texture::makeTexture(SDL_Surface* converted) {
    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, converted->w, converted->h, GL_RGBA, GL_UNSIGNED_BYTE,
                      converted->pixels);
    // The mipmaps are built but never sampled: pixels stay sharp at every scale.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    width = converted->w;
    height = converted->h;
}

SDL_Surface* Texture::applyMask(SDL_Surface* converted, uint32_t key) {
    // The key is packed blue-high while the pixel word has red low, so the
    // mask's first byte is compared with blue and its last with red.
    key |= 0xFF000000u;
    // Emscripten's surfaces are plain memory in an OpenGL window, where its
    // SDL_UnlockSurface aborts.
#ifndef __EMSCRIPTEN__
    SDL_LockSurface(converted);
#endif
    auto* pixels = static_cast<uint8_t*>(converted->pixels);
    for (int row = 0; row < converted->h; ++row) {
        for (int column = 0; column < converted->w; ++column) {
            auto* pixel = reinterpret_cast<uint32_t*>(pixels + row * converted->pitch + column * 4);
            if (*pixel == key) *pixel = 0;
        }
    }
#ifndef __EMSCRIPTEN__
    SDL_UnlockSurface(converted);
#endif
    return converted;
}

SDL_Surface* Texture::loadBmp(const std::string& name) {
    fileName = name;
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromFile(name.c_str(), "rb"), 1);
    if (!image) throw VeskError("Vesk_Texture::loadBmp : not found file: " + name);
#ifdef __EMSCRIPTEN__
    // The browser has decoded it to RGBA bytes in this layout already, and in
    // an OpenGL window emscripten keeps no canvas for SDL_ConvertSurface.
    return image;
#endif
    SDL_PixelFormat format = rgbaFormat();
    SDL_Surface* converted = SDL_ConvertSurface(image, &format, 0);
    SDL_FreeSurface(image);
    // Never go on to mask or upload an image the platform could not convert.
    if (!converted) {
        throw VeskError("Vesk_Texture::loadBmp : cannot convert file: " + name + " (" +
                        SDL_GetError() + ")");
    }
    return converted;
}

void Texture::bind() {
    glBindTexture(GL_TEXTURE_2D, textureId);
    glEnable(GL_TEXTURE_2D);
}

std::map<std::string, std::unique_ptr<Texture>>& Vesk_textureTable() { return textureTable; }

void Vesk_disposeTexture(const std::string& key) {
    if (key.empty()) {
        textureTable.clear();
        return;
    }
    auto entry = textureTable.find(key);
    if (entry == textureTable.end()) {
        throw VeskError("Vesk_disposeTexture: Has exist key: " + key);
    }
    textureTable.erase(entry);
}
