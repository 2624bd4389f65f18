// Controller files: JSON in, a checked AnimatorController out.
#include "anim/controller.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "anim/anim_system.h"
#include "data/assets.h"
#include "data/json_reader.h"

namespace sf {

using json = nlohmann::json;

// Reads animator controllers from JSON, checks them and samples their keyframe tracks. Parser
// resolves names to indexes as it goes, so parameters and clips are read before the states that
// use them, and states before transitions; a mistake is reported with the JSON pointer of the
// offending value. Finished controllers are cached by path in the World's AnimatorSystem, which
// the asset loader and loadAnimatorController share, while parseAnimatorController works from text
// and leaves the cache alone. Sampling relies on what the parser enforces: at least one key per
// track, with strictly increasing times.
Vec3 AnimTrack::sample(float t) const {
    const size_t n = keys.size();
    // Times outside the keys hold the end values. These two returns also leave t strictly between
    // the first and last key, so the search below must find a key after t and that key has one
    // before it.
    if (t <= keys[0].time) return keys[0].value;
    if (t >= keys[n - 1].time) return keys[n - 1].value;
    // First key strictly after t.
    size_t lo = 1, hi = n - 1;
    // With keys at 0, 1 and 2 and t = 1.5, mid is 1, whose time is not after t, so lo becomes 2.
    // The pair is then keys 1 and 2, and f is 0.5.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (keys[mid].time > t)
            hi = mid;
        else
            lo = mid + 1;
    }
    const AnimKey& a = keys[lo - 1];
    const AnimKey& b = keys[lo];
    // A constant track keeps the earlier key's value right up to the next key's time, where the
    // search moves on to that key.
    if (t == a.time || constant) return a.value;
    const float f = (t - a.time) / (b.time - a.time);
    return {a.value.x + (b.value.x - a.value.x) * f, a.value.y + (b.value.y - a.value.y) * f,
            a.value.z + (b.value.z - a.value.z) * f};
}

// Returns the index that conditions, blends and speed parameters store, or -1 for an unknown name.
// The order of parameters must therefore not change once anything refers to it.
int AnimatorController::findParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Fills the controller it is given in place, so a parse that fails leaves it half built. Callers
// hand it a fresh object and pass that on only after parse returns.
class Parser {
public:
    using Step = JsonReader::Step;

    Parser(std::string file, AnimatorController& c) : r_(std::move(file)), c_(c) {}

    void parse(const json& root) {
        r_.object(root, "an object with parameters, clips, states and transitions");
        // Each object is checked against its list of accepted keys before it is read, so a new key
        // has to be added to the list as well as to the code that reads it.
        r_.onlyKeys(root, {"parameters", "clips", "states", "transitions", "entry"});
        if (auto* p = opt(root, "parameters")) parseParameters(*p);
        if (auto* p = opt(root, "clips")) parseClips(*p);
        const json* st = opt(root, "states");
        if (!st) fail("/states", "a controller needs at least one state");
        parseStates(*st);
        // Looked up after parseStates because the entry is stored as a state index. Without the
        // key, c_.entry keeps the value it was constructed with.
        if (auto* e = opt(root, "entry")) {
            std::string name = str(*e, "/entry");
            c_.entry = c_.findState(name);
            if (c_.entry < 0) fail("/entry", "no state named \"" + name + "\"");
        }
        if (auto* t = opt(root, "transitions")) parseTransitions(*t);
        size_t events = 0;
        for (auto& cl : c_.clips) events = std::max(events, cl.events.size());
        // Sized from the clip with the most events: with clips of 3 and 5 events this gives 10.
        c_.maxEvents = events * 2;  // the current state and a crossfade's destination
    }

private:
    // The checks below stand at `loc`, a JSON pointer the parser builds as it goes.
    [[noreturn]] void fail(const std::string& loc, const std::string& what) {
        JsonReader::Visit at(r_, loc);
        r_.fail(what);
    }
    static const json* opt(const json& obj, const char* key) { return JsonReader::optional(obj, key); }
    // Like the wrappers after it, this enters `loc` for the length of one check, so a failure
    // inside the reader is reported at that place and the location is left again on return.
    void onlyKeys(const json& obj, const std::string& loc, std::initializer_list<std::string_view> keys) {
        JsonReader::Visit at(r_, loc);
        r_.onlyKeys(obj, keys);
    }
    const json& arr(const json& j, const std::string& loc) {
        JsonReader::Visit at(r_, loc);
        return r_.array(j);
    }
    std::string str(const json& j, const std::string& loc) {
        JsonReader::Visit at(r_, loc);
        return r_.string(j);
    }
    float num(const json& j, const std::string& loc) {
        JsonReader::Visit at(r_, loc);
        return r_.number(j);
    }
    int32_t whole(const json& j, const std::string& loc) {
        JsonReader::Visit at(r_, loc);
        return r_.integer(j);
    }
    bool boolean(const json& j, const std::string& loc) {
        JsonReader::Visit at(r_, loc);
        return r_.boolean(j);
    }
    Vec3 vec3(const json& j, const std::string& loc) {
        JsonReader::Visit at(r_, loc);
        return r_.vec3(j);
    }
    const json& need(const json& obj, const char* key, const std::string& loc) {
        JsonReader::Visit at(r_, loc);
        return r_.required(obj, key);
    }

