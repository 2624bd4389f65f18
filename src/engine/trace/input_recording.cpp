/*
 * Writes the per-frame input of a run to a text file, one JSON object per line after a header
 * line, and feeds such a file back into a World later. Held state (pointer, keys, touches, screen
 * size) is written only when it changes, so each frame line is a difference against the lines
 * before it and they must be read in order. Presses, releases, key downs and pause toggles belong
 * to a single frame. The recorder folds runs of idle frames into one counted line. The replay
 * parses the whole file once when opened, then rewinds and parses it again as frames are asked
 * for.
 */
#include "engine/trace/input_recording.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "engine/trace/json_line.h"
#include "platform/engine.h"
#include "platform/float_text.h"

namespace sf {

namespace {

// Written into the header by the recorder and compared for equality by the reader, so raising it
// makes existing recordings unreadable unless the reader changes too.
constexpr int kVersion = 1;
// Also the size of the replay's line buffer, so readLine must stop here rather than grow it.
constexpr size_t kMaxLine = 64 * 1024;
// Shared by both sides: the recorder starts a new line when a run reaches this count, so it never
// writes an "n" that the parser refuses.
constexpr int64_t kMaxRepeat = 1'000'000'000;
// Bounds the sum of all repeat counts. The check runs after each addition of at most kMaxRepeat,
// so the 64-bit total cannot overflow before it is caught.
constexpr int64_t kMaxFrames = int64_t{1} << 40;

// Compares representations, not values: 0.0 and -0.0 count as a change, and a NaN equals the same
// NaN. With == a sign change of zero would go unrecorded and a NaN would look changed on every
// frame.
bool sameBits(float a, float b) {
    return floatBits(a) == floatBits(b);
}
bool sameBits(Vec2 a, Vec2 b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y);
}

// Order matters: the same touches in another order count as a change, which costs one more line
// but keeps the replayed list in the order it had.
bool sameTouches(const std::vector<Touch>& a, const std::vector<Touch>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].phase != b[i].phase || !sameBits(a[i].position, b[i].position))
            return false;
    return true;
}

void intList(std::string& out, const std::vector<int32_t>& v) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        jsonl::number(out, int64_t{v[i]});
    }
    out += ']';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Recording

InputRecorder::InputRecorder(const std::string& path, const RecordingHeader& h) : path_(path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Thrown before any member needs cleaning up; there is no half-open recorder for callers to
    // handle.
    if (!f) throw std::runtime_error("cannot write the input recording " + path);
    file_ = std::make_unique<OutFile>(f, "the input recording", path);
    std::string head = "{\"slapfly-input\":";
    jsonl::number(head, int64_t{kVersion});
    jsonl::key(head, "scene");
    jsonl::string(head, h.scene);
    if (h.hasSeed) {
        jsonl::key(head, "seed");
        // The largest 64-bit unsigned value has 20 digits, so 24 bytes suffice and the result's
        // error code needs no check. The seed does not go through the int64_t path because its
        // upper half would not fit there.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, h.seed);
        head.append(buf, r.ptr);
    }
    jsonl::key(head, "width");
    jsonl::number(head, int64_t{h.width});
    jsonl::key(head, "height");
    jsonl::number(head, int64_t{h.height});
    head += "}\n";
    file_->write(head.data(), head.size());
    // Pushes the header out at once, so it does not wait for the first frame line.
    file_->flush();
    // The header's size is the baseline for the "screen" field: the first frame writes one only if
    // the world's size already differs. The replay starts its frame state from the same two header
    // values.
    screenW_ = h.width;
    screenH_ = h.height;
    line_.reserve(256);
    pending_.reserve(256);
}

InputRecorder::~InputRecorder() {
    // After an explicit close() nothing is pending any more, so this second pass adds no line.
    close();
}

std::string InputRecorder::close() {
    // The last run of frames is still in memory at this point; closing the file without this would
    // drop it.
    writePending();
    return file_->close();
}

