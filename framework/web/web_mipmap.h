#pragma once

#include <cstdint>
#include <vector>

// What gluBuild2DMipmaps does to an RGBA image before upload, as plain
// functions: the browser build has GLU's header but not its library, and
// WebGL 1 takes mipmaps of power-of-two sizes only. Being free of GL, they
// are also compiled natively and compared there with GLU itself.

// The power of two GLU rounds a size to: the nearer one, upwards at a tie
// (48 -> 64, 40 -> 32); 0 for sizes below 1.
int Vesk_mipmapSize(int size);

// Rescales tightly packed RGBA rows with GLU's box filter: every output
// pixel averages the input area it covers, weighted by coverage.
std::vector<uint8_t> Vesk_scaleRgba(const uint8_t* pixels, int width, int height, int newWidth,
                                    int newHeight);

// The next mipmap level: each pixel the mean of the 2 x 2 block below it,
// rounded, or of the 2 x 1 block where a side is already 1, truncated.
std::vector<uint8_t> Vesk_halveRgba(const std::vector<uint8_t>& pixels, int width, int height);