    void parseParameters(const json& ps) {
        // The array check comes before size() and indexing, since size() on a JSON object would
        // count its members instead.
        arr(ps, "/parameters");
        for (size_t i = 0; i < ps.size(); ++i) {
            std::string loc = "/parameters/" + std::to_string(i);
            const json& p = ps[i];
            onlyKeys(p, loc, {"name", "type", "default"});
            AnimParameter ap;
            ap.name = str(need(p, "name", loc), loc + "/name");
            if (ap.name.empty()) fail(loc + "/name", "a parameter needs a name");
            // Lookups return the first match, so a second parameter of the same name could never
            // be reached. The new one is appended at the end of the loop, which keeps it from
            // matching itself here.
            if (c_.findParameter(ap.name) >= 0)
                fail(loc + "/name", "parameter \"" + ap.name + "\" is defined twice");
            std::string t = str(need(p, "type", loc), loc + "/type");
            if (t == "float")
                ap.type = AnimatorParameterType::Float;
            else if (t == "int")
                ap.type = AnimatorParameterType::Int;
            else if (t == "bool")
                ap.type = AnimatorParameterType::Bool;
            else if (t == "trigger")
                ap.type = AnimatorParameterType::Trigger;
            else
                fail(loc + "/type", "expected float, int, bool or trigger, got \"" + t + "\"");
            if (auto* d = opt(p, "default")) {
                std::string dl = loc + "/default";
                // The type has to be known by now, because it decides both how the default is
                // checked and which of the fields f, i and b receives it.
                switch (ap.type) {
                    case AnimatorParameterType::Float:
                        ap.f = num(*d, dl);
                        break;
                    case AnimatorParameterType::Int:
                        ap.i = whole(*d, dl);
                        break;
                    case AnimatorParameterType::Bool:
                        ap.b = boolean(*d, dl);
                        break;
                    case AnimatorParameterType::Trigger:
                        fail(dl, "a trigger has no default");
                }
            }
            c_.parameters.push_back(std::move(ap));
        }
    }

    // Gives each pair of path and property one index shared by the clips of the controller. If two
    // clips rotate the same bone, both tracks get the same number, while a position track for that
    // bone gets another. Entries are only appended, so numbers already stored in tracks stay
    // valid.
    uint32_t binding(const std::string& path, AnimProperty prop) {
        for (size_t i = 0; i < c_.bindings.size(); ++i)
            if (c_.bindings[i].path == path && c_.bindings[i].property == prop)
                return static_cast<uint32_t>(i);
        c_.bindings.push_back({path, prop});
        return static_cast<uint32_t>(c_.bindings.size() - 1);
    }

