/*
 * Plays the game unattended: once per frame it looks at the last drawn state, measures the flight,
 * and sends at most one step's press, move or release to the world's input. Input takes effect in
 * the frame that follows, so steps leave flags such as recordNext_, giftTaken_ and lastBuy_, which
 * takeNotes settles on the next look. A level's result builds up in pending_: collect fills it,
 * gift and winPanel add to it, and record copies it to done_. The steps share seen_, a count of
 * looks spent waiting, and cooldown_, the pause after a tap. AutoplayRun owns the player and turns
 * its outcome into an exit code and a JSON summary.
 */
#include "autoplay.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <utility>

#include "command_line.h"
#include "encounter/LevelScript.h"
#include "encounter/RagDollScript.h"
#include "flow/GameManager.h"
#include "platform/settings.h"
#include "platform/text3d.h"
#include "platform/ui.h"

namespace sf {

namespace {

// How far inside each edge the body must be to count as in the picture (a share of the side).
constexpr float kInViewMargin = 0.05f;
// DejaVu Sans Bold's figures stand 1493 of the 2384 font units of a line (ascent to descent).
constexpr float kFigureShare = 1493.0f / 2384.0f;

// With no published instance the result is a default FieldValue, so callers that must tell
// "absent" from a real zero test `found`, as takeNotes does for the purse.
FieldValue read(const char* type, const char* field) {
    Component* c = publishedInstance(type);
    return c ? readField(*c, field) : FieldValue{};
}

// Everything the player finds by name. The main scene holds the menus and panels; each level brings
// its own slap and collect controls.
constexpr std::pair<const char*, const char*> kFields[] = {
    {"GameManager", "isPlaying"},      {"GameManager", "Money"},    {"GameManager", "LevelMoney"},
    {"LevelScript", "Slapped"},        {"LevelScript", "scenario"}, {"LevelScript", "CurrentDist"},
    {"LevelScript", "CollectedMoney"}, {"LevelScript", "Power"}};
constexpr const char* kSceneControls[] = {"PlayButton",     "ShopButton",   "CloseButton",  "ClaimButton",
                                          "ContinueButton", "ResumeButton", "RetryButton",  "PurseAmount",
                                          "SlapPrice",      "SlapBuy",      "EarningPrice", "EarningBuy"};
// Kept apart from the scene's controls because they can only be looked for once a LevelScript is
// published; checkNames does so for each new one.
constexpr const char* kLevelControls[] = {"SlapButton", "CollectTap"};

// Tests the name alone, not whether the object is active or on screen, so a control in a closed
// panel still counts as present.
bool hasObject(const World& w, const char* name) {
    for (const auto& o : w.objects())
        if (o->name == name) return true;
    return false;
}

std::string levelName() {
    Component* c = publishedInstance("LevelScript");
    return c ? c->gameObject().name : std::string();
}

}  // namespace

// The margin is a share of each side: at width 1000 and margin 0.05, x may run from 50 to 950,
// both ends included. A point with z of 0 or less fails wherever its x and y fall.
bool insidePicture(Vec3 screen, float width, float height, float margin) {
    const float mx = width * margin, my = height * margin;
    return screen.z > 0 && screen.x >= mx && screen.x <= width - mx && screen.y >= my &&
           screen.y <= height - my;
}

ScreenRect screenRectOf(const Camera& cam, const Bounds* boxes, size_t count) {
    ScreenRect r;
    if (count == 0) return r;
    // The rectangle starts inside out, so the first projected corner sets all four edges. The
    // early return above keeps these extreme values from reaching a caller when there are no
    // boxes.
    r.x0 = r.y0 = std::numeric_limits<float>::max();
    r.x1 = r.y1 = std::numeric_limits<float>::lowest();
    r.front = true;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 8; ++k) {
            const Vec3 lo = boxes[i].min(), hi = boxes[i].max();
            // The three bits of k choose low or high on each axis, which walks the eight corners:
            // k = 5 (binary 101) gives hi.x, lo.y, hi.z.
            const Vec3 s =
                cam.worldToScreenPoint(Vec3{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
            // One corner behind the camera clears `front` for good. The edges still take in that
            // corner's projection, so callers must test `front` before relying on them.
            r.front = r.front && s.z > 0;
            r.x0 = std::fmin(r.x0, s.x), r.x1 = std::fmax(r.x1, s.x);
            r.y0 = std::fmin(r.y0, s.y), r.y1 = std::fmax(r.y1, s.y);
        }
    return r;
}

// The rectangle is axis-aligned, so two opposite corners decide for all of it. The depth of 1 only
// satisfies insidePicture's z test; the real depth test is r.front.
bool rectInsidePicture(const ScreenRect& r, float width, float height, float margin) {
    return r.front && insidePicture({r.x0, r.y0, 1}, width, height, margin) &&
           insidePicture({r.x1, r.y1, 1}, width, height, margin);
}

// On each axis the larger difference is the distance between facing edges, negative when the spans
// overlap. With x spans 0..10 and 15..20 and equal y spans 0..10, x gives 5 and y gives -10, so
// the gap is 5. The result is below 0 only when both axes overlap.
float rectGap(const ScreenRect& a, const ScreenRect& b) {
    return std::fmax(std::fmax(a.x0 - b.x1, b.x0 - a.x1), std::fmax(a.y0 - b.y1, b.y0 - a.y1));
}

float horizonHeight(const Camera& cam) {
    // Only the heading matters for the horizon, so the forward vector is flattened to the ground
    // plane; its flat length is also the divisor below, hence the guard for a near-vertical view.
    const Vec3 f = cam.transform().forward();
    const float flat = std::sqrt(f.x * f.x + f.z * f.z);
    // Looking straight up or down there is no horizon ahead.
    if (flat < 1e-4f) return f.y > 0 ? -1.0f : std::numeric_limits<float>::max();
    // A point 100000 units ahead at the camera's own height stands in for infinity: at that range
    // its projected height is practically the horizon's.
    const Vec3 far = cam.transform().position() + Vec3{f.x / flat, 0, f.z / flat} * 1e5f;
    return cam.worldToScreenPoint(far).y;
}

Autoplay::Autoplay(World& w, int levels)
    : w_(w), levels_(levels), verbose_(std::getenv("SLAPFLY_AUTOPLAY_VERBOSE") != nullptr) {}

GameObject* Autoplay::visible(const char* name) const {
    return visibleControl(w_, name);
}

// The checks run from existence, through size and position, to what lies on top. The hit test may
// return a child of the control, such as a label on a button, so the walk up through the parents
// accepts any hit inside the control's own subtree.
GameObject* visibleControl(World& w, const char* name) {
    GameObject* go = w.find(name);
    if (!go) return nullptr;
    RectTransform* rt = RectTransform::of(*go);
    if (!rt) return nullptr;
    Vec2 lo, size;
    rt->screenRect(lo, size);
    // A rectangle under 4 pixels on either side counts as not shown.
    if (size.x < 4 || size.y < 4) return nullptr;
    const Vec2 c{lo.x + size.x * 0.5f, lo.y + size.y * 0.5f};
    if (c.x < 0 || c.y < 0 || c.x > static_cast<float>(w.screenWidth()) ||
        c.y > static_cast<float>(w.screenHeight()))
        return nullptr;
    // Covered by a panel or a backdrop: a person could not tap it.
    for (GameObject* hit = UISystem::of(w).hitTest(c); hit;
         hit = hit->transform().parent() ? &hit->transform().parent()->gameObject() : nullptr)
        if (hit == go) return go;
    return nullptr;
}

// The object must have a RectTransform, which is dereferenced unchecked; callers pass objects that
// visible() has just returned, and those have one. It aims at the centre, the same point
// visibleControl hit-tested.
void Autoplay::tap(GameObject& go) {
    if (verbose_)
        std::fprintf(stderr, "autoplay: frame %lld taps %s\n", static_cast<long long>(frame_),
                     go.name.c_str());
    Vec2 lo, size;
    RectTransform::of(go)->screenRect(lo, size);
    // A quick tap: down and up between two frames clicks in the coming frame.
    w_.input().press({lo.x + size.x * 0.5f, lo.y + size.y * 0.5f});
    w_.input().release();
    // beforeFrame skips looking for controls for the next 10 frames, so the interface can react
    // before the same control is considered again.
    cooldown_ = 10;
}

int32_t Autoplay::numberIn(const char* name) const {
    return numberInText(w_, name);
}

// Reads the first run of digits and skips commas inside it: "1,250$" goes 1, 12, 125, 1250 and
// stops at "$". A missing object, a missing Text and a text without digits all give -1, so callers
// treat only values above 0 as prices.
int32_t numberInText(World& w, const char* name) {
    GameObject* go = w.find(name);
    Text* t = go ? go->getComponent<Text>() : nullptr;
    if (!t) return -1;
    const std::string& s = t->text();
    int32_t v = -1;
    bool neg = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // A minus counts only directly before a digit and before any digit was read, so a dash
        // used as punctuation does not negate the number.
        if (s[i] == '-' && v < 0 && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))
            neg = true;
        else if (std::isdigit(static_cast<unsigned char>(s[i])))
            v = (v < 0 ? 0 : v * 10) + (s[i] - '0');
        else if (v >= 0 && s[i] != ',')
            break;
    }
    return v >= 0 && neg ? -v : v;
}

