// Browser build only: the framework's drawing calls (Vesk_useOpenGl) on
// WebGL, in place of window/gl_drawing.cpp over emscripten's OpenGL 1.x
// emulation, which spent most of a frame's time. Each box, line and glyph is
// still drawn as its own primitive, with the blend mode and texture it asks
// for, in the order asked; beneath them the vertices of a frame gather in
// one buffer and reach WebGL in as few draws as the changes of primitive,
// blend mode and line width allow. The frame's clear and swap send what has
// gathered first.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "framework/draw.h"
#include "framework/frame.h"
#include "framework/window/gl_drawing.h"
#include "framework/window/texture.h"

namespace {

// Colours as glColor4ub makes them, each byte over 255 as a float; a glyph
// takes the font's texel times its colour, anything else its colour alone.
struct Vertex {
    float x, y;
    float u, v;
    float r, g, b, a;
    float textured;
};

// A frame of the busiest scenes draws a few thousand vertices; more only
// sends the buffer early and starts it again.
constexpr int CAPACITY = 32768;

constexpr double PI = 3.141592653589793;

constexpr const char* VERTEX_SHADER = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
attribute float a_textured;
uniform mat4 u_projection;
varying vec2 v_texCoord;
varying vec4 v_color;
varying float v_textured;
void main() {
    v_texCoord = a_texCoord;
    v_color = a_color;
    v_textured = a_textured;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

constexpr const char* FRAGMENT_SHADER = R"(
precision mediump float;
uniform sampler2D u_font;
varying vec2 v_texCoord;
varying vec4 v_color;
varying float v_textured;
void main() {
    gl_FragColor = v_textured > 0.5 ? v_color * texture2D(u_font, v_texCoord) : v_color;
}
)";

enum Attribute : GLuint { POSITION, TEX_COORD, COLOR, TEXTURED };

Vertex vertices[CAPACITY];
// Vertices gathered this frame, and how many of them WebGL has been sent.
int gathered = 0;
int sent = 0;
GLenum primitive = GL_TRIANGLES;
int lineWidth = 1;
// The blend mode last put into WebGL; -1 before the first.
int blendMode = -1;
GLuint boundTexture = 0;
bool ready = false;
void (*windowClear)() = nullptr;
void (*windowFlip)() = nullptr;

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The program and the buffer, made once, at the first drawing (the table is
// made before the window has its WebGL context). The program, the buffer and
// its layout stay bound for good: nothing else draws.
void prepare() {
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, VERTEX_SHADER));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER));
    glBindAttribLocation(program, POSITION, "a_position");
    glBindAttribLocation(program, TEX_COORD, "a_texCoord");
    glBindAttribLocation(program, COLOR, "a_color");
    glBindAttribLocation(program, TEXTURED, "a_textured");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[512] = "";
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "Vesk: the drawing program does not link: %s\n", log);
    }
    glUseProgram(program);
    // glOrtho(0, width, height, 0, -1, 1), column by column, as the native
    // window sets it: y runs down.
    const double width = Vesk_getScreenWidth();
    const double height = Vesk_getScreenHeight();
    const GLfloat projection[16] = {static_cast<GLfloat>(2 / width),
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<GLfloat>(-2 / height),
                                    0,
                                    0,
                                    0,
                                    0,
                                    -1,
                                    0,
                                    -1,
                                    1,
                                    0,
                                    1};
    glUniformMatrix4fv(glGetUniformLocation(program, "u_projection"), 1, GL_FALSE, projection);

    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, nullptr, GL_STREAM_DRAW);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    glVertexAttribPointer(POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x)));
    glVertexAttribPointer(TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          at(offsetof(Vertex, u)));
    glVertexAttribPointer(COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, r)));
    glVertexAttribPointer(TEXTURED, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          at(offsetof(Vertex, textured)));
    for (GLuint attribute : {POSITION, TEX_COORD, COLOR, TEXTURED}) {
        glEnableVertexAttribArray(attribute);
    }
    ready = true;
}

// Sends the vertices gathered since the last send as one draw.
void send() {
    if (gathered == sent) return;
    glBufferSubData(GL_ARRAY_BUFFER, sent * sizeof(Vertex), (gathered - sent) * sizeof(Vertex),
                    vertices + sent);
    glDrawArrays(primitive, sent, gathered - sent);
    sent = gathered;
}

// Room for count vertices of one primitive kind at one line width, sending
// what came before when either changes or the buffer is full.
Vertex* gather(GLenum kind, int width, int count) {
    if (!ready) prepare();
    if (kind != primitive || (kind == GL_LINES && width != lineWidth)) {
        send();
        primitive = kind;
        if (kind == GL_LINES && width != lineWidth) {
            lineWidth = width;
            glLineWidth(static_cast<float>(width));
        }
    }
    if (gathered + count > CAPACITY) {
        send();
        gathered = sent = 0;
    }
    Vertex* first = vertices + gathered;
    gathered += count;
    return first;
}

float channel(uint8_t value) { return static_cast<float>(value / 255.0); }

void put(Vertex& vertex, float x, float y, float u, float v, const float colour[4], bool textured) {
    vertex = {x, y, u, v, colour[0], colour[1], colour[2], colour[3], textured ? 1.0f : 0.0f};
}

// A quad as the two triangles of the fan over its corners 0 1 2 3.
void putQuad(Vertex* out, const float corners[4][2], const float tex[4][2], const float colour[4],
             bool textured) {
    static constexpr int FAN[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        const int c = FAN[i];
        put(out[i], corners[c][0], corners[c][1], tex[c][0], tex[c][1], colour, textured);
    }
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
    if (mode < BLEND_NONE || mode > BLEND_EXCLUSION || mode == blendMode) return;
    send();
    blendMode = mode;
    if (mode == BLEND_NONE) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(factors[mode][0], factors[mode][1]);
}