// Builds the line for one frame by comparing the world's raw input with the members that hold the
// last written state, updating each member as its field is written. A member changed without its
// field being written would make every later difference wrong on replay.
void InputRecorder::record(World& w, float real, bool togglePause) {
    // The world counts NaN and negative times as 0 and clamps large ones, so these replay the same.
    if (!(real >= 0.0f)) real = 0.0f;
    // The parser accepts finite numbers only, so an infinite time has to become the largest finite
    // one or the file would be refused.
    if (std::isinf(real)) real = FLT_MAX;
    const RawInput& r = w.input().raw();
    std::string& s = line_;
    s.clear();
    s += "{\"dt\":";
    jsonl::number(s, real);
    // Remembers the length with only the time in it; any field added below makes the line longer,
    // which is how an idle frame is told apart further down.
    const size_t plainSize = s.size();
    if (r.pointerHeld != held_) {
        held_ = r.pointerHeld;
        jsonl::key(s, "held");
        jsonl::boolean(s, held_);
    }
    if (!sameBits(r.pointer, pos_)) {
        pos_ = r.pointer;
        jsonl::key(s, "p");
        s += '[';
        jsonl::number(s, pos_.x);
        s += ',';
        jsonl::number(s, pos_.y);
        s += ']';
    }
    // A count, not a flag, so several presses within one frame survive. It is written whenever it
    // is nonzero and never compared with the previous frame, because the parser resets it to 0 on
    // each line.
    if (r.pointerDowns) {
        jsonl::key(s, "down");
        jsonl::number(s, int64_t{r.pointerDowns});
    }
    if (r.pointerUps) {
        jsonl::key(s, "up");
        jsonl::number(s, int64_t{r.pointerUps});
    }
    // The whole list is written, not the keys that changed. Releasing the last key therefore
    // writes "keys":[], which empties the list on replay.
    if (r.keysHeld != keys_) {
        keys_.assign(r.keysHeld.begin(), r.keysHeld.end());
        jsonl::key(s, "keys");
        intList(s, keys_);
    }
    if (!r.keyDowns.empty()) {
        jsonl::key(s, "kd");
        intList(s, r.keyDowns);
    }
    // Touches persist like held keys: a touch that keeps its phase and position writes nothing and
    // the replay goes on reporting it. Any difference writes the complete list, each touch as [id,
    // x, y, phase].
    if (!sameTouches(r.touches, touches_)) {
        touches_.assign(r.touches.begin(), r.touches.end());
        jsonl::key(s, "touches");
        s += '[';
        for (size_t i = 0; i < touches_.size(); ++i) {
            const Touch& t = touches_[i];
            if (i) s += ',';
            s += '[';
            jsonl::number(s, int64_t{t.id});
            s += ',';
            jsonl::number(s, t.position.x);
            s += ',';
            jsonl::number(s, t.position.y);
            s += ',';
            jsonl::number(s, int64_t{static_cast<int32_t>(t.phase)});
            s += ']';
        }
        s += ']';
    }
    if (w.screenWidth() != screenW_ || w.screenHeight() != screenH_) {
        screenW_ = w.screenWidth();
        screenH_ = w.screenHeight();
        jsonl::key(s, "screen");
        s += '[';
        jsonl::number(s, int64_t{screenW_});
        s += ',';
        jsonl::number(s, int64_t{screenH_});
        s += ']';
    }
    if (togglePause) {
        jsonl::key(s, "pause");
        s += "true";
    }
    s += '}';
    ++frames_;
    // Runs of frames with nothing but the same time become one line with a count.
    const bool plain = s.size() == plainSize + 1;
    // Equal text means equal time, since the pending line still lacks its count. Three frames of
    // {"dt":0.5} leave that text pending with a count of 3; a following {"dt":0.25} differs, so
    // the run is written and a new one starts.
    if (plain && pendingCount_ > 0 && pendingCount_ < kMaxRepeat && pending_ == s) {
        ++pendingCount_;
        return;
    }
    writePending();
    // Assigning, rather than swapping or moving, keeps the capacity of both strings, so steady
    // recording does not allocate.
    pending_.assign(s);
    pendingCount_ = plain ? 1 : -1;  // -1: a line that never merges
}

// Writes the held-back line, if there is one, and marks it as gone. A count of 1 or -1 writes the
// text unchanged.
void InputRecorder::writePending() {
    if (pendingCount_ == 0) return;
    if (pendingCount_ > 1) {
        // Takes off the closing brace to append the count, so {"dt":0.5} seen three times becomes
        // {"dt":0.5,"n":3}.
        pending_.pop_back();
        jsonl::key(pending_, "n");
        jsonl::number(pending_, pendingCount_);
        pending_ += '}';
    }
    pending_ += '\n';
    file_->write(pending_.data(), pending_.size());
    file_->flush();
    pendingCount_ = 0;
}