// Does nothing when no drag is on, so beforeFrame can call it on every frame without a flight. The
// finger must be lifted before a tap, which makes a press of its own.
void Autoplay::endDrag() {
    if (!dragging_) return;
    w_.input().release();
    dragging_ = false;
}

// Runs one look after the win panel was tapped, so the purse and upgrade levels are those after
// collecting. Clearing shopDone_ lets menu consider the shop again before the next level.
void Autoplay::record() {
    AutoplayLevel l = pending_;
    l.purse = read("GameManager", "Money").i;
    l.slapLevel = w_.settings().getInt("Slap");
    l.earningLevel = w_.settings().getInt("Earning");
    l.losses = losses_;
    losses_ = 0;
    done_.push_back(l);
    std::printf("%s\n", describe(l).c_str());
    std::fflush(stdout);
    havePending_ = false;
    shopDone_ = false;
}

// Names are checked on the first frame and whenever a new level is up, not on every look.
bool Autoplay::checkNames() {
    // Fields are looked up on the type descriptions, which need no live instance, so level fields
    // can be checked before any level exists.
    if (frame_ == 1) {
        for (auto [type, field] : kFields) {
            const TypeDesc* t = World::findType(type);
            if (!t || !t->field(field)) {
                error_ = std::string("autoplay: the game has no field ") + type + "." + field;
                return false;
            }
        }
        for (const char* name : kSceneControls)
            if (!hasObject(w_, name)) {
                error_ = std::string("autoplay: the scene has no control named \"") + name + "\"";
                return false;
            }
    }
    const Component* level = publishedInstance("LevelScript");
    if (level && level != checkedLevel_) {
        // Remembered before the scan, so each level instance is searched once and later frames
        // cost one pointer comparison.
        checkedLevel_ = level;
        for (const char* name : kLevelControls)
            if (!hasObject(w_, name)) {
                error_ =
                    "autoplay: level " + level->gameObject().name + " has no control named \"" + name + "\"";
                return false;
            }
    }
    return true;
}

