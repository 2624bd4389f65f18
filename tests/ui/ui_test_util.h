#pragma once
// Shared helpers for the UI tests: a recorder that bound calls reach, taps, and small canvases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace sf::uitest {

constexpr float kFrame = 1.0f / 60.0f;

// Bound calls in test data land here.
class UiTestRecorder : public Component {
public:
    std::vector<std::string> hits;
    void Hit(std::string s) { hits.push_back(std::move(s)); }
    static void describe(TypeInfo<UiTestRecorder>& t) { t.method("Hit", &UiTestRecorder::Hit); }
};

// A press and a release on separate frames; returns whether the press frame saw pointerOverUI.
inline bool tap(World& w, Vec2 p) {
    w.input().press(p);
    w.frame(kFrame);
    bool over = w.input().pointerOverUI();
    w.input().release();
    w.frame(kFrame);
    return over;
}

inline RectTransform& addRect(GameObject& go, Vec2 size, Vec2 anchoredPos = {}, Vec2 anchorMin = {0.5f, 0.5f},
                              Vec2 anchorMax = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}) {
    auto& r = go.addComponent<RectTransform>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.sizeDelta = size;
    r.setAnchoredPosition(anchoredPos);
    return r;
}

// A root canvas with a scaler at the given reference resolution.
inline GameObject& makeCanvas(World& w, Vec2 reference = {540, 960}, float match = 0.5f) {
    GameObject& go = w.createObject("Canvas");
    go.addComponent<RectTransform>();
    auto& sc = go.addComponent<CanvasScaler>();
    sc.referenceResolution = reference;
    sc.matchWidthOrHeight = match;
    go.addComponent<Canvas>();
    return go;
}

inline GameObject& child(World& w, GameObject& parent, const char* name) {
    return w.createObject(name, &parent.transform());
}

inline void expectNear(Vec2 got, Vec2 want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

}  // namespace sf::uitest