// Ends the current run early. If idle frames with the same time follow, they start a new line, so
// five frames may be stored as 3 and 2; they replay the same.
void InputRecorder::flush() {
    writePending();
    file_->flush();
}

// ---------------------------------------------------------------------------------------------
// Reading: a strict parser for the flat objects of this format, with no allocation per line.

struct InputReplay::Parser {
    // Keeps pointers into the caller's buffer and copies nothing, so the buffer must not change or
    // be refilled while the parser is in use.
    Parser(const char* b, size_t n) : begin(b), p(b), end(b + n) {}
    const char* begin;
    const char* p;
    const char* end;
    const char* errAt = nullptr;
    std::string msg;

    // Keeps the first error only, since the innermost failure is the most exact and callers may
    // fail again on the way out. It returns false so that a parse step can end with "return
    // fail(...)".
    bool fail(const char* at, std::string m) {
        if (!errAt) {
            errAt = at;
            msg = std::move(m);
        }
        return false;
    }
    void ws() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    }
    bool expect(char c, const char* what) {
        ws();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return fail(p, std::string("expected ") + what);
    }
    // Skips blanks but leaves the character itself in place; callers advance past it themselves.
    bool peek(char c) {
        ws();
        return p < end && *p == c;
    }
    // Field names are plain ASCII without escapes.
    bool name(std::string_view& out) {
        ws();
        const char* at = p;
        if (p >= end || *p != '"') return fail(p, "expected a field name in quotes");
        ++p;
        const char* s = p;
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
        if (p >= end || *p != '"') return fail(at, "bad field name");
        // A view into the line buffer, valid until the next line is read into it.
        out = std::string_view(s, static_cast<size_t>(p - s));
        ++p;
        return true;
    }
    // The fields of one object up to its closing brace: each name one of `names`, at most once (marked in
    // `seen`); `field(which, at)` reads the value of names[which].
    template <size_t N, class Field>
    bool fields(const char* const (&names)[N], bool (&seen)[N], const char* unknown, Field&& field) {
        for (;;) {
            // Blanks are skipped first so that an error column points at the field's name, not at
            // the space before it.
            const char* at = (ws(), p);
            std::string_view n;
            // A name is required on every pass, so a comma before the closing brace is an error.
            if (!name(n) || !expect(':', ":")) return false;
            size_t which = N;
            for (size_t i = 0; i < N; ++i)
                if (n == names[i]) which = i;
            if (which == N) return fail(at, std::string(unknown) + " \"" + std::string(n) + "\"");
            // Without this a repeated field would silently win over the first one.
            if (seen[which]) return fail(at, "field \"" + std::string(n) + "\" given twice");
            seen[which] = true;
            if (!field(which, at)) return false;
            if (peek(',')) {
                ++p;
                continue;
            }
            return expect('}', "} or ,");
        }
    }
    // Admits only a minus sign or a digit, which turns away a leading plus sign and words such as
    // nan before a conversion is tried.
    bool numberStart() {
        ws();
        return p < end && (*p == '-' || (*p >= '0' && *p <= '9'));
    }
    bool real(float& out, const char* field) {
        const char* at = p;
        if (!numberStart()) return fail(p, std::string("\"") + field + "\" needs a number");
        // Taken again because numberStart() has moved past blanks; the error column should be that
        // of the number.
        at = p;
        const char* next = floatFromChars(p, end, out);
        if (!next || !std::isfinite(out))
            return fail(at, std::string("\"") + field + "\" is not a finite number");
        p = next;
        return true;
    }
    bool integer(int64_t& out, int64_t lo, int64_t hi, const char* field) {
        if (!numberStart()) return fail(p, std::string("\"") + field + "\" needs a whole number");
        const char* at = p;
        auto r = std::from_chars(p, end, out);
        // The conversion stops at the first character that is not a digit, so 1.5 would read as 1
        // and 1e3 as 1. Looking at the next character reports these as bad numbers here instead of
        // as a missing comma later. The range test comes last, when the value is known to be set.
        if (r.ec != std::errc() || (r.ptr < end && (*r.ptr == '.' || *r.ptr == 'e' || *r.ptr == 'E')) ||
            out < lo || out > hi)
            return fail(at, std::string("\"") + field + "\" must be a whole number in " + std::to_string(lo) +
                                ".." + std::to_string(hi));
        p = r.ptr;
        return true;
    }
    // Separate from integer() because a seed may exceed the signed 64-bit range. The minus sign is
    // refused before the conversion.
    bool u64(uint64_t& out, const char* field) {
        if (!numberStart() || *p == '-')
            return fail(p, std::string("\"") + field + "\" needs a whole number");
        const char* at = p;
        auto r = std::from_chars(p, end, out);
        if (r.ec != std::errc())
            return fail(at, std::string("\"") + field + "\" is not a 64-bit whole number");
        p = r.ptr;
        return true;
    }
    bool boolean(bool& out, const char* field) {
        ws();
        // The length is tested first because the line is not terminated by a zero byte; memcmp
        // must not run past its end.
        if (end - p >= 4 && std::memcmp(p, "true", 4) == 0) {
            out = true;
            p += 4;
            return true;
        }
        if (end - p >= 5 && std::memcmp(p, "false", 5) == 0) {
            out = false;
            p += 5;
            return true;
        }
        return fail(p, std::string("\"") + field + "\" needs true or false");
    }
    bool text(std::string& out, const char* field) {
        ws();
        if (p >= end || *p != '"') return fail(p, std::string("\"") + field + "\" needs a string");
        ++p;
        out.clear();
        while (p < end && *p != '"') {
            const char c = *p;
            if (static_cast<unsigned char>(c) < 0x20) return fail(p, "control character in a string");
            if (c != '\\') {
                // Bytes of 0x80 and above are copied as they are, with no check that they form
                // valid UTF-8.
                out += c;
                ++p;
                continue;
            }
            if (end - p < 2) return fail(p, "unfinished escape");
            const char e = p[1];
            p += 2;
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    unsigned v = 0;
                    // Ensures that the four digits lie inside the line before p + 4 is used.
                    if (end - p < 4) return fail(p, "short \\u escape");
                    auto r = std::from_chars(p, p + 4, v, 16);
                    // The end pointer is compared as well, since something like 12g4 converts
                    // without error but stops after two digits.
                    if (r.ec != std::errc() || r.ptr != p + 4) return fail(p, "bad \\u escape");
                    p += 4;
                    if (v < 0x80)
                        out += static_cast<char>(v);
                    else if (v < 0x800) {
                        // Encodes the value as UTF-8. U+00E9 takes this two-byte branch: 0xE9 >> 6
                        // is 3, giving 0xC3, and its low six bits are 0x29, giving 0xA9. U+20AC
                        // takes the three-byte branch below and becomes 0xE2 0x82 0xAC.
                        out += static_cast<char>(0xC0 | (v >> 6));
                        out += static_cast<char>(0x80 | (v & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (v >> 12));
                        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (v & 0x3F));
                    }
                    break;
                }
                default:
                    // Both characters of the escape have been passed already, so p - 1 is the
                    // letter after the backslash.
                    return fail(p - 1, "unknown escape");
            }
        }
        if (p >= end) return fail(p, "unfinished string");
        ++p;
        return true;
    }
    // [a, b, ...] of whole numbers into out (at most cap).
    bool intArray(int32_t* out, int cap, int& count, const char* field) {
        if (!expect('[', "[")) return false;
        count = 0;
        if (peek(']')) {
            ++p;
            return true;
        }
        for (;;) {
            int64_t v;
            // Tested before the next number is read, so out[cap] is never written; exactly cap
            // entries are accepted.
            if (count >= cap)
                return fail(
                    p, std::string("\"") + field + "\" has more than " + std::to_string(cap) + " entries");
            if (!integer(v, INT32_MIN, INT32_MAX, field)) return false;
            out[count++] = static_cast<int32_t>(v);
            if (peek(',')) {
                ++p;
                continue;
            }
            return expect(']', "] or ,");
        }
    }
    bool vec2(Vec2& out, const char* field) {
        return expect('[', "[") && real(out.x, field) && expect(',', ",") && real(out.y, field) &&
               expect(']', "]");
    }
    bool touches(RecordedFrame& f) {
        if (!expect('[', "[")) return false;
        f.touchCount = 0;
        if (peek(']')) {
            ++p;
            return true;
        }
        for (;;) {
            if (f.touchCount >= RecordedFrame::kMaxTouches)
                return fail(p, "\"touches\" has more than " + std::to_string(RecordedFrame::kMaxTouches) +
                                   " entries");
            // The slot is counted before it is filled. A failure leaves it half filled, which is
            // harmless because both callers of frame() give up on the recording when it fails.
            Touch& t = f.touches[f.touchCount++];
            int64_t id, phase;
            if (!expect('[', "[") || !integer(id, INT32_MIN, INT32_MAX, "touches") || !expect(',', ",") ||
                !real(t.position.x, "touches") || !expect(',', ",") || !real(t.position.y, "touches") ||
                !expect(',', ",") || !integer(phase, 0, 3, "touches") || !expect(']', "]"))
                return false;
            t.id = static_cast<int32_t>(id);
            t.phase = static_cast<Touch::Phase>(phase);
            if (peek(',')) {
                ++p;
                continue;
            }
            return expect(']', "] or ,");
        }
    }

    // One frame line: `f` holds the state from the line before; events start cleared.
    bool frame(RecordedFrame& f, int64_t& repeat) {
        // The parser resets these because a line leaves out events that did not happen. Everything
        // else in the frame keeps its earlier value unless the line names it; the time needs no
        // reset since each line must give it.
        f.downs = f.ups = 0;
        f.keyDownCount = 0;
        f.togglePause = false;
        repeat = 1;
        bool seen[11] = {};
        // The position of a name is the case number in the switch below, and index 0 is also the
        // required field. Inserting or reordering names means renumbering the cases.
        static constexpr const char* names[11] = {"dt",   "n",  "held",    "p",      "down", "up",
                                                  "keys", "kd", "touches", "screen", "pause"};
        if (!expect('{', "{ at the start of a frame")) return false;
        if (peek('}')) return fail(p, "a frame needs \"dt\"");
        const bool ok = fields(names, seen, "unknown field", [&](size_t which, const char* at) {
            int64_t v = 0;
            switch (which) {
                case 0:
                    if (!real(f.dt, "dt")) return false;
                    // Reported at the field's name rather than at the value, which has been
                    // consumed by now.
                    if (f.dt < 0) return fail(at, "\"dt\" must not be negative");
                    return true;
                case 1:
                    return integer(repeat, 1, kMaxRepeat, "n");
                case 2:
                    return boolean(f.held, "held");
                case 3:
                    return vec2(f.pos, "p");
                case 4: {
                    const bool ok = integer(v, 0, 1'000'000, "down");
                    f.downs = static_cast<int32_t>(v);
                    return ok;
                }
                case 5: {
                    const bool ok = integer(v, 0, 1'000'000, "up");
                    f.ups = static_cast<int32_t>(v);
                    return ok;
                }
                case 6:
                    return intArray(f.keys, RecordedFrame::kMaxKeys, f.keyCount, "keys");
                case 7:
                    return intArray(f.keyDowns, RecordedFrame::kMaxKeys, f.keyDownCount, "kd");
                case 8:
                    return touches(f);
                case 9: {
                    int64_t w = 0, h = 0;
                    const bool ok = expect('[', "[") && integer(w, 1, 16384, "screen") && expect(',', ",") &&
                                    integer(h, 1, 16384, "screen") && expect(']', "]");
                    f.screenW = static_cast<int>(w);
                    f.screenH = static_cast<int>(h);
                    return ok;
                }
                default:
                    return boolean(f.togglePause, "pause");
            }
        });
        if (!ok) return false;
        // Points at the start of the line, as a missing field has no position of its own.
        if (!seen[0]) return fail(begin, "a frame needs \"dt\"");
        ws();
        if (p != end) return fail(p, "text after the frame");
        return true;
    }

    bool header(RecordingHeader& h) {
        bool seen[5] = {};
        static constexpr const char* names[5] = {"slapfly-input", "scene", "seed", "width", "height"};
        if (!expect('{', "{ (the first line is the recording's header)")) return false;
        const bool ok = fields(names, seen, "unknown header field", [&](size_t which, const char* at) {
            int64_t v = 0;
            bool ok = true;
            switch (which) {
                case 0:
                    if (!integer(v, 1, INT32_MAX, "slapfly-input")) return false;
                    // The recorder writes the version first, so a file of another version fails
                    // here with a clear message before any header field it may have added is
                    // rejected as unknown.
                    if (v != kVersion)
                        return fail(at, "version " + std::to_string(v) +
                                            " is not known here (this build reads version " +
                                            std::to_string(kVersion) + ")");
                    h.version = static_cast<int>(v);
                    break;
                case 1:
                    ok = text(h.scene, "scene");
                    break;
                case 2:
                    ok = u64(h.seed, "seed"), h.hasSeed = true;
                    break;
                case 3:
                    // Zero is allowed here, unlike in a frame's "screen" field. apply() then
                    // leaves the world's size alone until some line gives a size.
                    ok = integer(v, 0, 16384, "width"), h.width = static_cast<int>(v);
                    break;
                default:
                    ok = integer(v, 0, 16384, "height"), h.height = static_cast<int>(v);
                    break;
            }
            return ok;
        });
        if (!ok) return false;
        // The version is the only required header field; it is what identifies the file as a
        // recording.
        if (!seen[0]) return fail(begin, "not a slapfly input recording (no \"slapfly-input\" version)");
        ws();
        if (p != end) return fail(p, "text after the header");
        return true;
    }
};

