/*
 * Computes power-of-two sizes for RGBA images, rescales them with a box filter and halves them for
 * the next mipmap level, all on plain byte buffers. The scaler walks the output pixel by pixel,
 * carrying the low and high edges of the input box along and summing weighted pixels into float
 * totals. An exact halving of both sides skips that walk and goes to the halving function. Neither
 * image function checks its sizes or buffer lengths, so callers must pass positive sizes and four
 * bytes per pixel without row padding. No state is kept between calls.
 */
#include "framework/web/web_mipmap.h"

#include <cmath>

namespace {

constexpr int CHANNELS = 4;

// One input pixel's share of an output pixel.
void accumulate(float totals[CHANNELS], const uint8_t* pixels, int width, int x, int y,
                float weight) {
    // Widening y before the multiplication keeps the offset out of int arithmetic, which a large
    // image could overflow.
    const uint8_t* pixel = pixels + (static_cast<size_t>(y) * width + x) * CHANNELS;
    for (int k = 0; k < CHANNELS; ++k) totals[k] += static_cast<float>(pixel[k]) * weight;
}

// Moves an edge, kept as a whole part and a fraction, on by one output pixel.
void stepEdge(int& whole, float& fraction, int stepWhole, float stepFraction) {
    whole += stepWhole;
    fraction += stepFraction;
    // A fraction of exactly 1 is left alone. Scaling 3 pixels to 4 steps by 0.75, and the last
    // edge ends as whole 2, fraction 1.0 instead of whole 3, so the last box stays within pixel 2.
    if (fraction > 1) {
        fraction -= 1.0f;
        ++whole;
    }
}

}  // namespace

// Shifts the size down while doubling the power, until 1 or 3 is left; 3 means the size is at
// least one and a half times the lower power, so it rounds up. 100 goes 50, 25, 12, 6, 3 with
// power at 32, giving 128.
int Vesk_mipmapSize(int size) {
    if (size < 1) return 0;
    int power = 1;
    while (size > 1) {
        if (size == 3) return power * 4;
        size >>= 1;
        power *= 2;
    }
    return power;
}

