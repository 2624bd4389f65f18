// Animator: parameters, the state machine step and pose writing.
#include <algorithm>
#include <cmath>

#include "anim/anim_system.h"

namespace sf {

using detail::AnimatorRuntime;

SF_COMPONENT(Animator);

void Animator::describe(TypeInfo<Animator>& t) {
    t.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("updateMode", &Animator::updateMode)
        .field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable);
    t.method("SetTrigger", &Animator::SetTriggerByName)
        .method("ResetTrigger", &Animator::ResetTriggerByName)
        .method("Play", &Animator::PlayByName);
}

// ---------------------------------------------------------------------------------------------
// Service

void AnimatorSystem::add(Animator& a) {
    // A second entry for the same animator would step it twice a frame, so adding one already
    // listed does nothing.
    for (auto& r : list_)
        if (r.get() == &a) return;
    list_.emplace_back(&a);
}

// Also sweeps out references whose animator no longer exists, which is why the scan goes on to the
// end after a match.
void AnimatorSystem::remove(Animator& a) {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].get() == &a || !list_[i]) {
            list_.erase(list_.begin() + static_cast<ptrdiff_t>(i));
            // Stays on this index, since the erase moved the next entry into it. At index 0 the
            // unsigned value wraps, and the loop's increment brings it back to 0.
            --i;
        }
}

void AnimatorSystem::animate() {
    // A snapshot, so that events enabling or disabling animators do not disturb the walk.
    scratch_.assign(list_.begin(), list_.end());
    const float scaled = w_.time().deltaTime(), unscaled = w_.time().unscaledDeltaTime();
    for (auto& ref : scratch_) {
        Animator* a = ref.get();
        // An event handler run earlier in this walk may have destroyed or disabled an animator
        // that is still in the copy.
        if (!a || !a->isActiveAndEnabled()) continue;
        float dt = (a->updateMode == AnimatorUpdateMode::UnscaledTime ? unscaled : scaled) * a->speed;
        // An infinite or NaN speed would spoil the cursors' times for good. A step of 0 still
        // tests transitions and writes the pose, it only moves no time.
        if (!std::isfinite(dt)) dt = 0;
        w_.guarded(a, "animate", [&] { a->step(dt); });
    }
}

