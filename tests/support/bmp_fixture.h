#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes small 24-bit BMP fixtures for the texture and text tests.
struct BmpImage {
    int width;
    int height;
    std::vector<uint8_t> rgb;  // top row first

    BmpImage(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b);
    void save(const std::string& path) const;
};

// Reads a 24-bit uncompressed BMP (bottom-up rows) back into an image.
BmpImage loadBmp24(const std::string& path);
