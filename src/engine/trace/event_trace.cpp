/*
 * Turns engine callbacks into a file of JSON lines, one object per event, stamped with the frame
 * number, scaled time and unscaled time. Attaching a trace to a world points the hooks of the
 * world, its clock, its services and its settings at static functions here, which get the trace
 * back through their ctx argument. Those functions build a line in a shared buffer between begin()
 * and end(), and a service living in the world writes the buffer out once per frame. A trace
 * serves one world, and either of the two may be destroyed first.
 */
#include "engine/trace/event_trace.h"

#include <climits>
#include <stdexcept>

#include "anim/anim_system.h"
#include "audio/mixer.h"
#include "core/world_impl.h"
#include "engine/trace/json_line.h"
#include "platform/animation.h"
#include "platform/haptics.h"
#include "platform/settings.h"

namespace sf {

namespace {

constexpr size_t kFlushBytes = 64 * 1024;  // a burst of events within a frame is written in chunks

// Lives in the world: turns the frame's hooks into trace calls, and tells the trace when the world goes.
class TraceService final : public Service {
public:
    explicit TraceService(World&) {
        order = INT_MIN;
    }  // first after sampling, so presses precede what they cause
    // Runs when the world is destroyed before the trace. If the trace went first, its detach() has
    // already nulled the pointer and nothing is called.
    ~TraceService() override {
        if (trace) trace->worldGone();
    }
    // Flushing comes first, so the file receives what was buffered since the previous call. The
    // input lines added afterwards stay in the buffer until the next flush.
    void afterInput() override {
        if (!trace) return;
        trace->flush();
        trace->inputSampled();
    }
    EventTrace* trace = nullptr;
};

const char* animTypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    // Reached only by a value outside the enumerators above, so the line still gets a valid
    // string.
    return "?";
}

}  // namespace

// Throws if the file can't be opened, and an existing file is overwritten. Binary mode keeps each
// line ending a single "\n" on every platform. The cell holds a pointer back to this trace and is
// shared with the log sink, which can outlive it.
EventTrace::EventTrace(const std::string& path) : path_(path), cell_(std::make_shared<EventTrace*>(this)) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write the trace file " + path);
    file_ = std::make_unique<OutFile>(f, "the trace file", path);
    // Twice the flush threshold: a line begun just under 64 KiB can add about as much again before
    // the buffer has to grow.
    buf_.reserve(kFlushBytes * 2);
    hooks_.ctx = this;
    hooks_.active = &onActive;
    hooks_.enabled = &onEnabled;
    hooks_.instantiate = &onInstantiate;
    hooks_.destroy = &onDestroy;
    hooks_.text = &onText;
    hooks_.serviceAdded = &onServiceAdded;
    hooks_.settingsOpened = &onSettingsOpened;
}

EventTrace::~EventTrace() {
    // Detaching comes first because it reads the world's clock and unhooks the callbacks. The cell
    // is emptied next, so a sink still held by the log finds null instead of a dead trace. Closing
    // last writes out whatever is still buffered.
    detach();
    *cell_ = nullptr;
    close();
}

// Buffered lines must reach the file before it closes. The result is passed on from the file
// object's own close().
std::string EventTrace::close() {
    flush();
    return file_->close();
}

// Attaching again to the current world does nothing, and after a detach() the same world can be
// attached once more. A different world throws once the log sink has been added, before any state
// changes.
void EventTrace::attach(World& w) {
    if (world_ == &w) return;
    if (logOwner_ && logOwner_ != &w) throw std::logic_error("an event trace listens to one world");
    detach();
    world_ = &w;
    auto& im = WorldAccess::impl(w);
    im.hooks = &hooks_;
    if (!logOwner_) {
        // Sinks cannot be removed: this one checks that the trace is still there and listening.
        std::shared_ptr<EventTrace*> cell = cell_;
        // The lambda captures the shared cell and not this, so it stays valid for as long as the
        // log keeps it. It tests the cell before reading logOn_, since that flag lives inside the
        // trace.
        w.log().addSink([cell](std::string_view line) {
            if (*cell && (*cell)->logOn_) onLog(*cell, line);
        });
        // Remembered across detach(), so attaching again switches logOn_ back on without adding a
        // second sink, which would write every log line twice.
        logOwner_ = &w;
    }
    logOn_ = true;
    w.time().onChange = &onTime;
    w.time().onChangeCtx = this;
    // Covers services that already exist; those created later arrive through onServiceAdded. The
    // settings below follow the same pattern with onSettingsOpened.
    for (auto& s : im.services) hookService(*s.second);
    if (im.settings) hookSettings(*im.settings);
    w.service<TraceService>().trace = this;
}

