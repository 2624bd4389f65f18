#pragma once
// Designers' stock of palettes kept as data; nothing in the game reads it.
#include <vector>

#include "platform/engine.h"

namespace sf {

struct ColorsP {
    std::vector<Color> Colors;
    static void describe(Fields<ColorsP>& f) { f.field("Colors", &ColorsP::Colors); }
};

struct ColorPalets {
    std::vector<ColorsP> CP;
    static void describe(Fields<ColorPalets>& f) { f.field("CP", &ColorPalets::CP); }
};

}  // namespace sf