std::vector<uint8_t> Vesk_scaleRgba(const uint8_t* pixels, int width, int height, int newWidth,
                                    int newHeight) {
    std::vector<uint8_t> out(static_cast<size_t>(newWidth) * newHeight * CHANNELS);
    // This path rounds where the general one truncates: bytes 1, 2, 2, 2 become 2 here, but 1.75
    // cut to 1 there.
    if (width == newWidth * 2 && height == newHeight * 2) {
        std::vector<uint8_t> in(pixels, pixels + static_cast<size_t>(width) * height * CHANNELS);
        return Vesk_halveRgba(in, width, height);
    }
    // The box edges advance in whole and fractional parts kept apart, in
    // single precision, as GLU steps them, so the weights round alike.
    const float convY = static_cast<float>(height) / static_cast<float>(newHeight);
    const float convX = static_cast<float>(width) / static_cast<float>(newWidth);
    // When enlarging, the whole part is 0 and a box can lie inside a single input pixel.
    const int convYInt = static_cast<int>(std::floor(convY));
    const float convYFloat = convY - static_cast<float>(convYInt);
    const int convXInt = static_cast<int>(std::floor(convX));
    const float convXFloat = convX - static_cast<float>(convXInt);
    const float area = convX * convY;

    int lowYInt = 0;
    float lowYFloat = 0;
    int highYInt = convYInt;
    float highYFloat = convYFloat;
    for (int i = 0; i < newHeight; ++i) {
        if (highYInt >= height) highYInt = height - 1;
        int lowXInt = 0;
        float lowXFloat = 0;
        int highXInt = convXInt;
        float highXFloat = convXFloat;
        for (int j = 0; j < newWidth; ++j) {
            float totals[CHANNELS] = {0, 0, 0, 0};
            // A box whose right edge is the image's edge reads no pixel past it.
            auto pixel = [&](int x, int y, float weight) {
                if (x < width) accumulate(totals, pixels, width, x, y, weight);
            };
            auto row = [&](int y, float yWeight) {
                // Edge pixels count by the part covered, those between in full. Scaling 3 to 4,
                // the second box runs from 0.75 to 1.5 and takes 0.25 of pixel 0 and 0.5 of pixel
                // 1.
                if (highXInt > lowXInt) {
                    pixel(lowXInt, y, yWeight * (1 - lowXFloat));
                    for (int x = lowXInt + 1; x < highXInt; ++x) pixel(x, y, yWeight);
                    pixel(highXInt, y, yWeight * highXFloat);
                } else {
                    pixel(lowXInt, y, yWeight * (highXFloat - lowXFloat));
                }
            };
            // GLU's order of summation: first and last row, then the rows
            // between (the sums are floats, so the order shows in rounding).
            if (highYInt > lowYInt && highXInt > lowXInt) {
                row(lowYInt, 1 - lowYFloat);
                row(highYInt, highYFloat);
                for (int y = lowYInt + 1; y < highYInt; ++y) row(y, 1);
            } else if (highYInt > lowYInt) {
                // A box inside one column adds its rows strictly from top to bottom, unlike the
                // wider case above.
                row(lowYInt, 1 - lowYFloat);
                for (int y = lowYInt + 1; y < highYInt; ++y) row(y, 1);
                row(highYInt, highYFloat);
            } else {
                row(lowYInt, highYFloat - lowYFloat);
            }
            uint8_t* target = out.data() + (static_cast<size_t>(i) * newWidth + j) * CHANNELS;
            for (int k = 0; k < CHANNELS; ++k) {
                target[k] = static_cast<uint8_t>(totals[k] / area);
            }
            // The next box begins where this one ended, so the old high edge must be copied before
            // it is stepped.
            lowXInt = highXInt;
            lowXFloat = highXFloat;
            stepEdge(highXInt, highXFloat, convXInt, convXFloat);
        }
        lowYInt = highYInt;
        lowYFloat = highYFloat;
        stepEdge(highYInt, highYFloat, convYInt, convYFloat);
    }
    return out;
}

std::vector<uint8_t> Vesk_halveRgba(const std::vector<uint8_t>& pixels, int width, int height) {
    // An odd side loses its last column or row: width 5 gives 2, and column 4 is never read.
    const int newWidth = width > 1 ? width / 2 : 1;
    const int newHeight = height > 1 ? height / 2 : 1;
    const int stepX = width > 1 ? 1 : 0;
    const int stepY = height > 1 ? 1 : 0;
    std::vector<uint8_t> out(static_cast<size_t>(newWidth) * newHeight * CHANNELS);
    auto at = [&](int x, int y, int k) {
        return static_cast<int>(pixels[(static_cast<size_t>(y) * width + x) * CHANNELS + k]);
    };
    for (int y = 0; y < newHeight; ++y) {
        for (int x = 0; x < newWidth; ++x) {
            const int x0 = x * 2, y0 = y * 2;
            for (int k = 0; k < CHANNELS; ++k) {
                // GLU rounds the mean of four but truncates the mean of two.
                int value;
                if (stepX && stepY) {
                    // The added 2 is half the divisor: 1, 2, 2, 2 give 9 / 4 = 2, while a pair 1,
                    // 2 below gives 3 / 2 = 1.
                    value = (at(x0, y0, k) + at(x0 + 1, y0, k) + at(x0, y0 + 1, k) +
                             at(x0 + 1, y0 + 1, k) + 2) /
                            4;
                } else {
                    value = (at(x0, y0, k) + at(x0 + stepX, y0 + stepY, k)) / 2;
                }
                out[(static_cast<size_t>(y) * newWidth + x) * CHANNELS + k] =
                    static_cast<uint8_t>(value);
            }
        }
    }
    return out;
}