// Each hook is cleared only if it still points at this trace, so a listener that has since taken a
// hook over keeps it. Without an attached world the call does nothing.
void EventTrace::detach() {
    if (!world_) return;
    World& w = *world_;
    auto& im = WorldAccess::impl(w);
    if (im.hooks == &hooks_) im.hooks = nullptr;
    if (w.time().onChangeCtx == this) w.time().onChange = nullptr;
    for (auto& s : im.services) {
        if (auto* m = dynamic_cast<AudioMixer*>(s.second.get()); m && m->onPlayCtx == this)
            m->onPlay = nullptr;
        if (auto* h = dynamic_cast<Haptics*>(s.second.get()); h && h->onPlayCtx == this) h->onPlay = nullptr;
        if (auto* a = dynamic_cast<AnimatorSystem*>(s.second.get()); a && a->hookCtx == this)
            a->hook = nullptr;
        if (auto* t = dynamic_cast<TraceService*>(s.second.get()); t && t->trace == this) t->trace = nullptr;
    }
    if (im.settings && im.settings->onChangeCtx == this) im.settings->onChange = nullptr;
    logOn_ = false;
    // Saves the clock and drops the world pointer, which also makes a second detach() harmless.
    worldGone();
}

// Keeps the last clock readings so that lines written afterwards still carry a sensible stamp. The
// world's clock must still be alive here, which is why this runs while the world's services are
// being destroyed and not later.
void EventTrace::worldGone() {
    if (!world_) return;
    lastFrame_ = world_->time().frameCount();
    lastTime_ = world_->time().time();
    lastUnscaled_ = world_->time().unscaledTime();
    world_ = nullptr;
}

// Clearing keeps the string's capacity in the usual library implementations, so later frames reuse
// the memory.
void EventTrace::flush() {
    if (buf_.empty()) return;
    file_->write(buf_.data(), buf_.size());
    file_->flush();
    buf_.clear();
}

// Handles a service of one of three kinds and leaves others untouched. It may run again for the
// same service, since it only assigns the same pointers.
void EventTrace::hookService(Service& s) {
    if (auto* m = dynamic_cast<AudioMixer*>(&s)) {
        m->onPlay = &onSound;
        m->onPlayCtx = this;
    } else if (auto* h = dynamic_cast<Haptics*>(&s)) {
        h->onPlay = &onHaptic;
        h->onPlayCtx = this;
    } else if (auto* a = dynamic_cast<AnimatorSystem*>(&s)) {
        a->hook = &onAnim;
        a->hookCtx = this;
    }
}

void EventTrace::hookSettings(Settings& s) {
    s.onChange = &onSetting;
    s.onChangeCtx = this;
}

// ---------------------------------------------------------------------------------------------
// Lines

void EventTrace::begin(const char* event) {
    // Uses the live clock while a world is attached and the saved readings otherwise. The object
    // is left open: the caller adds its fields and must finish with end().
    int64_t f = lastFrame_;
    float t = lastTime_, ut = lastUnscaled_;
    if (world_) {
        f = world_->time().frameCount();
        t = world_->time().time();
        ut = world_->time().unscaledTime();
    }
    buf_ += "{\"f\":";
    jsonl::number(buf_, f);
    jsonl::key(buf_, "t");
    jsonl::number(buf_, t);
    jsonl::key(buf_, "ut");
    jsonl::number(buf_, ut);
    jsonl::key(buf_, "e");
    jsonl::string(buf_, event);
}

