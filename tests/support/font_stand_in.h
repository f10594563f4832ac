#pragma once

#include <memory>
#include <string>
#include <utility>

#include "framework/window/texture.h"

// Puts a fixture image in the font's place for as long as it lives, and the
// real font back afterwards, also when a test fails half-way.
class FontStandIn {
public:
    FontStandIn(const std::string& file, uint8_t m0, uint8_t m1, uint8_t m2)
        : saved(std::move(fontTexture)) {
        fontTexture = std::make_unique<Texture>(file, m0, m1, m2);
    }
    ~FontStandIn() { fontTexture = std::move(saved); }
    FontStandIn(const FontStandIn&) = delete;
    FontStandIn& operator=(const FontStandIn&) = delete;

private:
    std::unique_ptr<Texture> saved;
};
