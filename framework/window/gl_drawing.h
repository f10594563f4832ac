#pragma once

#include "framework/platform.h"

// The framework's drawing calls in OpenGL 1.x immediate mode, for the
// windowed platform: boxes, lines and the bitmap font's text. The browser
// build defines it on WebGL instead (framework/web/web_drawing.cpp), where it
// also takes the frame's clear and swap.
void Vesk_useOpenGl(VeskPlatform& platform);