namespace {

// End means that no byte was left to read; a last line without a newline still comes back as Ok.
enum class LineRead { Ok, End, TooLong };

// Reads one line (without its newline) into buf; bytes are taken as they are, NULs included.
LineRead readLine(std::FILE* f, std::vector<char>& buf, size_t& len) {
    len = 0;
    int c;
    bool any = false;
    while ((c = std::getc(f)) != EOF) {
        any = true;
        // The newline test comes before the length test, so a line of exactly kMaxLine bytes
        // passes.
        if (c == '\n') return LineRead::Ok;
        // Not read on to the line's end: a line too long is an error either way, and may never end.
        if (len >= kMaxLine) return LineRead::TooLong;
        buf[len++] = static_cast<char>(c);
    }
    // A read error also ends the loop and looks like the end of the file here, which is why open()
    // asks ferror() once its loop is done.
    return any ? LineRead::Ok : LineRead::End;
}

// The carriage return is included so that an empty line in a file with CRLF endings is skipped as
// well.
bool blank(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r') return false;
    return true;
}

}  // namespace

// Returns null with a message in `error` on failure. The early returns need no cleanup of their
// own, because destroying r closes the file if it was opened.
std::unique_ptr<InputReplay> InputReplay::open(const std::string& path, std::string& error) {
    std::unique_ptr<InputReplay> r(new InputReplay());
    r->path_ = path;
    // Checked before opening: opening a pipe waits for a writer, and a device may never end.
    std::error_code ec;
    // A missing file passes both tests below and gets its message from the failed fopen instead.
    const auto st = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(st)) {
        error = path + ": is a directory, not an input recording";
        return nullptr;
    }
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        error = path + ": is not a regular file, not an input recording";
        return nullptr;
    }
    r->file_ = std::fopen(path.c_str(), "rb");
    if (!r->file_) {
        error = path + ": cannot open the input recording: " + std::strerror(errno);
        return nullptr;
    }
    // readLine writes by index without growing the buffer, so it must have its full size before
    // the first read.
    r->buf_.resize(kMaxLine);
    auto where = [&](int64_t line, const Parser& ps) {
        // The column is counted in bytes from 1: an error at the first byte of the line gives 0 +
        // 1.
        return path + ":" + std::to_string(line) + ":" + std::to_string(ps.errAt - ps.begin + 1) + ": " +
               ps.msg;
    };
    size_t len = 0;
    LineRead lr = readLine(r->file_, r->buf_, len);
    if (lr == LineRead::End) {
        error = path + ": empty file, not an input recording";
        return nullptr;
    }
    if (lr == LineRead::TooLong) {
        error = path + ":1: line longer than " + std::to_string(kMaxLine) + " bytes";
        return nullptr;
    }
    {
        Parser ps(r->buf_.data(), len);
        if (!ps.header(r->header_)) {
            error = where(1, ps);
            return nullptr;
        }
    }
    // The offset just after the header line, where playback starts once the check is done.
    const long body = std::ftell(r->file_);
    // Check every line now, so a bad file fails before the game runs rather than halfway.
    RecordedFrame scratch;
    int64_t line = 1;
    for (;;) {
        lr = readLine(r->file_, r->buf_, len);
        if (lr == LineRead::End) break;
        ++line;
        if (lr == LineRead::TooLong) {
            error = path + ":" + std::to_string(line) + ": line longer than " + std::to_string(kMaxLine) +
                    " bytes";
            return nullptr;
        }
        if (blank(r->buf_.data(), len)) continue;
        Parser ps(r->buf_.data(), len);
        int64_t repeat = 0;
        // The check uses the same frame() as playback, and one scratch frame for all lines, so
        // what passes here parses the same way later.
        if (!ps.frame(scratch, repeat)) {
            error = where(line, ps);
            return nullptr;
        }
        // Counts frames, not lines: a line with "n":3 adds 3.
        r->total_ += repeat;
        if (r->total_ > kMaxFrames) {
            error =
                path + ":" + std::to_string(line) + ": more than " + std::to_string(kMaxFrames) + " frames";
            return nullptr;
        }
    }
    // Tells a read error from the real end of the file. The seek also clears the end-of-file state
    // that the checking pass left behind.
    if (std::ferror(r->file_) || body < 0 || std::fseek(r->file_, body, SEEK_SET) != 0) {
        error = path + ": read error";
        return nullptr;
    }
    r->line_ = 1;
    // Frames carry the screen size forward, so the header's size holds until a line names another.
    r->frame_.screenW = r->header_.width;
    r->frame_.screenH = r->header_.height;
    return r;
}

