/*
 * Copies the chosen palette's colours into the shared materials, pairing them by position. A
 * negative index throws, while one past the end returns before any material is touched.
 */
#include "pooling/GameColorPalette.h"

#include <string>

namespace sf {

void Palette::describe(Fields<Palette>& f) {
    f.field("Colors", &Palette::Colors);
}

void GameColorPalette::describe(TypeInfo<GameColorPalette>& t) {
    t.field("Mats", &GameColorPalette::Mats).field("palettes", &GameColorPalette::palettes);
    t.method("SetPalette", &GameColorPalette::SetPalette);
}
SF_COMPONENT(GameColorPalette);

void GameColorPalette::SetPalette(int32_t Index) {
    if (Index < 0) throw BadData("SetPalette: palette index " + std::to_string(Index) + " is below 0");
    if (static_cast<size_t>(Index) >= palettes.size()) return;
    // With three materials and a palette of two colours, material 2 turns white, so no colour of
    // the previous palette stays behind.
    const Palette& p = palettes[static_cast<size_t>(Index)];
    for (size_t i = 0; i < Mats.size(); ++i)
        Mats[i]->color = i < p.Colors.size() ? p.Colors[i] : Color{1, 1, 1, 1};
}

}  // namespace sf