void Animator::setParameterHook(World& w, AnimatorParameterHook hook, void* ctx) {
    auto& s = w.service<AnimatorSystem>();
    s.hook = hook;
    s.hookCtx = ctx;
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

// How many of the times e, e + 1, e + 2 ... lie at or before x.
float passes(float x, float e) {
    // With e = 0.25 the times are 0.25, 1.25, 2.25 and so on, so x = 1.5 gives floor(1.25) + 1 =
    // 2, and x = 0.2 gives 0.
    return x < e ? 0.0f : std::floor(x - e) + 1.0f;
}

// Whether the time e was passed after prev and up to and including cur. In a loop e recurs every
// cycle: for e = 0.9, going from 1.85 to 1.95 raises the passes from 1 to 2. The half-open range
// counts a time once when one step's cur is the next step's prev. Moving backwards crosses
// nothing.
bool crossed(float prev, float cur, float e, bool loop) {
    if (!loop) return prev < e && e <= cur;
    return passes(cur, e) > passes(prev, e);
}

// The motions of a state that contribute, with their weights (a 1D blend picks at most two).
int motionWeights(const AnimState& s, const AnimatorRuntime& r, int idx[2], float w[2]) {
    const size_t n = s.motions.size();
    if (n == 0) return 0;
    // Without a blend parameter the first motion plays alone, whatever others the state lists.
    if (n == 1 || s.blendParameter < 0) {
        idx[0] = 0;
        w[0] = 1;
        return 1;
    }
    const float p = r.params[s.blendParameter].f;
    // Written as a negation so that a NaN parameter also ends here, on the first motion, instead
    // of reaching the search below.
    if (!(p > s.motions[0].threshold)) {
        idx[0] = 0;
        w[0] = 1;
        return 1;
    }
    if (p >= s.motions[n - 1].threshold) {
        idx[0] = static_cast<int>(n - 1);
        w[0] = 1;
        return 1;
    }
    // The two checks above leave p strictly between the first and last thresholds, so with
    // ascending thresholds the search stops inside the list and the divisor is above zero. For
    // thresholds 0, 1, 3 and p = 1.5, i is 2 and t is 0.5 / 2 = 0.25, giving weights 0.75 and
    // 0.25.
    size_t i = 1;
    while (s.motions[i].threshold < p) ++i;
    const float t = (p - s.motions[i - 1].threshold) / (s.motions[i].threshold - s.motions[i - 1].threshold);
    idx[0] = static_cast<int>(i - 1);
    w[0] = 1 - t;
    idx[1] = static_cast<int>(i);
    w[1] = t;
    return 2;
}

// Length in seconds of one normalized cycle. A blend mixes the lengths by weight, so clips of 1 s
// and 2 s at 0.25 and 0.75 give 1.75 s and share one normalized time. A state without motions
// counts as 1 s, and the lower bound keeps advanceOf from dividing by zero.
float stateLength(const AnimatorController& c, const AnimState& s, const AnimatorRuntime& r) {
    int idx[2];
    float w[2];
    const int n = motionWeights(s, r, idx, w);
    if (n == 0) return 1;
    float len = 0;
    for (int k = 0; k < n; ++k) len += c.clips[s.motions[idx[k]].clip].length * w[k];
    return len > 1e-6f ? len : 1e-6f;
}

// The first motion's clip decides for the whole blend.
bool stateLoops(const AnimatorController& c, const AnimState& s) {
    return !s.motions.empty() && c.clips[s.motions[0].clip].loop;
}

// Normalized time keeps growing past 1: at 2.25 a looping 2 s clip is sampled at 0.5 s, while a
// non-looping one holds its last frame.
float clipTime(const AnimClip& clip, float nt) {
    if (clip.loop) return (nt - std::floor(nt)) * clip.length;
    return mathf::clamp(nt, 0.0f, 1.0f) * clip.length;
}

// Adds a weighted rotation given in Euler degrees. The first contribution is kept as plain angles,
// so that a rotation with a single full-weight source can be written exactly as keyed; only a
// second one forces the sum into quaternions.
void addEuler(AnimAcc& a, Vec3 e, float w) {
    if (a.n == 0) {
        a.v = e;
        a.w = w;
        a.n = 1;
        a.pendingEuler = true;
        return;
    }
    Quat q = Quat::euler(e);
    if (a.pendingEuler) {
        // The held angles join the sum at the weight already recorded in a.w, so neither w nor n
        // changes here.
        Quat f = Quat::euler(a.v);
        a.q = {f.x * a.w, f.y * a.w, f.z * a.w, f.w * a.w};
        a.pendingEuler = false;
    }
    // q and -q are the same rotation. Adding the one on the far side of the sum would cancel it
    // out instead of blending, so its sign is flipped.
    const float s = Quat::dot(a.q, q) < 0 ? -w : w;
    a.q = {a.q.x + q.x * s, a.q.y + q.y * s, a.q.z + q.z * s, a.q.w + q.w * s};
    a.w += w;
    ++a.n;
}

void addQuat(AnimAcc& a, Quat q, float w) {
    if (a.pendingEuler) {
        Quat f = Quat::euler(a.v);
        a.q = {f.x * a.w, f.y * a.w, f.z * a.w, f.w * a.w};
        a.pendingEuler = false;
    }
    // The first contribution has only the zero sum to compare with, so it keeps its sign.
    const float s = (a.n > 0 && Quat::dot(a.q, q) < 0) ? -w : w;
    a.q = {a.q.x + q.x * s, a.q.y + q.y * s, a.q.z + q.z * s, a.q.w + q.w * s};
    a.w += w;
    ++a.n;
}

void addVec(AnimAcc& a, Vec3 v, float w) {
    // Unlike a held Euler value, v is already multiplied by its weight here; writePose relies on
    // that when it fills up or divides the sum.
    a.v = a.n == 0 ? v * w : a.v + v * w;
    a.w += w;
    ++a.n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Animator

Animator::Animator() : rt_(std::make_unique<AnimatorRuntime>()) {}
// The system is looked up lazily, so an animator that was never enabled or given a parameter has
// none to leave.
Animator::~Animator() {
    if (rt_->system) rt_->system->remove(*this);
}

void Animator::OnEnable() {
    auto& r = *rt_;
    if (!r.system) r.system = &world().service<AnimatorSystem>();
    r.system->add(*this);
    // Parameters, set triggers included, return to the controller's defaults and the entry state
    // starts over. The indexes match because syncController fills params from the same controller.
    if (r.resetOnEnable && r.ctl) {
        for (size_t i = 0; i < r.params.size(); ++i) {
            const AnimParameter& p = r.ctl->parameters[i];
            r.params[i] = {p.f, p.i, p.b};
        }
        r.cur = {r.ctl->entry, 0, true};
        r.inTransition = r.fromSnapshot = false;
    }
    r.resetOnEnable = false;
}

void Animator::OnDisable() {
    if (rt_->system) rt_->system->remove(*this);
    // The reset waits for the next enable, so until then the parameters and state can still be
    // read as they were.
    rt_->resetOnEnable = !keepAnimatorStateOnDisable;
}

namespace {

// Logs a problem once per key for this animator, so that a bad name used every frame does not
// flood the log. The keys outlive a change of controller.
void warnOnce(const Animator& a, AnimatorRuntime& r, std::string_view key, const std::string& what) {
    for (auto& w : r.warned)
        if (w == key) return;
    r.warned.emplace_back(key);
    a.world().log().alert("Animator on '" + a.gameObject().path() + "'" +
                          (r.ctl ? " (" + r.ctl->path + ")" : std::string()) + ": " + what);
}

// Takes up a changed controller field: defaults, the entry state, fresh bindings.
void syncController(const Animator& a, AnimatorRuntime& r) {
    const AnimatorController* c = a.controller.get();
    if (c == r.ctl) return;
    r.ctl = c;
    // Sharing ownership keeps the raw pointer in ctl valid even if the public field is changed
    // before the next sync.
    r.hold = a.controller.shared();
    r.params.clear();
    r.bound = false;
    r.inTransition = r.fromSnapshot = false;
    r.cur = r.next = {};
    if (!c) return;
    r.params.reserve(c->parameters.size());
    for (auto& p : c->parameters) r.params.push_back({p.f, p.i, p.b});
    r.cur = {c->entry, 0, true};
}

}  // namespace

namespace detail {
// Finds a parameter for reading or writing; logs (once per name) why it cannot be used.
int findParam(const Animator& a, AnimatorRuntime& r, std::string_view name, AnimatorParameterType want,
              bool read) {
    syncController(a, r);
    if (!r.ctl) {
        warnOnce(a, r, name, "no controller, parameter \"" + std::string(name) + "\" ignored");
        return -1;
    }
    const int p = r.ctl->findParameter(name);
    if (p < 0) {
        warnOnce(a, r, name, "no parameter \"" + std::string(name) + "\"");
        return -1;
    }
    const AnimatorParameterType have = r.ctl->parameters[p].type;
    // A trigger may be read as a bool, but writing needs the exact type.
    const bool ok = have == want ||
                    (read && want == AnimatorParameterType::Bool && have == AnimatorParameterType::Trigger);
    if (!ok) {
        warnOnce(a, r, name,
                 "parameter \"" + std::string(name) + "\" is a " + parameterTypeName(have) + ", not a " +
                     parameterTypeName(want));
        return -1;
    }
    return p;
}
}  // namespace detail

namespace {
void notify(const Animator& a, AnimatorRuntime& r, std::string_view name, AnimatorParameterType type,
            float v) {
    // A parameter may be set before the first OnEnable, when the system has not been looked up
    // yet.
    if (!r.system) r.system = &a.world().service<AnimatorSystem>();
    if (r.system->hook) r.system->hook(r.system->hookCtx, a, name, type, v);
    if (a.onParameter) a.onParameter(a.onParameterCtx, a, name, type, v);
}
}  // namespace

void Animator::setFloat(std::string_view name, float value) {
    // The hooks are told before the lookup, so they also hear of names the controller lacks or
    // holds with another type. The other setters keep this order.
    notify(*this, *rt_, name, AnimatorParameterType::Float, value);
    int p = detail::findParam(*this, *rt_, name, AnimatorParameterType::Float, false);
    if (p >= 0) rt_->params[p].f = value;
}
float Animator::getFloat(std::string_view name) const {
    int p = detail::findParam(*this, *rt_, name, AnimatorParameterType::Float, true);
    return p >= 0 ? rt_->params[p].f : 0.0f;
}
void Animator::setInt(std::string_view name, int32_t value) {
    notify(*this, *rt_, name, AnimatorParameterType::Int, static_cast<float>(value));
    int p = detail::findParam(*this, *rt_, name, AnimatorParameterType::Int, false);
    if (p >= 0) rt_->params[p].i = value;
}
int32_t Animator::getInt(std::string_view name) const {
    int p = detail::findParam(*this, *rt_, name, AnimatorParameterType::Int, true);
    return p >= 0 ? rt_->params[p].i : 0;
}
void Animator::setBool(std::string_view name, bool value) {
    notify(*this, *rt_, name, AnimatorParameterType::Bool, value ? 1.0f : 0.0f);
    int p = detail::findParam(*this, *rt_, name, AnimatorParameterType::Bool, false);
    if (p >= 0) rt_->params[p].b = value;
}
bool Animator::getBool(std::string_view name) const {
    int p = detail::findParam(*this, *rt_, name, AnimatorParameterType::Bool, true);
    return p >= 0 && rt_->params[p].b;
}
void Animator::setTrigger(std::string_view name) {
    notify(*this, *rt_, name, AnimatorParameterType::Trigger, 1.0f);
    int p = detail::findParam(*this, *rt_, name, AnimatorParameterType::Trigger, false);
    // Stays set across frames until a transition with a condition on it fires, resetTrigger clears
    // it, or the parameters are reset.
    if (p >= 0) rt_->params[p].b = true;
}
void Animator::resetTrigger(std::string_view name) {
    notify(*this, *rt_, name, AnimatorParameterType::Trigger, 0.0f);
    int p = detail::findParam(*this, *rt_, name, AnimatorParameterType::Trigger, false);
    if (p >= 0) rt_->params[p].b = false;
}
bool Animator::hasParameter(std::string_view name) const {
    syncController(*this, *rt_);
    return rt_->ctl && rt_->ctl->findParameter(name) >= 0;
}

std::string_view Animator::currentStateName() const {
    syncController(*this, *rt_);
    return rt_->ctl && rt_->cur.state >= 0 ? std::string_view(rt_->ctl->states[rt_->cur.state].name)
                                           : std::string_view();
}
float Animator::normalizedTime() const {
    syncController(*this, *rt_);
    return rt_->cur.nt;
}
bool Animator::isInTransition() const {
    syncController(*this, *rt_);
    return rt_->inTransition;
}
std::string_view Animator::nextStateName() const {
    syncController(*this, *rt_);
    return rt_->ctl && rt_->inTransition ? std::string_view(rt_->ctl->states[rt_->next.state].name)
                                         : std::string_view();
}
float Animator::transitionProgress() const {
    const auto& r = *rt_;
    return r.inTransition && r.duration > 0 ? mathf::clamp01(r.elapsed / r.duration) : 0.0f;
}

namespace {
// Starts a crossfade (or a cut when seconds <= 0); a running crossfade is frozen as its source.
void begin(AnimatorRuntime& r, int to, float seconds, float offset) {
    if (r.inTransition) {
        // The last written pose becomes the fixed source, so the new crossfade starts from what
        // was on screen without a jump. Without this a third state would have to be blended.
        r.snap = r.out;
        r.fromSnapshot = true;
        // The interrupted target becomes the current state. It adds nothing to the pose while the
        // snapshot is the source.
        r.cur = r.next;
    } else {
        r.fromSnapshot = false;
    }
    r.next = {to, offset, true};
    // Cutting here also guarantees a duration above zero during a crossfade, which blendStates
    // divides by.
    if (seconds <= 0) {
        r.cur = r.next;
        r.inTransition = r.fromSnapshot = false;
    } else {
        r.inTransition = true;
        r.elapsed = 0;
        r.duration = seconds;
    }
}
}  // namespace

void Animator::play(std::string_view state, float nt) {
    auto& r = *rt_;
    syncController(*this, r);
    const int s = r.ctl ? r.ctl->findState(state) : -1;
    if (s < 0) {
        warnOnce(*this, r, state, "no state \"" + std::string(state) + "\" to play");
        return;
    }
    // Drops a running crossfade at once. The pose changes at the next step, and parameters keep
    // their values.
    r.cur = {s, nt, true};
    r.inTransition = r.fromSnapshot = false;
}

void Animator::crossFade(std::string_view state, float seconds, float nt) {
    auto& r = *rt_;
    syncController(*this, r);
    const int s = r.ctl ? r.ctl->findState(state) : -1;
    if (s < 0) {
        warnOnce(*this, r, state, "no state \"" + std::string(state) + "\" to crossfade to");
        return;
    }
    begin(r, s, seconds, nt);
}

// The controller taken up and the binding lists sized, so the first step allocates nothing;
// the bones are still found (and their rest poses read) on that first step.
void Animator::Prepare() {
    auto& r = *rt_;
    syncController(*this, r);
    if (!r.ctl) return;
    const size_t nb = r.ctl->bindings.size();
    r.bones.reserve(nb);
    r.defV.reserve(nb);
    r.defQ.reserve(nb);
    r.out.reserve(nb);
    r.snap.reserve(nb);
    r.acc.reserve(nb);
    r.pending.reserve(r.ctl->maxEvents);
}

void Animator::rebind() {
    // The next step looks up the bones again and takes the pose they have at that moment as the
    // new defaults.
    rt_->bound = false;
}

void Animator::update(float seconds) {
    step(seconds);
}

namespace {

// Finds each binding's bone under the animator and remembers its pose as the default.
void bindBones(Animator& a, AnimatorRuntime& r, const AnimatorController& c) {
    const size_t nb = c.bindings.size();
    // Clearing the output and snapshot as well keeps poses of the old bones out of a crossfade
    // that is still running.
    r.bones.assign(nb, Ref<Transform>());
    r.defV.assign(nb, Vec3());
    r.defQ.assign(nb, Quat());
    r.out.assign(nb, AnimOut());
    r.snap.assign(nb, AnimOut());
    r.acc.assign(nb, AnimAcc());
    r.pending.reserve(c.maxEvents);
    for (size_t i = 0; i < nb; ++i) {
        const AnimBinding& b = c.bindings[i];
        Transform* t = b.path.empty() ? &a.transform() : a.transform().find(b.path);
        if (!t) {
            // The prefix keeps a bone and a parameter or state of the same name from silencing
            // each other's message.
            warnOnce(a, r, "bone:" + b.path,
                     "no bone \"" + b.path + "\" under this object; its tracks are skipped");
            continue;
        }
        r.bones[i] = t;
        switch (b.property) {
            case AnimProperty::Position:
                r.defV[i] = t->localPosition();
                break;
            case AnimProperty::Scale:
                r.defV[i] = t->localScale();
                break;
            case AnimProperty::Rotation:
                // Both forms are kept: the angles are written back exactly when nothing keys the
                // bone, and the quaternion fills in for missing weight.
                r.defV[i] = t->localEulerAngles();
                r.defQ[i] = t->localRotation();
                break;
        }
    }
    r.bound = true;
}

// Normalized time a state moves in dt seconds at its (possibly parameter-driven) speed.
float advanceOf(const AnimatorController& c, const AnimatorRuntime& r, const AnimCursor& k, float dt) {
    const AnimState& s = c.states[k.state];
    float sp = s.speed * (s.speedParameter >= 0 ? r.params[s.speedParameter].f : 1.0f);
    // Half a second at speed 2 in a 4 s state moves 0.25. A speed parameter multiplies the state's
    // own speed, so 0 halts it.
    return dt * sp / stateLength(c, s, r);
}

// All conditions must hold; a transition without conditions passes, leaving its exit time, if it
// has one, as the only test.
bool conditionsHold(const AnimatorController& c, const AnimatorRuntime& r, const AnimTransition& t) {
    for (const AnimCondition& k : t.conditions) {
        const auto& v = r.params[k.parameter];
        const bool isInt = c.parameters[k.parameter].type == AnimatorParameterType::Int;
        // Triggers and bools are tested through b, while ints are compared as floats against the
        // threshold.
        const float x = isInt ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (k.mode) {
            case AnimCondMode::If:
                ok = v.b;
                break;
            case AnimCondMode::IfNot:
                ok = !v.b;
                break;
            case AnimCondMode::Greater:
                ok = x > k.threshold;
                break;
            case AnimCondMode::Less:
                ok = x < k.threshold;
                break;
            case AnimCondMode::Equals:
                ok = x == k.threshold;
                break;
            case AnimCondMode::NotEqual:
                ok = x != k.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// At most one transition a frame: any-state ones first (they may interrupt a crossfade).
void takeTransition(AnimatorRuntime& r, const AnimatorController& c, float dt) {
    // Looks ahead to where this step would take the current state, before advanceStates moves it,
    // so an exit time falling within this frame fires now.
    const float from = r.cur.nt, to = from + advanceOf(c, r, r.cur, dt);
    const bool loops = stateLoops(c, c.states[r.cur.state]);
    const AnimTransition* fire = nullptr;
    // The first match in the controller's order wins, so that order is the priority.
    for (size_t i = 0; i < c.transitions.size() && !fire; ++i) {
        const AnimTransition& t = c.transitions[i];
        // A transition from a particular state waits until a running crossfade has ended; only
        // any-state ones (from below 0) go on.
        if (t.from >= 0 && (r.inTransition || t.from != r.cur.state)) continue;
        if (t.from < 0 && !t.canTransitionToSelf) {
            // During a crossfade the target counts as the present state. Otherwise an any-state
            // transition could keep restarting the crossfade it had begun.
            const int heading = r.inTransition ? r.next.state : r.cur.state;
            if (t.to == heading) continue;
        }
        if (t.hasExitTime) {
            const bool reached =
                (!loops || t.exitTime >= 1) ? to >= t.exitTime : crossed(from, to, t.exitTime, true);
            if (!reached) continue;
        }
        if (conditionsHold(c, r, t)) fire = &t;
    }
    if (!fire) return;
    // Only the fired transition uses up its triggers; those of transitions that did not fire stay
    // set for later frames.
    for (const AnimCondition& k : fire->conditions)
        if (c.parameters[k.parameter].type == AnimatorParameterType::Trigger) r.params[k.parameter].b = false;
    begin(r, fire->to, fire->duration, fire->offset);
}

// The events of a state's main motion that its cursor passed since prev.
void queueEvents(AnimatorRuntime& r, const AnimatorController& c, const AnimCursor& k, float prev) {
    const AnimState& s = c.states[k.state];
    int idx[2];
    float w[2];
    const int n = motionWeights(s, r, idx, w);
    if (n == 0) return;
    // In a blend only the heavier motion sends events, so two similar clips do not both fire
    // theirs; on a tie it is the lower one.
    const int main = (n == 2 && w[1] > w[0]) ? idx[1] : idx[0];
    const AnimClip& clip = c.clips[s.motions[main].clip];
    for (const AnimEvent& e : clip.events)
        if (crossed(prev, k.nt, e.time / clip.length, clip.loop) && r.pending.size() < r.pending.capacity())
            r.pending.push_back(&e);
}

// Moves one cursor on; the first step of a fresh cursor counts events at its very start.
void advanceCursor(AnimatorRuntime& r, const AnimatorController& c, AnimCursor& k, float dt, bool events) {
    const float adv = advanceOf(c, r, k, dt);
    // The next float below the entry time makes an event exactly there count as crossed: entering
    // at 0 with an event at 0 needs prev < 0.
    const float prev = k.fresh ? std::nextafter(k.nt, -1e30f) : k.nt;
    k.nt += adv;
    k.fresh = false;
    if (events) queueEvents(r, c, k, prev);
}

// Advances the playing states and queues the events they pass.
void advanceStates(AnimatorRuntime& r, const AnimatorController& c, float dt) {
    r.pending.clear();
    // With a snapshot as source the current state is no longer seen, so its events stay silent.
    advanceCursor(r, c, r.cur, dt, !r.fromSnapshot);
    if (!r.inTransition) return;
    advanceCursor(r, c, r.next, dt, true);
    r.elapsed += dt;
    // The target takes over with the time it has already reached, so its motion runs on without a
    // restart.
    if (r.elapsed >= r.duration) {
        r.cur = r.next;
        r.inTransition = r.fromSnapshot = false;
    }
}

void addState(AnimatorRuntime& r, const AnimatorController& c, const AnimCursor& k, float weight) {
    if (weight <= 0) return;
    const AnimState& s = c.states[k.state];
    int idx[2];
    float w[2];
    const int n = motionWeights(s, r, idx, w);
    for (int m = 0; m < n; ++m) {
        const float mw = w[m] * weight;
        if (mw <= 0) continue;
        const AnimClip& clip = c.clips[s.motions[idx[m]].clip];
        const float t = clipTime(clip, k.nt);
        for (const AnimTrack& tr : clip.tracks) {
            if (c.bindings[tr.binding].property == AnimProperty::Rotation)
                addEuler(r.acc[tr.binding], tr.sample(t), mw);
            else
                addVec(r.acc[tr.binding], tr.sample(t), mw);
        }
    }
}

// The blended contributions of the playing states (and a frozen crossfade's snapshot) per binding.
void blendStates(AnimatorRuntime& r, const AnimatorController& c) {
    for (auto& a : r.acc) a = AnimAcc();
    // The step just taken is already in elapsed, so a 0.2 s crossfade stepped by 0.05 s shows the
    // target at weight 0.25 in its first frame.
    if (!r.inTransition) return addState(r, c, r.cur, 1);
    const float w = mathf::clamp01(r.elapsed / r.duration);
    if (r.fromSnapshot) {
        for (size_t i = 0; i < c.bindings.size(); ++i) {
            const AnimOut& o = r.snap[i];
            // Bindings whose bone was not found never got a valid output and are left out.
            if (!o.valid || w >= 1) continue;
            if (c.bindings[i].property == AnimProperty::Rotation)
                addQuat(r.acc[i], o.q, 1 - w);
            else
                addVec(r.acc[i], o.v, 1 - w);
        }
    } else {
        addState(r, c, r.cur, 1 - w);
    }
    addState(r, c, r.next, w);
}

// Writes the blended pose; bindings the playing states do not key go back to their defaults.
void writePose(AnimatorRuntime& r, const AnimatorController& c) {
    for (size_t i = 0; i < c.bindings.size(); ++i) {
        AnimAcc& a = r.acc[i];
        Transform* t = r.bones[i].get();
        if (!t) continue;
        // Held as Euler angles with full weight, a rotation default passes through the exact
        // branch below; positions and scales use v directly.
        if (a.n == 0) {
            a.v = r.defV[i];
            a.w = 1;
            a.n = 1;
            a.pendingEuler = true;
        }
        AnimOut& o = r.out[i];
        o.valid = true;
        if (c.bindings[i].property == AnimProperty::Rotation) {
            // One full-weight source writes its angles as they are, avoiding a trip through a
            // quaternion that could return other angles for the same rotation.
            if (a.pendingEuler && a.w >= 1) {
                t->setLocalEulerAngles(a.v);
                o.v = a.v;
                o.eulerExact = true;
            } else {
                // The default pose fills the weight left over when only one side of a crossfade
                // keys this bone.
                if (a.w < 1) addQuat(a, r.defQ[i], 1 - a.w);
                t->setLocalRotation(a.q);
                o.eulerExact = false;
            }
            // Read back so the snapshot has a quaternion to blend from even when Euler angles were
            // written.
            o.q = t->localRotation();
        } else {
            Vec3 v = a.v;
            // If only the target keys a position, at weight 0.25, the result is 0.25 of its value
            // plus 0.75 of the default. A full sum of several parts is divided by its weight to
            // remove rounding drift.
            if (a.w < 1)
                v += r.defV[i] * (1 - a.w);
            else if (a.n > 1)
                v = v / a.w;
            if (c.bindings[i].property == AnimProperty::Position)
                t->setLocalPosition(v);
            else
                t->setLocalScale(v);
            o.v = v;
        }
    }
}

}  // namespace

void Animator::step(float dt) {
    auto& r = *rt_;
    // A nested step would clear the pending list while the loop below is still walking it.
    if (r.dispatching) return;  // an event handler stepping its own animator
    syncController(*this, r);
    if (!r.ctl) return;
    const AnimatorController& c = *r.ctl;
    if (!r.bound) bindBones(*this, r, c);
    // The order matters: a transition taken now is advanced and blended in the same frame, and the
    // blend needs the cursors already moved.
    takeTransition(r, c, dt);
    advanceStates(r, c, dt);
    blendStates(r, c);
    writePose(r, c);
    // Events after the pose, so that handlers see this frame's state.
    if (!r.pending.empty()) {
        // The pending pointers lead into the old controller's clips, which this copy keeps alive
        // until the loop is done.
        auto keep = r.hold;  // a handler may swap the controller
        r.dispatching = true;
        for (size_t i = 0; i < r.pending.size(); ++i) {
            const AnimEvent* e = r.pending[i];
            // Each handler runs guarded on its own, so the flag and the list are still cleared
            // afterwards.
            world().guarded(this, "animation event", [&] { gameObject().sendMessage(e->function, e->arg); });
        }
        r.pending.clear();
        r.dispatching = false;
    }
}

}  // namespace sf
