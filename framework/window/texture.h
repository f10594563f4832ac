#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct SDL_Surface;

// A BMP turned into an OpenGL texture, with every pixel of one exact colour
// made transparent.
class Texture {
public:
    Texture(const std::string& fileName, uint8_t m0, uint8_t m1, uint8_t m2);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual const std::string& getFileName() const;
    virtual std::array<uint8_t, 3> getMask() const;
    virtual void makeTexture(SDL_Surface* surface);
    virtual SDL_Surface* applyMask(SDL_Surface* surface, uint32_t key);
    virtual SDL_Surface* loadBmp(const std::string& fileName);
    virtual void bind();

    uint32_t getId() const { return textureId; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    uint32_t textureId = 0;
    int width = 0;
    int height = 0;
    std::string fileName;
    std::array<uint8_t, 3> mask{};
    SDL_Surface* surface = nullptr;
};

// Named textures; nothing in the game stores into it, shutdown empties it.
std::map<std::string, std::unique_ptr<Texture>>& Vesk_textureTable();
void Vesk_disposeTexture(const std::string& key);

// The font, made by Vesk_loadFont during Vesk_init.
extern std::unique_ptr<Texture> fontTexture;