// The size is checked only after a line is complete, so a flush here never splits an event.
void EventTrace::end() {
    buf_ += "}\n";
    if (buf_.size() >= kFlushBytes) flush();
}

// Writes the names from root to object, joined by slashes, as one quoted string: a Button under
// Panel under Root becomes "Root/Panel/Button". The walk goes upwards and stops after 64 levels,
// so a deeper object loses the names nearest the root.
void EventTrace::appendPath(const GameObject& o) {
    // Root first, without building a string per level.
    const GameObject* chain[64];
    int n = 0;
    for (const Transform* t = &o.transform(); t && n < 64; t = t->parent()) chain[n++] = &t->gameObject();
    buf_ += '"';
    for (int i = n - 1; i >= 0; --i) {
        // Marks where this name starts. For Panel the writer appends "Panel" with its quotes;
        // erasing the character at this offset and popping the last one leaves the bare name, with
        // its escaping intact.
        size_t at = buf_.size();
        jsonl::string(buf_, chain[i]->name);
        // Drop the quotes the string writer added: the path is one JSON string.
        buf_.erase(at, 1);
        buf_.pop_back();
        if (i > 0) buf_ += '/';
    }
    buf_ += '"';
}

void EventTrace::inputSampled() {
    if (!world_) return;
    const Input& in = world_->input();
    const Vec2 p = in.pointerPosition();
    if (in.pointerDown()) {
        begin("input");
        jsonl::key(buf_, "what");
        buf_ += "\"press\"";
        jsonl::key(buf_, "x");
        jsonl::number(buf_, p.x);
        jsonl::key(buf_, "y");
        jsonl::number(buf_, p.y);
        end();
    }
    // Not an else: a press and a release sampled in the same frame give two lines, press first,
    // both at the same position.
    if (in.pointerUp()) {
        begin("input");
        jsonl::key(buf_, "what");
        buf_ += "\"release\"";
        jsonl::key(buf_, "x");
        jsonl::number(buf_, p.x);
        jsonl::key(buf_, "y");
        jsonl::number(buf_, p.y);
        end();
    }
    for (int32_t k : in.keysPressed()) {
        begin("input");
        jsonl::key(buf_, "what");
        buf_ += "\"key\"";
        jsonl::key(buf_, "key");
        jsonl::number(buf_, int64_t{k});
        end();
    }
}

void EventTrace::onLog(EventTrace* t, std::string_view line) {
    t->begin("log");
    jsonl::key(t->buf_, "line");
    jsonl::string(t->buf_, line);
    t->end();
}

// The clock's own change name becomes the event name, so different time settings give different
// events with the same "value" field.
void EventTrace::onTime(void* ctx, const char* what, float value) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin(what);
    jsonl::key(t->buf_, "value");
    jsonl::number(t->buf_, value);
    t->end();
}

void EventTrace::onSound(void* ctx, const std::string& clip, float volume, float pitch) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin("sound");
    jsonl::key(t->buf_, "clip");
    jsonl::string(t->buf_, clip);
    jsonl::key(t->buf_, "volume");
    jsonl::number(t->buf_, volume);
    jsonl::key(t->buf_, "pitch");
    jsonl::number(t->buf_, pitch);
    t->end();
}

void EventTrace::onHaptic(void* ctx, int32_t pattern) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin("haptic");
    jsonl::key(t->buf_, "pattern");
    jsonl::number(t->buf_, int64_t{pattern});
    t->end();
}

// The value arrives as a float whatever the parameter type, and the type decides how it is
// written: 3.0 becomes the integer 3 for Int, while Bool and Trigger become true for anything but
// zero.
void EventTrace::onAnim(void* ctx, const Animator& a, std::string_view name, AnimatorParameterType type,
                        float value) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin("anim");
    jsonl::key(t->buf_, "path");
    t->appendPath(a.gameObject());
    jsonl::key(t->buf_, "param");
    jsonl::string(t->buf_, name);
    jsonl::key(t->buf_, "type");
    jsonl::string(t->buf_, animTypeName(type));
    jsonl::key(t->buf_, "value");
    if (type == AnimatorParameterType::Float)
        jsonl::number(t->buf_, value);
    else if (type == AnimatorParameterType::Int)
        jsonl::number(t->buf_, static_cast<int64_t>(value));
    else
        jsonl::boolean(t->buf_, value != 0);
    t->end();
}

