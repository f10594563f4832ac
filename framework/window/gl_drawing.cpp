/*
 * Draws boxes, lines and bitmap-font text in OpenGL immediate mode and sets blending, through
 * functions that a platform table points to. A GL context must be current, and the font texture
 * must be loaded before text is drawn. Blending stays as last set and applies to whatever is drawn
 * afterwards. Boxes and lines switch texturing off for themselves; text switches it on by binding
 * the font and off again at the end.
 */
#include "framework/window/gl_drawing.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "framework/draw.h"
#include "framework/frame.h"
#include "framework/window/texture.h"

namespace {

// The corners run around the edge from the current origin, so the same order serves an outline
// loop and a filled shape; callers move the origin first.
void drawQuad(GLenum mode, float w, float h) {
    glBegin(mode);
    glVertex2f(0, 0);
    glVertex2f(w, 0);
    glVertex2f(w, h);
    glVertex2f(0, h);
    glEnd();
}

void setBlendMode(int mode) {
    static const GLenum factors[][2] = {
        {0, 0},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SRC_ALPHA, GL_ONE},
        {GL_ZERO, GL_SRC_COLOR},
        {GL_ONE_MINUS_DST_COLOR, GL_ZERO},
        {GL_ONE_MINUS_DST_COLOR, GL_ONE},
        {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
    };
    // The mode indexes the table directly, so the rows must follow the order of the BLEND_
    // constants. A mode outside them leaves the blending in force unchanged.
    if (mode < BLEND_NONE || mode > BLEND_EXCLUSION) return;
    if (mode == BLEND_NONE) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(factors[mode][0], factors[mode][1]);
}

void drawBox(int x, int y, int w, int h, int lineWidth, float angle, uint8_t r, uint8_t g,
             uint8_t b, uint8_t a) {
    glDisable(GL_TEXTURE_2D);
    // One zero side is enough to replace both with the screen's size; x and y still shift the box.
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
        // The vertices meet these transforms last first: shifted back by half the size, turned,
        // then moved out again. With w = 5 the halves truncate to 2 and -2, so they cancel
        // exactly.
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

void drawLine(float x1, float y1, float x2, float y2, int width, uint8_t r, uint8_t g, uint8_t b,
              uint8_t a) {
    // Zero width draws nothing here, whereas in drawBox it means a filled box; OpenGL rejects a
    // line width of zero or less.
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

void drawString(const char* characters, unsigned length, float x, float y, float scale, uint8_t r,
                uint8_t g, uint8_t b, uint8_t a) {
    const std::string_view text(characters, length);
    fontTexture->bind();
    glColor4ub(r, g, b, a);
    const float size = 8 * scale;
    // Texture coordinates run from 0 to 1, so on a font image 128 pixels wide a cell spans 0.0625.
    // Glyph 35 then sits in column 3, row 2, with its left edge at 0.1875.
    const float cellU = 8.0f / static_cast<float>(fontTexture->getWidth());
    const float cellV = 8.0f / static_cast<float>(fontTexture->getHeight());
    // Every byte counts at full width for the centring, spaces and skipped
    // bytes included, so such strings sit a little left of centre.
    float penX = x - static_cast<float>(text.size()) * size / 2;
    const float penY = y - size / 2;
    // Reading bytes as unsigned keeps those from 128 up from turning negative where char is
    // signed, which would slip past the test below.
    for (unsigned char c : text) {
        if (c >= 128) continue;
        int index = Vesk_glyphIndex(c);
        if (c == ' ' || index < 0) {
            // Blanks advance by whole units, glyphs by the exact size: at scale 1.2 a space moves
            // the pen 9, a letter 9.6.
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

}  // namespace

void Vesk_useOpenGl(VeskPlatform& platform) {
    platform.setBlendMode = setBlendMode;
    platform.drawBox = drawBox;
    platform.drawLine = drawLine;
    platform.drawString = drawString;
}