    void parseClips(const json& cs) {
        arr(cs, "/clips");
        for (size_t i = 0; i < cs.size(); ++i) {
            std::string loc = "/clips/" + std::to_string(i);
            const json& cj = cs[i];
            onlyKeys(cj, loc, {"name", "length", "loop", "tracks", "events"});
            AnimClip clip;
            clip.name = str(need(cj, "name", loc), loc + "/name");
            for (auto& o : c_.clips)
                if (o.name == clip.name) fail(loc + "/name", "clip \"" + clip.name + "\" is defined twice");
            if (auto* l = opt(cj, "loop")) clip.loop = boolean(*l, loc + "/loop");
            float lastKey = 0;
            if (auto* ts = opt(cj, "tracks")) {
                arr(*ts, loc + "/tracks");
                for (size_t k = 0; k < ts->size(); ++k) {
                    std::string tl = loc + "/tracks/" + std::to_string(k);
                    const json& tj = (*ts)[k];
                    onlyKeys(tj, tl, {"bone", "property", "keys", "interpolation"});
                    std::string bone = str(need(tj, "bone", tl), tl + "/bone");
                    // "." is stored as the empty path. The slash check then skips it, as front()
                    // and back() must not be called on an empty string.
                    if (bone == ".") bone.clear();
                    if (!bone.empty() &&
                        (bone.front() == '/' || bone.back() == '/' || bone.find("//") != std::string::npos))
                        fail(tl + "/bone",
                             "bone path \"" + bone + "\" must be names separated by single slashes");
                    std::string prop = str(need(tj, "property", tl), tl + "/property");
                    AnimProperty ap;
                    if (prop == "rotation")
                        ap = AnimProperty::Rotation;
                    else if (prop == "position")
                        ap = AnimProperty::Position;
                    else if (prop == "scale")
                        ap = AnimProperty::Scale;
                    else
                        fail(tl + "/property", "expected rotation, position or scale, got \"" + prop + "\"");
                    AnimTrack tr;
                    tr.binding = binding(bone, ap);
                    // Bindings are shared between clips, so only the tracks of this clip are
                    // compared. The same bone and property may appear again in another clip.
                    for (auto& other : clip.tracks)
                        if (other.binding == tr.binding)
                            fail(tl, "bone \"" + bone + "\" has two " + prop + " tracks in this clip");
                    if (auto* ip = opt(tj, "interpolation")) {
                        std::string m = str(*ip, tl + "/interpolation");
                        if (m == "constant")
                            tr.constant = true;
                        else if (m != "linear")
                            fail(tl + "/interpolation", "expected linear or constant, got \"" + m + "\"");
                    }
                    const json& keys = arr(need(tj, "keys", tl), tl + "/keys");
                    if (keys.empty()) fail(tl + "/keys", "a track needs at least one key");
                    for (size_t q = 0; q < keys.size(); ++q) {
                        std::string kl = tl + "/keys/" + std::to_string(q);
                        onlyKeys(keys[q], kl, {"time", "value"});
                        AnimKey key;
                        key.time = num(need(keys[q], "time", kl), kl + "/time");
                        key.value = vec3(need(keys[q], "value", kl), kl + "/value");
                        if (key.time < 0) fail(kl + "/time", "key times cannot be negative");
                        // Equal times are refused as well as falling ones: AnimTrack::sample
                        // divides by the gap between neighbouring keys and its binary search needs
                        // them in order. Keys at 0, 0.5 and 0.5 fail on the third.
                        if (!tr.keys.empty() && key.time <= tr.keys.back().time)
                            fail(kl + "/time", "key times must increase (previous key is at " +
                                                   std::to_string(tr.keys.back().time) + ")");
                        tr.keys.push_back(key);
                    }
                    lastKey = std::max(lastKey, tr.keys.back().time);
                    clip.tracks.push_back(std::move(tr));
                }
            }
            // Settled after the tracks, since the default is the latest key of them all, and
            // before the events, whose times are checked against it. Tracks ending at 0.8 and 1.5
            // give 1.5; a clip with no key after 0 gets 1, so the length is above zero either way.
            if (auto* l = opt(cj, "length")) {
                clip.length = num(*l, loc + "/length");
                if (!(clip.length > 0)) fail(loc + "/length", "a clip's length must be above 0");
            } else {
                clip.length = lastKey > 0 ? lastKey : 1.0f;
            }
            if (auto* es = opt(cj, "events")) {
                arr(*es, loc + "/events");
                for (size_t k = 0; k < es->size(); ++k) {
                    std::string el = loc + "/events/" + std::to_string(k);
                    const json& ej = (*es)[k];
                    onlyKeys(ej, el, {"time", "function", "arg"});
                    AnimEvent ev;
                    ev.time = num(need(ej, "time", el), el + "/time");
                    if (ev.time < 0 || ev.time > clip.length)
                        fail(el + "/time", "event time must lie within the clip (0 to " +
                                               std::to_string(clip.length) + ")");
                    ev.function = str(need(ej, "function", el), el + "/function");
                    if (ev.function.empty()) fail(el + "/function", "an event needs a method name");
                    if (auto* a = opt(ej, "arg")) {
                        // The integer test stands before the general number test because
                        // is_number() is also true for integers. So 3 becomes an integer argument
                        // and 3.0 a float. A null is accepted and leaves the argument as
                        // constructed.
                        if (a->is_boolean())
                            ev.arg = Arg(a->get<bool>());
                        else if (a->is_number_integer())
                            ev.arg = Arg(whole(*a, el + "/arg"));
                        else if (a->is_number())
                            ev.arg = Arg(num(*a, el + "/arg"));
                        else if (a->is_string())
                            ev.arg = Arg(a->get<std::string>());
                        else if (!a->is_null())
                            fail(el + "/arg",
                                 "expected a number, bool, string or null, got " + jsonKindOf(*a));
                    }
                    clip.events.push_back(std::move(ev));
                }
                // The file may list events in any order. The stable sort puts them in time order
                // and keeps those at the same time in the order they were written.
                std::stable_sort(clip.events.begin(), clip.events.end(),
                                 [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
            }
            c_.clips.push_back(std::move(clip));
        }
    }

    // Turns a clip name into its index in c_.clips, so it works only once parseClips has run. An
    // unknown name fails here and no invalid index gets into a state.
    int clipByName(const json& j, const std::string& loc) {
        std::string name = str(j, loc);
        for (size_t i = 0; i < c_.clips.size(); ++i)
            if (c_.clips[i].name == name) return static_cast<int>(i);
        fail(loc, "no clip named \"" + name + "\"");
    }

    // Shared by blend and speed parameters, both of which must be floats. An int parameter is
    // refused, not converted.
    int floatParam(const json& j, const std::string& loc) {
        std::string name = str(j, loc);
        int p = c_.findParameter(name);
        if (p < 0) fail(loc, "no parameter named \"" + name + "\"");
        if (c_.parameters[p].type != AnimatorParameterType::Float)
            fail(loc, "parameter \"" + name + "\" is a " + parameterTypeName(c_.parameters[p].type) +
                          ", expected a float");
        return p;
    }

    void parseStates(const json& ss) {
        arr(ss, "/states");
        if (ss.empty()) fail("/states", "a controller needs at least one state");
        for (size_t i = 0; i < ss.size(); ++i) {
            std::string loc = "/states/" + std::to_string(i);
            const json& sj = ss[i];
            onlyKeys(sj, loc, {"name", "clip", "blend", "speed", "speedParameter"});
            AnimState s;
            s.name = str(need(sj, "name", loc), loc + "/name");
            if (s.name.empty()) fail(loc + "/name", "a state needs a name");
            // parseTransitions tests for "any" before it looks up states, so a state with this
            // name could never be the source of a transition.
            if (s.name == "any") fail(loc + "/name", "\"any\" is reserved for transitions from any state");
            if (c_.findState(s.name) >= 0) fail(loc + "/name", "state \"" + s.name + "\" is defined twice");
            const json* clip = opt(sj, "clip");
            const json* blend = opt(sj, "blend");
            if (clip && blend) fail(loc, "a state has either a clip or a blend, not both");
            // A plain clip is stored as a single motion with threshold 0, in the same list a blend
            // fills. A state with neither key is accepted and has no motions.
            if (clip) s.motions.push_back({clipByName(*clip, loc + "/clip"), 0});
            if (blend) {
                std::string bl = loc + "/blend";
                onlyKeys(*blend, bl, {"parameter", "motions"});
                s.blendParameter = floatParam(need(*blend, "parameter", bl), bl + "/parameter");
                const json& ms = arr(need(*blend, "motions", bl), bl + "/motions");
                if (ms.empty()) fail(bl + "/motions", "a blend needs at least one motion");
                for (size_t k = 0; k < ms.size(); ++k) {
                    std::string ml = bl + "/motions/" + std::to_string(k);
                    onlyKeys(ms[k], ml, {"clip", "threshold"});
                    AnimMotion m;
                    m.clip = clipByName(need(ms[k], "clip", ml), ml + "/clip");
                    m.threshold = num(need(ms[k], "threshold", ml), ml + "/threshold");
                    // Keeps the motions sorted with no two thresholds equal: 0, 2, 4 passes and 0,
                    // 2, 2 fails on the third. The first motion has nothing to be compared with
                    // and may have any threshold, negative ones included.
                    if (!s.motions.empty() && m.threshold <= s.motions.back().threshold)
                        fail(ml + "/threshold", "thresholds must increase");
                    s.motions.push_back(m);
                }
            }
            if (auto* sp = opt(sj, "speed")) s.speed = num(*sp, loc + "/speed");
            if (auto* sp = opt(sj, "speedParameter"))
                s.speedParameter = floatParam(*sp, loc + "/speedParameter");
            c_.states.push_back(std::move(s));
        }
    }

    // Collects transitions from any state apart from the others and stores them first, so the
    // first anyCount entries are exactly those with from == -1. File order is kept within each
    // group: A to B, any to C, B to A is stored as any to C, A to B, B to A, with anyCount 1.
    void parseTransitions(const json& ts) {
        arr(ts, "/transitions");
        std::vector<AnimTransition> any, rest;
        for (size_t i = 0; i < ts.size(); ++i) {
            std::string loc = "/transitions/" + std::to_string(i);
            const json& tj = ts[i];
            onlyKeys(tj, loc,
                     {"from", "to", "conditions", "duration", "exitTime", "offset", "canTransitionToSelf"});
            AnimTransition t;
            std::string from = str(need(tj, "from", loc), loc + "/from");
            if (from == "any")
                t.from = -1;
            else if ((t.from = c_.findState(from)) < 0)
                fail(loc + "/from", "no state named \"" + from + "\" (or \"any\")");
            std::string to = str(need(tj, "to", loc), loc + "/to");
            if ((t.to = c_.findState(to)) < 0) fail(loc + "/to", "no state named \"" + to + "\"");
            if (auto* d = opt(tj, "duration")) {
                t.duration = num(*d, loc + "/duration");
                if (t.duration < 0) fail(loc + "/duration", "a crossfade cannot last less than 0 seconds");
            }
            if (auto* e = opt(tj, "exitTime")) {
                if (t.from < 0) fail(loc + "/exitTime", "a transition from any state has no exit time");
                t.hasExitTime = true;
                t.exitTime = num(*e, loc + "/exitTime");
                if (t.exitTime < 0) fail(loc + "/exitTime", "exit time cannot be negative");
            }
            if (auto* o = opt(tj, "offset")) {
                t.offset = num(*o, loc + "/offset");
                if (t.offset < 0 || t.offset > 1)
                    fail(loc + "/offset", "offset is a normalized time from 0 to 1");
            }
            if (auto* s = opt(tj, "canTransitionToSelf"))
                t.canTransitionToSelf = boolean(*s, loc + "/canTransitionToSelf");
            if (auto* cs = opt(tj, "conditions")) {
                arr(*cs, loc + "/conditions");
                for (size_t k = 0; k < cs->size(); ++k)
                    t.conditions.push_back(condition((*cs)[k], loc + "/conditions/" + std::to_string(k)));
            }
            // Checked after both keys have been read, as either one is enough. An empty conditions
            // array counts as having none.
            if (t.conditions.empty() && !t.hasExitTime)
                fail(loc, "a transition needs conditions or an exit time, or it would fire every frame");
            (t.from < 0 ? any : rest).push_back(std::move(t));
        }
        // Taken before the move below, which empties the list.
        c_.anyCount = any.size();
        c_.transitions = std::move(any);
        for (auto& t : rest) c_.transitions.push_back(std::move(t));
    }

    // Checks one condition against the type of its parameter. The parameter is resolved first
    // because its type decides the default mode, which modes are allowed and whether a threshold
    // is required or refused.
    AnimCondition condition(const json& cj, const std::string& loc) {
        onlyKeys(cj, loc, {"parameter", "mode", "threshold"});
        AnimCondition c;
        std::string name = str(need(cj, "parameter", loc), loc + "/parameter");
        c.parameter = c_.findParameter(name);
        if (c.parameter < 0) fail(loc + "/parameter", "no parameter named \"" + name + "\"");
        const AnimatorParameterType type = c_.parameters[c.parameter].type;
        const bool flag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        // Bool and trigger conditions may leave the mode out and then mean "if". A float or int
        // has no such default, so the empty string reaches the check below and fails unless the
        // file gives a mode.
        std::string mode = flag ? "if" : "";
        if (auto* m = opt(cj, "mode")) mode = str(*m, loc + "/mode");
        if (mode.empty()) fail(loc, std::string("a ") + parameterTypeName(type) + " condition needs a mode");
        static const std::pair<const char*, AnimCondMode> modes[] = {
            {"if", AnimCondMode::If},           {"ifNot", AnimCondMode::IfNot},
            {"greater", AnimCondMode::Greater}, {"less", AnimCondMode::Less},
            {"equals", AnimCondMode::Equals},   {"notEqual", AnimCondMode::NotEqual}};
        bool found = false;
        for (auto& [n, m] : modes)
            if (mode == n) {
                c.mode = m;
                found = true;
            }
        if (!found)
            fail(loc + "/mode",
                 "expected if, ifNot, greater, less, equals or notEqual, got \"" + mode + "\"");
        // A bool takes if and ifNot, a trigger just if, and the numeric types take the four
        // comparisons. So "greater" on a bool fails, and so does "ifNot" on a trigger.
        const bool ok = type == AnimatorParameterType::Bool
                            ? (c.mode == AnimCondMode::If || c.mode == AnimCondMode::IfNot)
                        : type == AnimatorParameterType::Trigger
                            ? c.mode == AnimCondMode::If
                            : !(c.mode == AnimCondMode::If || c.mode == AnimCondMode::IfNot);
        if (!ok) {
            const char* allowed = type == AnimatorParameterType::Bool ? "if or ifNot"
                                  : type == AnimatorParameterType::Trigger
                                      ? "if"
                                      : "greater, less, equals or notEqual";
            fail(loc + "/mode", "parameter \"" + name + "\" is a " + parameterTypeName(type) +
                                    "; its conditions take " + allowed);
        }
        if (!flag) {
            const json& th = need(cj, "threshold", loc);
            // An int parameter's threshold goes through the integer check before it is stored as a
            // float, the one type AnimCondition uses for both.
            c.threshold = type == AnimatorParameterType::Int
                              ? static_cast<float>(whole(th, loc + "/threshold"))
                              : num(th, loc + "/threshold");
        } else if (opt(cj, "threshold")) {
            // Refused instead of ignored, so a threshold on a bool or trigger is reported to
            // whoever wrote the file.
            fail(loc + "/threshold",
                 std::string("a ") + parameterTypeName(type) + " condition has no threshold");
        }
        return c;
    }

    JsonReader r_;
    // Held by reference: the controller must outlive the parser, which both callers ensure by
    // using a temporary Parser on an object they own.
    AnimatorController& c_;
};

// Returns the cached controller for this path or builds it, so animators in one World that load
// the same path share one object. The result is a shared_ptr<void> to fit the loader registry.
std::shared_ptr<void> loadControllerAsset(World& w, const std::string& rel) {
    auto& cache = w.service<AnimatorSystem>().controllers;
    auto it = cache.find(rel);
    if (it != cache.end()) return it->second;
    auto c = std::make_shared<AnimatorController>();
    c->path = rel;
    Parser(rel, *c).parse(readJsonFile(w, rel));
    // Added only after the parse has succeeded, so a file with a mistake leaves nothing in the
    // cache and is read again on the next request.
    cache.emplace(rel, c);
    return c;
}

// Its constructor runs during static initialization through the registerLoader object below, which
// enters the loader and reloader without any explicit call.
struct RegisterLoader {
    RegisterLoader() {
        registerAssetLoader(typeid(AnimatorController), &loadControllerAsset);
        // Running animators keep the controller they hold (their state indexes belong to it); a rebuilt
        // level builds the new one.
        registerAssetReloader([](World& w, const std::string& rel) {
            // Looks the system up without creating it: a World that has no AnimatorSystem has no
            // cached controllers to reload, and the result is false.
            AnimatorSystem* s = w.findService<AnimatorSystem>();
            return s && reloadCached(s->controllers, rel, [&] { loadControllerAsset(w, rel); });
        });
    }
} registerLoader;

}  // namespace

// Each call builds a new controller. `file` is not opened; it names the text in error messages and
// becomes the controller's path.
std::shared_ptr<AnimatorController> parseAnimatorController(const std::string& text,
                                                            const std::string& file) {
    auto c = std::make_shared<AnimatorController>();
    c->path = file;
    Parser(file, *c).parse(parseJsonText(text, file));
    return c;
}

Asset<AnimatorController> loadAnimatorController(World& w, std::string_view path) {
    // The checked path is what gets used as the cache key and stored in the Asset, so it has to be
    // obtained before the load.
    std::string rel = checkContentPath(w, path, "animator controller");
    return Asset<AnimatorController>(
        std::static_pointer_cast<AnimatorController>(loadControllerAsset(w, rel)), rel);
}

}  // namespace sf
