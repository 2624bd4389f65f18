// Texts and sliders.
#include "ui_test_util.h"

namespace sf::uitest {
namespace {

// The ten-character text sets the capacity first, so both shorter texts fit the same buffer and
// the data pointer must not move. Each differing text raises the version by one.
TEST(Text, SetTextKeepsCapacityAndCountsChanges) {
    World w;
    GameObject& go = w.createObject("Label");
    auto& t = go.addComponent<Text>();
    EXPECT_FALSE(t.raycastTarget);  // labels never swallow taps unless asked to
    t.setText("1234567890");
    const uint32_t v = t.version();
    const char* buffer = t.text().data();
    t.setText("12");
    t.setText("98765");
    EXPECT_EQ(t.text(), "98765");
    EXPECT_EQ(t.text().data(), buffer);
    EXPECT_EQ(t.version(), v + 2);
    t.setText("98765");
    EXPECT_EQ(t.version(), v + 2);  // same string: nothing for the renderer to redo
}

// Builds a 200 x 20 slider whose fill and handle sit in an area stretched over it, with a recorder
// bound to the change event.
class SliderTest : public testing::Test {
protected:
    void SetUp() override {
        GameObject& canvas = makeCanvas(w);
        GameObject& s = child(w, canvas, "Slider");
        addRect(s, {200, 20});
        GameObject& area = child(w, s, "Fill Area");
        addRect(area, {0, 0}, {}, {0, 0}, {1, 1});
        GameObject& fill = child(w, area, "Fill");
        // Both x anchors start at 0 with no extra width, so the fill's width comes only from the
        // anchorMax.x the slider sets.
        fillRect = &addRect(fill, {0, 0}, {}, {0, 0}, {0, 1});
        GameObject& handle = child(w, area, "Handle");
        handleRect = &addRect(handle, {20, 0}, {}, {0, 0}, {0, 1});
        slider = &s.addComponent<Slider>();
        slider->fillRect = fillRect;
        slider->handleRect = handleRect;
        s.addComponent<UiTestRecorder>();
        // Binds the event by hand: target object, its type, the method and the argument. Each
        // raised change then adds one entry to the recorder's hits, which changes() counts.
        auto& call = slider->onValueChanged.calls.emplace_back();
        call.target.set(s.getComponent<UiTestRecorder>());
        call.targetType = World::findType("UiTestRecorder");
        call.method = call.targetType->method("Hit");
        call.arg = Arg("changed");
        w.frame(kFrame);
    }
    size_t changes() { return slider->getComponent<UiTestRecorder>()->hits.size(); }
    World w;
    Slider* slider = nullptr;
    RectTransform *fillRect = nullptr, *handleRect = nullptr;
};

TEST_F(SliderTest, ValueIsClampedAndRoundedAndFillFollows) {
    struct Case {
        float min, max;
        bool whole;
        float set, value, normalized;
    };
    const Case cases[] = {
        {0, 5, true, 3, 3, 0.6f},
        {0, 5, true, 7, 5, 1},
        {0, 5, true, -2, 0, 0},
        {0, 5, true, 2.6f, 3, 0.6f},
        {0, 1, false, 0.25f, 0.25f, 0.25f},
        {1, 5, false, 3, 3, 0.5f},
        {2, 2, false, 9, 2, 0},  // an empty range reads as the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.min << ".." << c.max << (c.whole ? " whole" : "") << " set " << c.set);
        // The range and rounding mode go in before setValue, which clamps against them. For 0..5
        // whole, 2.6 rounds to 3 and normalizes to 3 / 5 = 0.6; for 1..5, 3 gives (3 - 1) / 4 =
        // 0.5.
        slider->minValue = c.min;
        slider->maxValue = c.max;
        slider->wholeNumbers = c.whole;
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.value);
        EXPECT_FLOAT_EQ(slider->normalizedValue(), c.normalized);
        // No frame runs inside this loop, so the anchors must already be moved by setValue itself.
        EXPECT_FLOAT_EQ(fillRect->anchorMax.x, c.normalized);
        EXPECT_FLOAT_EQ(fillRect->anchorMin.x, 0);
        EXPECT_FLOAT_EQ(handleRect->anchorMin.x, c.normalized);
        EXPECT_FLOAT_EQ(handleRect->anchorMax.x, c.normalized);
    }
    // The fill's width in the 200-unit area is the value's share once laid out.
    slider->minValue = 0;
    slider->maxValue = 4;
    slider->setValue(1);
    w.frame(kFrame);
    // 1 out of 0..4 is a quarter, and a quarter of 200 is 50. Unlike the anchors, the size is read
    // after a frame.
    EXPECT_FLOAT_EQ(fillRect->size().x, 50);
}

TEST_F(SliderTest, ChangeEventsAndRangeChangedAfterTheValue) {
    slider->maxValue = 10;
    // Counts from a baseline, so changes raised earlier do not matter. Setting 4 twice adds just
    // one event.
    const size_t before = changes();
    slider->setValue(4);
    slider->setValue(4);
    EXPECT_EQ(changes(), before + 1);
    // The shop sets the maximum and then the value; a lowered maximum alone re-clamps at layout.
    slider->maxValue = 2;
    w.frame(kFrame);
    // The old value 4 is pulled down to 2, which is now the whole range, so the fill's anchor
    // reaches 1.
    EXPECT_FLOAT_EQ(slider->value(), 2);
    EXPECT_FLOAT_EQ(fillRect->anchorMax.x, 1);
}

TEST_F(SliderTest, InteractableSliderFollowsTheDrag) {
    slider->maxValue = 10;
    tap(w, {270 + 50, 480});  // display-only: no change
    EXPECT_FLOAT_EQ(slider->value(), 0);
    slider->interactable = true;
    // The track spans x 170 to 370, so 320 lies 150 along it: 150 / 200 of 10 is 7.5.
    w.input().press({270 + 50, 480});  // three quarters along the 200-pixel track
    w.frame(kFrame);
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    // Far left of the track the drag still holds, and the value stops at the minimum.
    w.input().move({0, 480});
    w.frame(kFrame);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    w.input().release();
    w.frame(kFrame);
}

}  // namespace
}  // namespace sf::uitest