// What the last frame changed: the purse at the start, a finished level, a purchase that went through.
void Autoplay::takeNotes() {
    // The purse is loaded on the controller's first frame.
    if (startPurse_ < 0 && frame_ > 1 && read("GameManager", "isPlaying").found)
        startPurse_ = read("GameManager", "Money").i;
    if (recordNext_) {
        recordNext_ = false;
        record();
    }
    // The gift is worth the difference between the purse now and the one noted before the tap. It
    // is added, not assigned, so several gifts over one level sum up; collect starts the sum at
    // zero.
    if (giftTaken_) {
        giftTaken_ = false;
        pending_.gift += read("GameManager", "Money").i - giftPurse_;
    }
    if (!lastBuy_.empty()) {
        const int32_t purse = read("GameManager", "Money").i;
        // A purchase counts only when the purse fell by exactly the price: 500 with a price of 120
        // must now read 380. Otherwise the attempt is dropped without a record, and the shop step
        // may try again.
        if (purse == lastPurse_ - lastPrice_)
            bought_.push_back(
                {lastBuy_, lastPrice_, w_.settings().getInt(lastBuy_), static_cast<int32_t>(done_.size())});
        lastBuy_.clear();
    }
}

// During the flight: a finger dragged sideways across the middle of the screen.
bool Autoplay::steerFlight() {
    const bool slapped = read("LevelScript", "Slapped").b;
    // Any of these controls on show means the flight is over or covered. Returning false makes
    // beforeFrame lift the finger, so the tap steps can take over.
    if (!slapped || visible("CollectTap") || visible("ClaimButton") || visible("GiftCollect")) return false;
    const Vec2 mid{w_.screenWidth() * 0.5f, w_.screenHeight() * 0.45f};
    // Advances by a fixed 60th of a second per frame, not by measured time. With the factor 2 in
    // the sine, a full sweep takes about 3.14 s, or 188 frames, and reaches 15% of the width to
    // either side: 350 to 650 on a 1000-pixel screen.
    dragT_ += 1.0f / 60.0f;
    const Vec2 p{mid.x + std::sin(dragT_ * 2.0f) * w_.screenWidth() * 0.15f, mid.y};
    if (!dragging_) {
        w_.input().press(p);
        dragging_ = true;
    } else {
        w_.input().move(p);
    }
    return true;
}