// An opaque box over the whole screen, upright and filled, in a blend mode
// that leaves its own colour: every pixel takes the colour, which a clear
// gives at a fraction of the cost of filling it (SwiftShader draws the page's
// pixels on the CPU). What was drawn before is covered, and need not be sent.
bool coversScreen(int x, int y, int w, int h, int width, float angle, uint8_t a) {
    const bool ownColour = blendMode == BLEND_NONE || blendMode == BLEND_ALPHA;
    return width <= 0 && angle == 0.0f && a == 255 && ownColour && x <= 0 && y <= 0 &&
           x + w >= Vesk_getScreenWidth() && y + h >= Vesk_getScreenHeight();
}

void drawBox(int x, int y, int w, int h, int width, float angle, uint8_t r, uint8_t g, uint8_t b,
             uint8_t a) {
    if (w == 0 || h == 0) {
        w = Vesk_getScreenWidth();
        h = Vesk_getScreenHeight();
    }
    if (coversScreen(x, y, w, h, width, angle, a)) {
        sent = gathered;
        glClearColor(channel(r), channel(g), channel(b), 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);  // the window's own, for the frame's clear (window.cpp)
        return;
    }
    const float colour[4] = {channel(r), channel(g), channel(b), channel(a)};
    float corners[4][2] = {{0, 0},
                           {static_cast<float>(w), 0},
                           {static_cast<float>(w), static_cast<float>(h)},
                           {0, static_cast<float>(h)}};
    if (angle != 0.0f) {
        // About the box's centre (halves rounded down, as the native window
        // turns it), counter-clockwise for a positive angle on a screen
        // whose y runs down.
        const double radians = static_cast<double>(angle) * PI / 180;
        const double c = std::cos(radians), s = std::sin(radians);
        const double cx = w / 2, cy = h / 2;
        for (auto& corner : corners) {
            const double dx = corner[0] - cx, dy = corner[1] - cy;
            corner[0] = static_cast<float>(cx + dx * c + dy * s);
            corner[1] = static_cast<float>(cy - dx * s + dy * c);
        }
    }
    for (auto& corner : corners) {
        corner[0] += static_cast<float>(x);
        corner[1] += static_cast<float>(y);
    }
    static constexpr float NO_TEX[4][2] = {};
    if (width > 0) {
        // The outline's four sides, each a line from one corner to the next.
        Vertex* out = gather(GL_LINES, width, 8);
        for (int side = 0; side < 4; ++side) {
            const auto& from = corners[side];
            const auto& to = corners[(side + 1) % 4];
            put(out[2 * side], from[0], from[1], 0, 0, colour, false);
            put(out[2 * side + 1], to[0], to[1], 0, 0, colour, false);
        }
    } else {
        putQuad(gather(GL_TRIANGLES, 0, 6), corners, NO_TEX, colour, false);
    }
}

void drawLine(float x1, float y1, float x2, float y2, int width, uint8_t r, uint8_t g, uint8_t b,
              uint8_t a) {
    if (width < 1) return;
    const float colour[4] = {channel(r), channel(g), channel(b), channel(a)};
    Vertex* out = gather(GL_LINES, width, 2);
    put(out[0], x1, y1, 0, 0, colour, false);
    put(out[1], x2, y2, 0, 0, colour, false);
}

void drawString(const char* characters, unsigned length, float x, float y, float scale, uint8_t r,
                uint8_t g, uint8_t b, uint8_t a) {
    const std::string_view text(characters, length);
    if (!ready) prepare();
    if (fontTexture->getId() != boundTexture) {
        send();
        boundTexture = fontTexture->getId();
        glBindTexture(GL_TEXTURE_2D, boundTexture);
    }
    const float colour[4] = {channel(r), channel(g), channel(b), channel(a)};
    const float size = 8 * scale;
    const float cellU = 8.0f / static_cast<float>(fontTexture->getWidth());
    const float cellV = 8.0f / static_cast<float>(fontTexture->getHeight());
    // Placed as the native window places them (gl_drawing.cpp).
    float penX = x - static_cast<float>(text.size()) * size / 2;
    const float penY = y - size / 2;
    for (unsigned char c : text) {
        if (c >= 128) continue;
        int index = Vesk_glyphIndex(c);
        if (c == ' ' || index < 0) {
            penX += static_cast<float>(static_cast<int>(size));
            continue;
        }
        const float left = static_cast<float>(index % 16) * cellU;
        const float top = static_cast<float>(index / 16) * cellV;
        const float corners[4][2] = {
            {penX, penY}, {penX + size, penY}, {penX + size, penY + size}, {penX, penY + size}};
        const float tex[4][2] = {
            {left, top}, {left + cellU, top}, {left + cellU, top + cellV}, {left, top + cellV}};
        putQuad(gather(GL_TRIANGLES, 0, 6), corners, tex, colour, true);
        penX += size;
    }
}

void clearFrame() {
    send();
    gathered = sent = 0;
    windowClear();
}

void flipFrame() {
    send();
    windowFlip();
}

}  // namespace

void Vesk_useOpenGl(VeskPlatform& platform) {
    windowClear = platform.clear;
    windowFlip = platform.flip;
    platform.clear = clearFrame;
    platform.flip = flipFrame;
    platform.setBlendMode = setBlendMode;
    platform.drawBox = drawBox;
    platform.drawLine = drawLine;
    platform.drawString = drawString;
}
