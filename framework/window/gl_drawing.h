#pragma once

#include "framework/platform.h"

// The framework's drawing calls in OpenGL 1.x immediate mode, for the
// windowed platform: boxes, lines and the bitmap font's text.
void Vesk_useOpenGl(VeskPlatform& platform);