// The shop: buy the cheapest level the purse can pay, then close.
bool Autoplay::shop() {
    // Buys at most one upgrade per pass. seen_ is not reset after a purchase, so the next pass
    // follows the tap's cooldown without another opening wait; only closing resets it.
    GameObject* close = visible("CloseButton");
    if (!close) return false;
    if (seen_++ < 20) return true;  // let the panel pop in
    const int32_t purse = numberIn("PurseAmount");
    const char* best = nullptr;
    int32_t bestPrice = 0;
    // Recomputed on each pass. If no price can be read it stays at INT32_MAX, which menu takes as
    // unaffordable, so the shop is not opened again and again.
    cheapest_ = INT32_MAX;
    for (const char* unit : {"Slap", "Earning"}) {
        const std::string price = std::string(unit) + "Price", buy = std::string(unit) + "Buy";
        const int32_t p = numberIn(price.c_str());
        if (p > 0 && p < cheapest_) cheapest_ = p;
        // With a purse of 300, Slap at 200 and Earning at 150, Earning wins; at equal prices the
        // strict comparison keeps Slap, which is tried first.
        if (p > 0 && p <= purse && visible(buy.c_str()) && (!best || p < bestPrice))
            best = unit, bestPrice = p;
    }
    if (best) {
        lastBuy_ = best;
        lastPrice_ = bestPrice;
        // Taken from the game's field rather than the label, because takeNotes compares it with
        // that same field.
        lastPurse_ = read("GameManager", "Money").i;
        // The button was visible in the loop above and no frame has run since, so the lookup finds
        // it again.
        tap(*visible((std::string(best) + "Buy").c_str()));
        return true;
    }
    seen_ = 0;
    shopDone_ = true;
    tap(*close);
    return true;
}

// The win panel: read the bonus as it counts up, then collect.
bool Autoplay::winPanel() {
    GameObject* claim = visible("ClaimButton");
    if (!claim) claim = visible("ContinueButton");
    if (!claim) return false;
    // Returning true while waiting claims the frame, so no later step acts and beforeFrame does
    // not reset seen_. From zero, 45 looks pass before the panel is collected.
    if (seen_++ < 45) return true;
    seen_ = 0;
    pending_.bonus = read("GameManager", "LevelMoney").i;
    // Only a flight that collect has captured is recorded; a win panel without one is tapped but
    // adds no level.
    recordNext_ = havePending_;
    tap(*claim);
    return true;
}

