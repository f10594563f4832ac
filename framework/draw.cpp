/*
 * Passes drawing requests on to whichever platform table is in force, keeping no state between
 * calls. Centred boxes are turned into corner boxes and formatted text into a finished buffer
 * before they reach the table. The frame-rate line builds on the text call, and the degree helpers
 * stand apart from drawing.
 */
#include "framework/draw.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/frame.h"
#include "framework/platform.h"

int Vesk_glyphIndex(unsigned char c) {
    // strchr also matches the terminating NUL, so byte 0 would otherwise give 88, one past the
    // last cell.
    if (c == 0) return -1;
    const char* found = std::strchr(GLYPH_ORDER, c);
    // 'A' follows the ten digits and gives 10; a space is not in the order and gives -1.
    return found ? static_cast<int>(found - GLYPH_ORDER) : -1;
}

void Vesk_setBlendMode(int mode) { Vesk_platform().setBlendMode(mode); }

void Vesk_drawBox(int x, int y, int w, int h, int lineWidth, float angle, uint8_t r, uint8_t g,
                  uint8_t b, uint8_t a) {
    Vesk_platform().drawBox(x, y, w, h, lineWidth, angle, r, g, b, a);
}

void Vesk_drawBoxCentered(int cx, int cy, int halfW, int halfH, int lineWidth, float angle,
                          uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Vesk_drawBox(cx - halfW, cy - halfH, 2 * halfW, 2 * halfH, lineWidth, angle, r, g, b, a);
}

void Vesk_drawLine(float x1, float y1, float x2, float y2, int width, uint8_t r, uint8_t g,
                   uint8_t b, uint8_t a) {
    Vesk_platform().drawLine(x1, y1, x2, y2, width, r, g, b, a);
}

void Vesk_drawString(const std::string& text, float x, float y, float scale, uint8_t r, uint8_t g,
                     uint8_t b, uint8_t a) {
    Vesk_platform().drawString(text.data(), static_cast<unsigned>(text.size()), x, y, scale, r,
                               g, b, a);
}

void Vesk_drawText(int x, int y, float scale, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                   const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 1023 characters plus the NUL.
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Up to the first NUL, as a C string reads.
    Vesk_platform().drawString(text, static_cast<unsigned>(std::strlen(text)),
                               static_cast<float>(x), static_cast<float>(y), scale, r, g, b, a);
}

void Vesk_drawFps(int x, int y) {
    Vesk_setBlendMode(BLEND_ALPHA);
    // One negative coordinate is enough to choose the default place: on a 480-high screen, (5,
    // 470).
    if (x < 0 || y < 0) {
        x = 5;
        y = Vesk_getScreenHeight() - 10;
    }
    Vesk_drawText(x, y, 2.0f, 255, 255, 255, 255, "FPS:%d", Vesk_getFps());
}

double Vesk_sinDeg(float degrees) {
    // Worked in long double and rounded to double once, at the end.
    return static_cast<double>(std::sin(static_cast<long double>(degrees) / 180 * M_PIl));
}

double Vesk_cosDeg(float degrees) {
    return static_cast<double>(std::cos(static_cast<long double>(degrees) / 180 * M_PIl));
}
