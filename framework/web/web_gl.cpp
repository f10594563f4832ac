// Browser build only: GLU's mipmap builder, which emscripten declares in its
// headers but does not implement.
#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "framework/web/web_mipmap.h"

extern "C" GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width,
                                   GLsizei height, GLenum format, GLenum type, const void* data) {
    // The framework uploads RGBA bytes only.
    if (format != GL_RGBA || type != GL_UNSIGNED_BYTE) return GLU_INVALID_ENUM;
    if (width < 1 || height < 1) return GLU_INVALID_VALUE;
    const auto* pixels = static_cast<const uint8_t*>(data);
    // WebGL 1 keeps mipmaps to power-of-two sizes: rescale first, as GLU does.
    int levelWidth = Vesk_mipmapSize(width);
    int levelHeight = Vesk_mipmapSize(height);
    std::vector<uint8_t> level =
        levelWidth == width && levelHeight == height
            ? std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(width) * height * 4)
            : Vesk_scaleRgba(pixels, width, height, levelWidth, levelHeight);
    for (GLint index = 0;; ++index) {
        glTexImage2D(target, index, internalFormat == 4 ? GL_RGBA : internalFormat, levelWidth,
                     levelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        if (levelWidth == 1 && levelHeight == 1) break;
        level = Vesk_halveRgba(level, levelWidth, levelHeight);
        levelWidth = levelWidth > 1 ? levelWidth / 2 : 1;
        levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
    }
    return 0;
}