// A gift over the finished level: let it open, then take it.
bool Autoplay::gift() {
    GameObject* take = visible("GiftCollect");
    if (!take) return false;
    if (seen_++ < 30) return true;
    seen_ = 0;
    giftPurse_ = read("GameManager", "Money").i;
    giftTaken_ = true;
    tap(*take);
    return true;
}

// At rest: the level shows its payout and the collect control.
bool Autoplay::collect() {
    // Takes its snapshot before the tap, while the level and its counters are still there to read.
    GameObject* collect = visible("CollectTap");
    if (!collect) return false;
    if (seen_++ < 30) return true;
    seen_ = 0;
    pending_ = {};
    pending_.index = w_.settings().getInt("Level");
    pending_.scenario = read("LevelScript", "scenario").i == 0 ? "bench" : "walking";
    pending_.level = levelName();
    pending_.distance = read("LevelScript", "CurrentDist").i;
    pending_.payout = read("LevelScript", "CollectedMoney").i;
    pending_.levelSeconds = levelClock_;
    pending_.promptSeconds = promptAt_ < 0 ? 0 : promptAt_;
    pending_.flightSeconds = flightClock_;
    // Without flight frames the shares are 0 instead of a division by zero.
    const auto share = [this](int64_t n) {
        return flightFrames_ ? static_cast<double>(n) / flightFrames_ : 0;
    };
    pending_.flightInView = share(inViewFrames_);
    pending_.labelInView = share(labelInViewFrames_);
    pending_.labelOverlap = share(overlapFrames_);
    pending_.horizonInView = share(horizonFrames_);
    pending_.heightMean = flightFrames_ ? heightSum_ / flightFrames_ : 0;
    // -1 marks a flight with no frame in the 95..105 band; summaryJson writes it as null so that
    // it is not mistaken for a height.
    pending_.heightAt100 = nearFrames_ ? nearHeightSum_ / nearFrames_ : -1;
    pending_.labelPxMin = labelPxMin_ == std::numeric_limits<double>::max() ? 0 : labelPxMin_;
    pending_.labelPxMax = labelPxMax_;
    pending_.commentOverlap = share(commentFrames_);
    pending_.labelGapMax = labelGapMax_;
    if (LevelScript* l = LevelScript::init.get())
        if (l->CheaterRB)
            if (auto* rag = l->CheaterRB->gameObject().getComponent<RagDollScript>())
                pending_.trampolineHits = rag->Bounces;
    // Compares whole metres with the stored fraction: 120 beats 119.6 but not 120.4. The best is
    // the one from before the flight, since the stored value may already include this result.
    pending_.newBest = static_cast<float>(pending_.distance) > bestBefore_ && flown_;
    // Until record clears it, this keeps menu out of the shop, lets winPanel record, and tells
    // measure that the next level's clock starts from zero.
    havePending_ = true;
    tap(*collect);
    return true;
}

// Between levels: spend the purse in the shop first, then play.
bool Autoplay::menu() {
    if (!shopDone_ && !havePending_) {
        if (GameObject* shop = visible("ShopButton")) {
            // Prices are only on the shop's cards: open it when they are unknown or look affordable.
            if (cheapest_ < 0 || cheapest_ <= numberIn("PurseAmount")) {
                seen_ = 0;
                tap(*shop);
                return true;
            }
            shopDone_ = true;
        }
    }
    GameObject* play = visible("PlayButton");
    if (play) tap(*play);
    return play != nullptr;
}

// The slap prompt: read it, then tap as the needle reaches full power.
bool Autoplay::slap() {
    GameObject* slap = visible("SlapButton");
    if (!slap) return false;
    if (seen_++ < 30) return true;
    // The power read is that of the last frame and the tap lands in the coming one, so the
    // threshold sits a little below 1. Until then the step keeps the frame to itself.
    if (read("LevelScript", "Power").f >= 0.97f) {
        seen_ = 0;
        dragT_ = 0;
        tap(*slap);
    }
    return true;
}

