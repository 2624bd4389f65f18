// Steady-state UI frames allocate nothing: layout, hit testing, pointer routing, equal-length texts.
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/joystick.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"
#include "ui_test_util.h"

namespace sf::uitest {
namespace {

TEST(UiAllocations, SteadyStateFramesAllocateNothing) {
    World w{sf::test::testContent()};
    w.loadScene("ui/menu.json");
    GameObject* cover = w.find("Cover");
    cover->getComponent<Button>()->onClick.calls.clear();  // the recorder's own strings would count
    Text* label = w.find("Label")->getComponent<Text>();
    GameObject& js = w.createObject("Joystick", &w.find("Panel")->transform());
    auto& bg = js.addComponent<RectTransform>();
    bg.sizeDelta = {100, 100};
    bg.setAnchoredPosition({0, -400});  // around (270, 80)
    js.addComponent<Joystick>().background = bg;
    char buf[32];  // longer than the small-string buffer, so a copy would allocate
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            switch (i % 8) {
                case 0:
                    w.input().press({300, 480});
                    break;  // on Cover, released over it: a click
                case 1:
                    w.input().release();
                    break;
                case 2:
                    w.input().press({270, 80});
                    break;  // joystick drag
                case 3:
                    w.input().move({300, 90});
                    break;
                case 4:
                    w.input().release();
                    break;
                case 5:
                    w.input().press({500, 600});
                    break;  // reaches the game
                case 6:
                    w.input().release();
                    break;
            }
            std::snprintf(buf, sizeof buf, "distance %016d", i);
            label->setText(buf);
            w.frame(kFrame);
        }
    };
    run(64);  // warm-up: capacities settle
    const long before = sf::test::allocations();
    run(256);
    EXPECT_EQ(sf::test::allocations() - before, 0);
}

}  // namespace
}  // namespace sf::uitest
