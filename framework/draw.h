/*
 * Declares stateless calls that go straight to the installed platform table, with colours as r, g,
 * b, a bytes.
 */
#pragma once

#include <cstdint>
#include <string>

#include "framework/glyph_order.h"

// Immediate-mode drawing, bitmap-font text and the small numeric helpers.

enum BlendMode {
    // These numbers reach the platform's setBlendMode as a plain int, unchecked, so a renumbering
    // must be matched there.
    BLEND_NONE = 0,
    BLEND_ALPHA = 1,
    BLEND_ADD = 2,
    BLEND_MULTIPLY = 3,
    BLEND_INVERT = 4,
    BLEND_SCREEN = 5,
    BLEND_EXCLUSION = 6,
};

void Vesk_setBlendMode(int mode);
void Vesk_drawBox(int x, int y, int w, int h, int lineWidth, float angle, uint8_t r, uint8_t g,
                  uint8_t b, uint8_t a);
// Takes half sizes: centre 100 with halfW 20 spans x 80 to 120.
void Vesk_drawBoxCentered(int cx, int cy, int halfW, int halfH, int lineWidth, float angle,
                          uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void Vesk_drawLine(float x1, float y1, float x2, float y2, int width, uint8_t r, uint8_t g,
                   uint8_t b, uint8_t a);
void Vesk_drawString(const std::string& text, float x, float y, float scale, uint8_t r, uint8_t g,
                     uint8_t b, uint8_t a);
// The format attribute counts parameters from 1: the format is the 8th, its first argument the
// 9th.
void Vesk_drawText(int x, int y, float scale, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                   const char* format, ...) __attribute__((format(printf, 8, 9)));
void Vesk_drawFps(int x, int y);

double Vesk_sinDeg(float degrees);
double Vesk_cosDeg(float degrees);

// The cell index of a byte in GLYPH_ORDER, or -1 when it has no glyph.
int Vesk_glyphIndex(unsigned char c);