// Whether a comment on show meets either rectangle (one not in front counts for nothing). A comment
// is measured by its line of text, centred in its slot, not by the slot's wider box.
bool Autoplay::commentOver(const ScreenRect& body, const ScreenRect& label) const {
    const GameManager* gm = GameManager::inst.get();
    if (!gm) return false;
    for (const Ref<Text>* c : {&gm->UI.Comment, &gm->UI.Comment1, &gm->UI.Comment2, &gm->UI.Comment3}) {
        if (!*c || !(*c)->gameObject().activeInHierarchy()) continue;
        const RectTransform* rt = RectTransform::of((*c)->gameObject());
        if (!rt) continue;
        Vec2 lo, size, localLo, localSize;
        rt->screenRect(lo, size);
        rt->localRect(localLo, localSize);
        if (localSize.y <= 0) continue;
        // Scales the font size from layout units to pixels: size 40 in a slot 100 units high that
        // covers 50 pixels gives a line of 20 pixels. The check above keeps the divisor positive.
        const float line = static_cast<float>((*c)->fontSize) * size.y / localSize.y;
        // The measured width is multiplied by the line size to get pixels, and capped at the
        // slot's width.
        const float width = std::fmin(size.x, measureTextWidth((*c)->text(), (*c)->bold) * line);
        const Vec2 mid{lo.x + size.x * 0.5f, lo.y + size.y * 0.5f};
        const ScreenRect text{mid.x - width * 0.5f, mid.y - line * 0.5f, mid.x + width * 0.5f,
                              mid.y + line * 0.5f, true};
        if ((body.front && rectGap(text, body) < 0) || (label.front && rectGap(text, label) < 0)) return true;
    }
    return false;
}

// Must run before takeNotes: a new level can appear on the very look that records the old one, and
// havePending_ has to be still set then for the level clock to restart.
void Autoplay::measure() {
    LevelScript* l = LevelScript::init.get();
    if (!l) return;
    const double dt = w_.time().unscaledDeltaTime();
    if (l != measuredLevel_) {
        // A new level (or a retry of the same one) starts its try now; the level's clock carries on
        // across retries and starts over once a level was collected.
        if (!measuredLevel_ || havePending_ || losses_ == 0) levelClock_ = 0;
        measuredLevel_ = l;
        tryClock_ = 0;
        promptAt_ = -1;
        flightClock_ = 0;
        flightFrames_ = inViewFrames_ = labelInViewFrames_ = overlapFrames_ = horizonFrames_ = nearFrames_ =
            commentFrames_ = 0;
        heightSum_ = nearHeightSum_ = labelGapMax_ = labelPxMax_ = 0;
        labelPxMin_ = std::numeric_limits<double>::max();
        flying_ = flown_ = false;
        bestBefore_ = w_.settings().getFloat("bestS");
        // The look that first sees a level only resets; time and frames count from the next one.
        return;
    }
    // A level waits under the main menu (and the shop over it) for PLAY; its clocks start there.
    if (GameObject* menu = w_.find("MainMenu"); menu && menu->activeInHierarchy()) return;
    levelClock_ += dt;
    tryClock_ += dt;
    if (promptAt_ < 0 && visible("SlapButton")) promptAt_ = tryClock_;
    // A flight frame needs the slap made, the ragdoll active with its body, and the collect
    // control not yet up.
    const bool flying = l->Slapped && l->CheaterGuyRagDoll && l->CheaterGuyRagDoll->activeSelf() &&
                        l->CheaterRB && !(l->CollectButton && l->CollectButton->activeSelf());
    // Read again on the frame the flight begins, so the comparison in collect uses the latest
    // value stored before this flight.
    if (flying && !flying_) bestBefore_ = w_.settings().getFloat("bestS");
    flying_ = flying;
    if (!flying) return;
    flown_ = true;
    flightClock_ += dt;
    // Counted before the camera and `front` checks, so frames where he cannot be measured still
    // weigh in the shares and lower them.
    ++flightFrames_;
    Camera* cam = w_.mainCamera();
    if (!cam) return;
    const float W = static_cast<float>(w_.screenWidth()), H = static_cast<float>(w_.screenHeight());
    bodyParts_.clear();
    boxes_.clear();
    l->CheaterGuyRagDoll->getComponentsInChildren<Renderer>(bodyParts_);
    for (Renderer* r : bodyParts_) boxes_.push_back(r->bounds());
    const ScreenRect body = screenRectOf(*cam, boxes_.data(), boxes_.size());
    // The bool adds 1 or 0, which makes the counter the numerator of a share of flightFrames_.
    inViewFrames_ += rectInsidePicture(body, W, H, kInViewMargin);
    const float height = body.front ? body.height() / H : 0;
    heightSum_ += height;
    const float z = l->CheaterRB->position().z;
    if (z >= 95 && z <= 105) ++nearFrames_, nearHeightSum_ += height;
    const float h = horizonHeight(*cam);
    horizonFrames_ += h >= H * kInViewMargin && h <= H * (1 - kInViewMargin);
    const bool label = l->DistanceText && l->DistanceText->gameObject().activeInHierarchy();
    ScreenRect text;
    if (label) {
        const Bounds box = l->DistanceText->bounds();
        text = screenRectOf(*cam, &box, 1);
    }
    // Comes before the return for a hidden label, since a comment can still cover the body; the
    // default rectangle has `front` false and is ignored.
    commentFrames_ += commentOver(body, text);
    if (!label) return;
    labelInViewFrames_ += rectInsidePicture(text, W, H, 0);
    if (!text.front) return;
    // Reduces the line box to the figures' height and rescales to a 960-pixel picture: a 96-pixel
    // box on a 1920-pixel screen gives 96 * 0.626 / 1920 * 960, about 30.
    const double px = text.height() * kFigureShare / H * 960;
    labelPxMin_ = std::fmin(labelPxMin_, px);
    labelPxMax_ = std::fmax(labelPxMax_, px);
    if (!body.front) return;
    const float gap = rectGap(text, body);
    overlapFrames_ += gap < 0;
    // The maximum starts at 0, so overlaps, whose gap is negative, never change it.
    labelGapMax_ = std::fmax(labelGapMax_, gap / H);
}

