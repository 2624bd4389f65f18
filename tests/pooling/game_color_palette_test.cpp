// Colour palettes: shared materials recoloured, short and long palettes, indexes out of range.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "pooling/GameColorPalette.h"
#include "support/test_content.h"

namespace sf {
namespace {

struct GameColorPaletteTest : ::testing::Test {
    World w{sf::test::testContent()};
    GameColorPalette* palette = nullptr;
    void SetUp() override {
        w.log().capture(true);
        w.loadScene("behaviours/palette.json");
        palette = w.find("Palettes")->getComponent<GameColorPalette>();
    }
    // Reads the material that the renderer shares, so objects using one material report one
    // colour. The object and its renderer must exist, as neither pointer is checked.
    Color colorOf(const char* object) {
        return w.find(object)->getComponent<MeshRenderer>()->sharedMaterial()->color;
    }
};

constexpr Color kGrey{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};
constexpr Color kWhite{1, 1, 1, 1};

TEST_F(GameColorPaletteTest, SetPaletteRecoloursEverySharedUserInTurn) {
    // The steps run in order on one palette object and carry over: the index 3 row expects the
    // greys that index 2 left, so reordering the rows would break it.
    struct Step {
        const char* what;
        int32_t index;
        Color a, b, c;
    } steps[] = {
        {"full palette", 0, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"shorter than the materials: the rest turn white", 1, {1, 1, 0, 0.5f}, kWhite, kWhite},
        {"longer than the materials: extra colours unused",
         2,
         {0, 0, 0, 1},
         {32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1},
         {64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1}},
        {"index equal to the number of palettes: nothing changes",
         3,
         {0, 0, 0, 1},
         {32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1},
         {64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1}},
    };
    // Grey is the colour before any palette is applied, so the first step has to make a real
    // change.
    EXPECT_TRUE(colorOf("A1") == kGrey);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        palette->SetPalette(s.index);
        EXPECT_TRUE(colorOf("A1") == s.a);
        EXPECT_TRUE(colorOf("A2") == s.a);  // same material, same colour
        EXPECT_TRUE(colorOf("B") == s.b);
        EXPECT_TRUE(colorOf("C") == s.c);
    }
    // Recolouring writes into the material itself: the renderer still holds the very object in
    // Mats[0], not a copy.
    EXPECT_EQ(w.find("A1")->getComponent<MeshRenderer>()->sharedMaterial(), palette->Mats[0].get());
}

TEST_F(GameColorPaletteTest, ByNameAndBadIndexes) {
    w.find("Palettes")->sendMessage("SetPalette", Arg(int32_t{0}));
    EXPECT_TRUE(colorOf("B") == (Color{0, 1, 0, 1}));
    // A negative index throws and leaves B green, whereas 1000, like an index equal to the number
    // of palettes, is ignored without a throw.
    EXPECT_THROW(palette->SetPalette(-1), BadData);
    EXPECT_TRUE(colorOf("B") == (Color{0, 1, 0, 1}));
    palette->SetPalette(1000);
    EXPECT_TRUE(colorOf("B") == (Color{0, 1, 0, 1}));
    // A material slot left empty throws, which the engine logs as one line.
    palette->Mats.emplace_back();
    EXPECT_THROW(palette->SetPalette(0), MissingReference);
}

}  // namespace
}  // namespace sf
