#pragma once
// Recolours a level by switching a list of shared materials to one of several colour palettes;
// every object drawn with those materials changes with them.
#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace sf {

// Colour i applies to material i.
struct Palette {
    std::vector<Color> Colors;
    static void describe(Fields<Palette>& f);
};

class GameColorPalette final : public Component {
public:
    std::vector<Asset<Material>> Mats;  // shared materials, by content path
    std::vector<Palette> palettes;

    // An index at or past the number of palettes changes nothing; materials beyond the palette's
    // colours turn opaque white.
    void SetPalette(int32_t Index);
    static void describe(TypeInfo<GameColorPalette>& t);
};

}  // namespace sf