// Layout must precede the measurements and hit tests, which read screen rectangles. Notes are
// settled before finished() is asked, so the last level counts on this look. Once error_ is set
// nothing here runs again.
void Autoplay::beforeFrame() {
    ++frame_;
    if (!error_.empty() || !checkNames()) return;
    UISystem::of(w_).layout();
    measure();
    takeNotes();
    if (finished()) return endDrag();
    if (steerFlight()) return;
    endDrag();
    if (cooldown_ > 0) {
        --cooldown_;
        return;
    }
    if (GameObject* b = visible("ResumeButton")) return tap(*b);
    if (GameObject* b = visible("RetryButton")) {
        ++losses_;
        // The shop may be visited again before the retry; losses_ above 0 makes measure carry the
        // level clock over.
        shopDone_ = false;
        return tap(*b);
    }
    // The first step to return true ends the look, so the order is a priority: panels that lie
    // over a level come before the level's own controls.
    if (shop() || gift() || winPanel() || collect() || menu() || slap()) return;
    // Nothing was on show, so the next panel starts its wait from zero.
    seen_ = 0;
}

// A frame count of 0 or more marks a limited run, which finish allows to end short of the levels.
// A level count that is not positive becomes 5.
AutoplayRun::AutoplayRun(const CommandLine& c)
    : active_(c.autoplay),
      framesLimited_(c.frames >= 0),
      levels_(c.levels > 0 ? c.levels : 5),
      summary_(c.summaryJson) {}

void AutoplayRun::start(World& w) {
    if (active_) player_ = std::make_unique<Autoplay>(w, levels_);
}