void EventTrace::onSetting(void* ctx, const char* kind, std::string_view key, int i, float f,
                           std::string_view s) {
    auto* t = static_cast<EventTrace*>(ctx);
    // As a string_view, the comparisons below test the characters; comparing the raw pointers
    // would not.
    const std::string_view k = kind;
    t->begin("setting");
    jsonl::key(t->buf_, "op");
    if (k == "deleteAll") {
        t->buf_ += "\"deleteAll\"";
        t->end();
        return;
    }
    // Any kind other than the two deletions is a write, and the kind then names the value's type.
    // Kind "int" with key "level" and i = 3 gives op "write", key "level", type "int", value 3; f
    // and s are ignored.
    t->buf_ += k == "delete" ? "\"delete\"" : "\"write\"";
    jsonl::key(t->buf_, "key");
    jsonl::string(t->buf_, key);
    if (k != "delete") {
        jsonl::key(t->buf_, "type");
        jsonl::string(t->buf_, k);
        jsonl::key(t->buf_, "value");
        if (k == "int")
            jsonl::number(t->buf_, int64_t{i});
        else if (k == "float")
            jsonl::number(t->buf_, f);
        else
            jsonl::string(t->buf_, s);
    }
    t->end();
}

void EventTrace::onActive(void* ctx, const GameObject& o, bool on) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin("active");
    jsonl::key(t->buf_, "name");
    jsonl::string(t->buf_, o.name);
    jsonl::key(t->buf_, "path");
    t->appendPath(o);
    jsonl::key(t->buf_, "on");
    jsonl::boolean(t->buf_, on);
    t->end();
}

void EventTrace::onEnabled(void* ctx, const Component& c, bool on) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin("enabled");
    jsonl::key(t->buf_, "type");
    // type() can be null, in which case the component's typeName() supplies the name.
    if (c.type())
        jsonl::string(t->buf_, c.type()->name);
    else
        jsonl::string(t->buf_, c.typeName());
    jsonl::key(t->buf_, "path");
    t->appendPath(c.gameObject());
    jsonl::key(t->buf_, "on");
    jsonl::boolean(t->buf_, on);
    t->end();
}

void EventTrace::onInstantiate(void* ctx, const Prefab& p, const GameObject& root) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin("instantiate");
    jsonl::key(t->buf_, "template");
    jsonl::string(t->buf_, p.path);
    jsonl::key(t->buf_, "name");
    jsonl::string(t->buf_, root.name);
    jsonl::key(t->buf_, "path");
    t->appendPath(root);
    t->end();
}

void EventTrace::onDestroy(void* ctx, const GameObject& o, const Component* c) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin("destroy");
    jsonl::key(t->buf_, "name");
    jsonl::string(t->buf_, o.name);
    jsonl::key(t->buf_, "path");
    t->appendPath(o);
    // The "component" field appears only when a single component was queued. A line without it
    // means the whole object.
    if (c) {
        jsonl::key(t->buf_, "component");
        if (c->type())
            jsonl::string(t->buf_, c->type()->name);
        else
            jsonl::string(t->buf_, c->typeName());
    }
    t->end();
}

void EventTrace::onText(void* ctx, const Component& c, std::string_view text) {
    auto* t = static_cast<EventTrace*>(ctx);
    t->begin("text");
    jsonl::key(t->buf_, "path");
    t->appendPath(c.gameObject());
    jsonl::key(t->buf_, "text");
    jsonl::string(t->buf_, text);
    t->end();
}

// Writes no line; it only connects the new service, so that its first sound, haptic or animator
// change is recorded.
void EventTrace::onServiceAdded(void* ctx, Service& s) {
    static_cast<EventTrace*>(ctx)->hookService(s);
}

void EventTrace::onSettingsOpened(void* ctx, Settings& s) {
    static_cast<EventTrace*>(ctx)->hookSettings(s);
}

}  // namespace sf
