#pragma once
// The built-in player: looks at the screen (which controls are shown, what the labels say, where the
// power needle is), and taps controls at their screen rectangles through the world's input, as a person
// would. It never calls game operations itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace sf {

// The named UI control when a person could tap it: active, on screen, the top-most thing under its
// centre; else null.
GameObject* visibleControl(World& w, const char* name);
// The first whole number in the named object's Text, or -1.
int32_t numberInText(World& w, const char* name);

struct AutoplayLevel {
    int32_t index = 0;     // the level counter of the finished level (0 for the first)
    std::string scenario;  // "bench" or "walking"
    std::string level;     // the level template's root name
    int32_t distance = 0;  // metres flown
    int32_t payout = 0;    // the flight's payout
    int32_t bonus = 0;     // the win panel's level bonus
    int32_t gift = 0;      // what a gift offered after the level paid
    int32_t purse = 0;     // the purse after collecting
    int32_t slapLevel = 0, earningLevel = 0;
    int32_t losses = 0;  // tries lost on this level before it was finished
    // Real (unscaled) seconds, as the player lives them: from the level's start to the collect tap,
    // from the start of the try that finished to its slap prompt, from the slap to the payout at rest.
    double levelSeconds = 0, promptSeconds = 0, flightSeconds = 0;
    // Shares of flight frames: the ragdoll's whole body well inside the picture; the distance label
    // wholly in it; the label's rectangle over his; the horizon well inside it (sky in view).
    double flightInView = 0, labelInView = 0, labelOverlap = 0, horizonInView = 0;
    // His screen height over the picture's: mean over the frames 95..105 m out (-1 when the flight
    // stops short of them) and over the whole flight.
    double heightAt100 = -1, heightMean = 0;
    double labelPxMin = 0;  // the label's smallest height over the flight, in pixels of a 960-pixel picture
    double labelPxMax = 0;  // and its largest
    // Share of flight frames where a comment on show meets the label's rectangle or his.
    double commentOverlap = 0;
    double labelGapMax = 0;      // the widest gap between the label's rectangle and his, in picture heights
    int32_t trampolineHits = 0;  // bounces of the finishing flight
    bool newBest = false;        // the flight beat the best distance stored before it
};

// Whether a point the main camera projected (pixels, z the distance in front) lies inside a
// `width` x `height` picture by at least `margin` of each side's length.
bool insidePicture(Vec3 screen, float width, float height, float margin);

// The screen rectangle (pixels, origin at the lower left) that world boxes cover, from their
// corners; `front` is false when there are none or a corner is not in front of the camera.
struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool front = false;
    float height() const { return y1 - y0; }
};
ScreenRect screenRectOf(const Camera& cam, const Bounds* boxes, size_t count);
// Whether a rectangle lies in front and inside the picture by at least `margin` of each side.
bool rectInsidePicture(const ScreenRect& r, float width, float height, float margin);
// Gap between two rectangles along the axis that separates them most; 0 or less when they overlap.
float rectGap(const ScreenRect& a, const ScreenRect& b);
// Pixels from the bottom at which the horizon (far away at the camera's height, straight ahead)
// crosses the picture; below 0 or above the height when it is out of the picture.
float horizonHeight(const Camera& cam);

struct AutoplayPurchase {
    std::string unit;
    int32_t price = 0;
    int32_t newLevel = 0;
    int32_t afterLevels = 0;  // finished levels when it was bought
};

class Autoplay {
public:
    // Stops after `levels` finished levels (a level is finished when its win panel is collected).
    Autoplay(World& w, int levels);
    // Looks at the last drawn state and scripts this frame's input. Call before World::frame.
    void beforeFrame();
    bool finished() const { return static_cast<int>(done_.size()) >= levels_; }
    // Set when a control or field the player looks up by name is not in the game (renamed, removed):
    // one line naming it. The player then stops instead of waiting for it forever.
    const std::string& error() const { return error_; }
    const std::vector<AutoplayLevel>& levels() const { return done_; }
    const std::vector<AutoplayPurchase>& purchases() const { return bought_; }
    int32_t startPurse() const { return startPurse_; }
    // One line per finished level, as printed by the headless run.
    static std::string describe(const AutoplayLevel& l);
    // Design's summary: one entry per finished level, purchases, frames and simulated seconds.
    std::string summaryJson(int64_t frames, double seconds) const;

private:
    enum class Phase { Idle, Flight };
    GameObject* visible(const char* name) const;  // active, on screen and the top-most thing under its centre
    void tap(GameObject& go);
    int32_t numberIn(const char* name) const;  // first integer in a Text, or -1
    void record();
    void endDrag();
    bool checkNames();
    // One step of a look at the screen each; true when it acted (or waits) this frame.
    void takeNotes();
    bool steerFlight();
    bool shop();
    bool winPanel();
    bool gift();
    bool collect();
    bool menu();
    bool slap();
    void measure();  // the level's clocks and the flight's view, from the last frame
    bool commentOver(const ScreenRect& body, const ScreenRect& label) const;

    World& w_;
    int levels_;
    bool verbose_;  // SLAPFLY_AUTOPLAY_VERBOSE: one stderr line per tap, for finding moments to capture
    std::vector<AutoplayLevel> done_;
    std::vector<AutoplayPurchase> bought_;
    AutoplayLevel pending_;
    bool havePending_ = false, recordNext_ = false;
    bool shopDone_ = false, shopOpen_ = false;
    int32_t startPurse_ = -1;
    int32_t cheapest_ = -1;  // cheapest price last seen in the shop; -1 before the first look
    int32_t losses_ = 0;
    int cooldown_ = 0, seen_ = 0;
    int64_t frame_ = 0;
    bool dragging_ = false;
    float dragT_ = 0;
    std::string lastBuy_, error_;
    const Component* checkedLevel_ = nullptr;
    int32_t lastPrice_ = 0, lastPurse_ = 0;
    bool giftTaken_ = false;  // the gift was collected last frame; giftPurse_ is the purse before
    int32_t giftPurse_ = 0;
    // The try in progress: clocks since its level started, the flight's frames and bounces so far.
    const Component* measuredLevel_ = nullptr;
    double levelClock_ = 0, tryClock_ = 0, promptAt_ = -1, flightClock_ = 0;
    int64_t flightFrames_ = 0, inViewFrames_ = 0, labelInViewFrames_ = 0, overlapFrames_ = 0,
            horizonFrames_ = 0, nearFrames_ = 0, commentFrames_ = 0;
    double heightSum_ = 0, nearHeightSum_ = 0, labelPxMin_ = 0, labelPxMax_ = 0, labelGapMax_ = 0;
    std::vector<Renderer*> bodyParts_;  // reused every frame
    std::vector<Bounds> boxes_;
    float bestBefore_ = 0;
    bool flying_ = false, flown_ = false;
};

struct CommandLine;

// The built-in player for one run of the program: inert unless --autoplay was given.
class AutoplayRun {
public:
    explicit AutoplayRun(const CommandLine& c);
    bool active() const { return active_; }
    void start(World& w);  // after the scene has loaded
    void beforeFrame() {
        if (player_) player_->beforeFrame();
    }
    bool done() const { return player_ && (player_->finished() || !player_->error().empty()); }
    Autoplay* player() { return player_.get(); }
    // Writes the summary file when asked for; returns the exit code (1 when it cannot be written, when
    // the player stopped on a missing name, or when a run without --frames ended before the levels
    // asked for were finished).
    int finish(int64_t frames, double seconds);

private:
    bool active_, framesLimited_;
    int levels_;
    std::string summary_;
    std::unique_ptr<Autoplay> player_;
};

}  // namespace sf