// The summary is still written after an error or a short run, so the levels that were finished are
// kept; the exit code stays 1 even if the writing succeeds.
int AutoplayRun::finish(int64_t frames, double seconds) {
    if (!player_) return 0;
    int rc = 0;
    if (!player_->error().empty()) {
        std::fprintf(stderr, "slapfly: %s\n", player_->error().c_str());
        rc = 1;
    } else if (!player_->finished() && !framesLimited_) {
        std::fprintf(stderr, "slapfly: autoplay finished %zu of %d levels before the run ended\n",
                     player_->levels().size(), levels_);
        rc = 1;
    }
    if (!summary_.empty()) {
        FILE* f = std::fopen(summary_.c_str(), "w");
        const std::string s = player_->summaryJson(frames, seconds);
        // A full disk shows only when the buffered bytes go out, at the close.
        const bool written = f && std::fwrite(s.data(), 1, s.size(), f) == s.size();
        // Evaluated even after a short write, so an opened file is always closed; if the open
        // failed, both flags are false.
        const bool closed = f && std::fclose(f) == 0;
        if (!written || !closed) {
            std::fprintf(stderr, "slapfly: --summary-json: cannot write \"%s\": %s\n", summary_.c_str(),
                         std::strerror(errno));
            rc = 1;
        }
    }
    return rc;
}

// The index counts from 0 but prints from 1, and the gift part appears only when it is not zero.
// snprintf cuts the line at 255 characters when names are long.
std::string Autoplay::describe(const AutoplayLevel& l) {
    char buf[256], gift[32] = "";
    if (l.gift) std::snprintf(gift, sizeof gift, " + gift %d$", l.gift);
    // Wide, so a counter at the top of its range still prints.
    std::snprintf(buf, sizeof buf,
                  "level %lld (%s, %s): %d m, payout %d$ + bonus %d$%s, purse %d$ (Slap %d, Earning %d)",
                  static_cast<long long>(l.index) + 1, l.scenario.c_str(), l.level.c_str(), l.distance,
                  l.payout, l.bonus, gift, l.purse, l.slapLevel, l.earningLevel);
    return buf;
}

std::string Autoplay::summaryJson(int64_t frames, double seconds) const {
    std::ostringstream o;
    o << "{\n  \"levels\": [";
    for (size_t i = 0; i < done_.size(); ++i) {
        const AutoplayLevel& l = done_[i];
        o << (i ? "," : "") << "\n    {\"index\": " << l.index << ", \"scenario\": \"" << l.scenario
          << "\", \"level\": \"" << l.level << "\", \"distance\": " << l.distance
          << ", \"payout\": " << l.payout << ", \"bonus\": " << l.bonus << ", \"gift\": " << l.gift
          << ", \"purse\": " << l.purse << ", \"upgrades\": {\"Slap\": " << l.slapLevel
          << ", \"Earning\": " << l.earningLevel << "}, \"losses\": " << l.losses
          << ", \"flight_in_view\": " << l.flightInView << ", \"flight_seconds\": " << l.flightSeconds
          << ", \"level_seconds\": " << l.levelSeconds << ", \"prompt_seconds\": " << l.promptSeconds
          << ", \"trampoline_hits\": " << l.trampolineHits
          << ", \"new_best\": " << (l.newBest ? "true" : "false") << ", \"height_at_100m\": ";
        if (l.heightAt100 < 0)
            o << "null";
        else
            o << l.heightAt100;
        o << ", \"height_mean\": " << l.heightMean << ", \"label_in_view\": " << l.labelInView
          << ", \"label_overlap\": " << l.labelOverlap << ", \"label_px_min\": " << l.labelPxMin
          << ", \"label_px_max\": " << l.labelPxMax << ", \"comment_overlap\": " << l.commentOverlap
          << ", \"label_gap_max\": " << l.labelGapMax << ", \"horizon_in_view\": " << l.horizonInView << "}";
    }
    o << "\n  ],\n  \"purchases\": [";
    for (size_t i = 0; i < bought_.size(); ++i) {
        const AutoplayPurchase& p = bought_[i];
        o << (i ? "," : "") << "\n    {\"unit\": \"" << p.unit << "\", \"price\": " << p.price
          << ", \"level\": " << p.newLevel << ", \"after_levels\": " << p.afterLevels << "}";
    }
    // A purse that was never read is still -1 inside and is written as 0.
    o << "\n  ],\n  \"start_purse\": " << (startPurse_ < 0 ? 0 : startPurse_) << ",\n  \"frames\": " << frames
      << ",\n  \"simulated_seconds\": " << seconds << "\n}\n";
    return o.str();
}

}  // namespace sf
