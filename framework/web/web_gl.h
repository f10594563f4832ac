#pragma once

// Browser build only, included after <GL/gl.h> by the framework's drawing
// code: what emscripten's immediate-mode emulation over WebGL lacks.

// The emulation refuses GL_POLYGON; every polygon the framework draws is a
// convex quad, which a triangle fan over the same vertices fills alike.
#undef GL_POLYGON
#define GL_POLYGON GL_TRIANGLE_FAN