InputReplay::~InputReplay() {
    if (file_) std::fclose(file_);
}

// Returns the replay's own frame, which the next call may overwrite; null means the end. Lines are
// parsed on top of the last frame, so none can be skipped.
const RecordedFrame* InputReplay::next() {
    if (played_ >= total_) return nullptr;
    // Serves the rest of a counted line without reading. The same frame is handed out again,
    // including any events on its line; the recorder writes a count only for lines that have none.
    if (repeat_ > 0) {
        --repeat_;
        ++played_;
        return &frame_;
    }
    size_t len = 0;
    for (;;) {
        // Checked when opened; a file changed since then ends the replay here.
        if (readLine(file_, buf_, len) != LineRead::Ok) {
            // Lowering the total to what was played makes every later call stop at the first test,
            // so playback cannot resume after a failed read.
            total_ = played_;
            return nullptr;
        }
        ++line_;
        if (!blank(buf_.data(), len)) break;
    }
    Parser ps(buf_.data(), len);
    int64_t repeat = 0;
    if (!ps.frame(frame_, repeat)) {
        total_ = played_;
        return nullptr;
    }
    // This call delivers the first of the repeats: "n":3 leaves 2 for the calls that follow.
    repeat_ = repeat - 1;
    ++played_;
    return &frame_;
}

// Replaces the world's raw input with that of the next frame. When the recording is over it
// returns false and leaves the world, `real` and `togglePause` untouched, so the caller must look
// at the result before using them.
bool InputReplay::apply(World& w, float& real, bool& togglePause) {
    const RecordedFrame* f = next();
    if (!f) return false;
    RawInput& r = w.input().raw();
    r.pointerHeld = f->held;
    r.pointer = f->pos;
    // The counts are assigned, not added, so presses already gathered in the raw input for this
    // frame are discarded.
    r.pointerDowns = f->downs;
    r.pointerUps = f->ups;
    r.keysHeld.assign(f->keys, f->keys + f->keyCount);
    r.keyDowns.assign(f->keyDowns, f->keyDowns + f->keyDownCount);
    r.touches.assign(f->touches, f->touches + f->touchCount);
    if (f->screenW > 0 && f->screenH > 0) w.setScreenSize(f->screenW, f->screenH);
    real = f->dt;
    togglePause = f->togglePause;
    return true;
}

}  // namespace sf
