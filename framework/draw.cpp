#include "framework/draw.h"

#include <GL/gl.h>
#ifdef __EMSCRIPTEN__
#include "framework/web/web_gl.h"
#endif

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/frame.h"
#include "framework/texture.h"

namespace {

void drawQuad(GLenum mode, float w, float h) {
    glBegin(mode);
    glVertex2f(0, 0);
    glVertex2f(w, 0);
    glVertex2f(w, h);
    glVertex2f(0, h);
    glEnd();
}

}  // namespace

int Vesk_glyphIndex(unsigned char c) {
    if (c == 0) return -1;
    const char* found = std::strchr(GLYPH_ORDER, c);
    return found ? static_cast<int>(found - GLYPH_ORDER) : -1;
}

void Vesk_setBlendMode(int mode) {
    static const GLenum factors[][2] = {
        {0, 0},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SRC_ALPHA, GL_ONE},
        {GL_ZERO, GL_SRC_COLOR},
        {GL_ONE_MINUS_DST_COLOR, GL_ZERO},
        {GL_ONE_MINUS_DST_COLOR, GL_ONE},
        {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
    };
    if (mode < BLEND_NONE || mode > BLEND_EXCLUSION) return;
    if (mode == BLEND_NONE) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(factors[mode][0], factors[mode][1]);
}

void Vesk_drawBox(int x, int y, int w, int h, int lineWidth, float angle, uint8_t r, uint8_t g,
                  uint8_t b, uint8_t a) {
    glDisable(GL_TEXTURE_2D);
    if (w == 0 || h == 0) {
        w = Vesk_getScreenWidth();
        h = Vesk_getScreenHeight();
    }
    glPushMatrix();
    glColor4ub(r, g, b, a);
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    if (angle != 0.0f) {
        // Turning about (0, 0, -1) makes a positive angle counter-clockwise on
        // a screen whose y runs down.
        glTranslatef(static_cast<float>(w / 2), static_cast<float>(h / 2), 0);
        glRotatef(angle, 0, 0, -1);
        glTranslatef(static_cast<float>(-w / 2), static_cast<float>(-h / 2), 0);
    }
    if (lineWidth > 0) {
        glLineWidth(static_cast<float>(lineWidth));
        drawQuad(GL_LINE_LOOP, static_cast<float>(w), static_cast<float>(h));
    } else {
        drawQuad(GL_POLYGON, static_cast<float>(w), static_cast<float>(h));
    }
    glPopMatrix();
}

void Vesk_drawBoxCentered(int cx, int cy, int halfW, int halfH, int lineWidth, float angle,
                          uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Vesk_drawBox(cx - halfW, cy - halfH, 2 * halfW, 2 * halfH, lineWidth, angle, r, g, b, a);
}

void Vesk_drawLine(float x1, float y1, float x2, float y2, int width, uint8_t r, uint8_t g,
                   uint8_t b, uint8_t a) {
    if (width < 1) return;
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glColor4ub(r, g, b, a);
    glLineWidth(static_cast<float>(width));
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
    glPopMatrix();
}

void Vesk_drawString(const std::string& text, float x, float y, float scale, uint8_t r, uint8_t g,
                     uint8_t b, uint8_t a) {
    fontTexture->bind();
    glColor4ub(r, g, b, a);
    const float size = 8 * scale;
    const float cellU = 8.0f / static_cast<float>(fontTexture->getWidth());
    const float cellV = 8.0f / static_cast<float>(fontTexture->getHeight());
    // Every byte counts at full width for the centring, spaces and skipped
    // bytes included, so such strings sit a little left of centre.
    float penX = x - static_cast<float>(text.size()) * size / 2;
    const float penY = y - size / 2;
    for (unsigned char c : text) {
        if (c >= 128) continue;
        int index = Vesk_glyphIndex(c);
        if (c == ' ' || index < 0) {
            penX += static_cast<float>(static_cast<int>(size));
            continue;
        }
        const float texLeft = static_cast<float>(index % 16) * cellU;
        const float texTop = static_cast<float>(index / 16) * cellV;
        glPushMatrix();
        glTranslatef(penX, penY, 0);
        glBegin(GL_POLYGON);
        glTexCoord2f(texLeft, texTop);
        glVertex2f(0, 0);
        glTexCoord2f(texLeft + cellU, texTop);
        glVertex2f(size, 0);
        glTexCoord2f(texLeft + cellU, texTop + cellV);
        glVertex2f(size, size);
        glTexCoord2f(texLeft, texTop + cellV);
        glVertex2f(0, size);
        glEnd();
        glPopMatrix();
        penX += size;
    }
    glDisable(GL_TEXTURE_2D);
}

void Vesk_drawText(int x, int y, float scale, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                   const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Vesk_drawString(text, static_cast<float>(x), static_cast<float>(y), scale, r, g, b, a);
}

void Vesk_drawFps(int x, int y) {
    Vesk_setBlendMode(BLEND_ALPHA);
    if (x < 0 || y < 0) {
        x = 5;
        y = Vesk_getScreenHeight() - 10;
    }
    Vesk_drawText(x, y, 2.0f, 255, 255, 255, 255, "FPS:%d", Vesk_getFps());
}

double Vesk_sinDeg(float degrees) {
    return static_cast<double>(std::sin(static_cast<long double>(degrees) / 180 * M_PIl));
}

double Vesk_cosDeg(float degrees) {
    return static_cast<double>(std::cos(static_cast<long double>(degrees) / 180 * M_PIl));
}
