// Layout-keeping edits: a scan records where each object and member lies in the text, and the changed
// values are spliced in from the end of the text backwards so earlier offsets stay valid.
#include "data/json_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace sf {

using ojson = nlohmann::ordered_json;

namespace {

constexpr size_t npos = std::string::npos;

struct ObjectSpan {
    size_t open = 0;
    size_t firstKey = npos, lastKey = npos, lastEnd = npos;    // the first and last member
    std::map<std::string, std::pair<size_t, size_t>> members;  // key -> its value's [begin, end)
};

// Walks text that already parsed as JSON; objects are recorded by JSON pointer.
class Scanner {
public:
    explicit Scanner(const std::string& t) : t_(t) {}
    std::map<std::string, ObjectSpan> objects;
    void run() { value(""); }

private:
    void ws() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
    }
    char at() const {
        if (i_ >= t_.size()) throw std::runtime_error("JSON text ends early");
        return t_[i_];
    }
    static std::string escape(const std::string& key) {
        std::string out;
        for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        return out;
    }
    std::string string() {
        const size_t s = i_++;
        while (at() != '"') i_ += at() == '\\' ? 2 : 1;
        ++i_;
        return ojson::parse(t_.substr(s, i_ - s)).get<std::string>();
    }
    void value(const std::string& ptr) {
        ws();
        const char c = at();
        if (c == '{') return object(ptr);
        if (c == '[') return array(ptr);
        if (c == '"') {
            string();
            return;
        }
        while (i_ < t_.size() && std::string_view(",}] \n\r\t").find(t_[i_]) == std::string_view::npos) ++i_;
    }
    void object(const std::string& ptr) {
        ObjectSpan o;
        o.open = i_++;
        ws();
        while (at() != '}') {
            ws();
            const size_t ks = i_;
            const std::string key = string();
            ws();
            ++i_;  // ':'
            ws();
            const size_t vs = i_;
            value(ptr + "/" + escape(key));
            o.members[key] = {vs, i_};
            if (o.firstKey == npos) o.firstKey = ks;
            o.lastKey = ks;
            o.lastEnd = i_;
            ws();
            if (at() == ',') ++i_;
        }
        ++i_;
        objects[ptr] = std::move(o);
    }
    void array(const std::string& ptr) {
        ++i_;
        ws();
        for (size_t n = 0; at() != ']'; ++n) {
            value(ptr + "/" + std::to_string(n));
            ws();
            if (at() == ',') ++i_;
            ws();
        }
        ++i_;
    }
    const std::string& t_;
    size_t i_ = 0;
};

// One line, with the spacing people write by hand: [1, 2, 3], {"a": 1}.
std::string inlineText(const ojson& v) {
    if (v.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + inlineText(v[i]);
        return s + "]";
    }
    if (v.is_object()) {
        std::string s = "{";
        bool first = true;
        for (const auto& [k, e] : v.items()) {
            s += (first ? "" : ", ") + ojson(k).dump() + ": " + inlineText(e);
            first = false;
        }
        return s + "}";
    }
    return v.dump();
}

std::string indentOfLine(const std::string& t, size_t pos) {
    size_t b = t.rfind('\n', pos);
    b = b == npos ? 0 : b + 1;
    size_t e = b;
    while (e < t.size() && (t[e] == ' ' || t[e] == '\t')) ++e;
    return t.substr(b, e - b);
}

// The file's indent step: the leading spaces of its first indented line.
int indentStep(const std::string& t) {
    for (size_t nl = t.find('\n'); nl != npos && nl + 1 < t.size(); nl = t.find('\n', nl + 1)) {
        size_t e = nl + 1;
        while (e < t.size() && t[e] == ' ') ++e;
        if (e > nl + 1) return static_cast<int>(e - nl - 1);
    }
    return 2;
}

void setIn(ojson& doc, const JsonEdit& e) {
    ojson::json_pointer p(e.at);
    if (!doc.contains(p) || !doc[p].is_object()) throw std::runtime_error("no object at \"" + e.at + "\"");
    doc[p][e.key] = e.value;
}

}  // namespace

ojson floatValue(float f) {
    // The fewest significant digits that read back as f (the web build's library has no float to_chars).
    char buf[64];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return ojson(std::strtod(buf, nullptr));
}

std::string editJsonText(const std::string& text, const std::vector<JsonEdit>& given) {
    // The same member twice: the last value wins, in the first one's place.
    std::vector<JsonEdit> edits;
    for (const JsonEdit& e : given) {
        auto same = std::find_if(edits.begin(), edits.end(),
                                 [&](const JsonEdit& x) { return x.at == e.at && x.key == e.key; });
        if (same != edits.end())
            same->value = e.value;
        else
            edits.push_back(e);
    }
    ojson doc = ojson::parse(text);  // throws on text that is not JSON
    // A machine-written file stays machine-written: the same dump with the new values.
    for (int indent : {1, 2, 4}) {
        const std::string d = doc.dump(indent);
        if (text == d || text == d + "\n") {
            for (const JsonEdit& e : edits) setIn(doc, e);
            return doc.dump(indent) + (text.size() > d.size() ? "\n" : "");
        }
    }
    for (const JsonEdit& e : edits) setIn(doc, e);  // checks every `at` before the text is touched
    Scanner sc(text);
    sc.run();
    struct Patch {
        size_t begin, end;
        std::string with;
    };
    std::vector<Patch> patches;
    std::map<size_t, size_t> insertAt;  // insertion point -> its patch, so added keys keep their order
    const int step = indentStep(text);
    for (const JsonEdit& e : edits) {
        const ObjectSpan& o = sc.objects.at(e.at);
        const std::string member = ojson(e.key).dump() + ": ";
        if (auto m = o.members.find(e.key); m != o.members.end()) {
            const auto [b, en] = m->second;
            // A value laid out over several lines stays that way, at its own indent.
            std::string with = inlineText(e.value);
            if (text.substr(b, en - b).find('\n') != npos && (e.value.is_array() || e.value.is_object()) &&
                !e.value.empty()) {
                with = e.value.dump(step);
                const std::string base = "\n" + indentOfLine(text, b);
                for (size_t p = with.find('\n'); p != npos; p = with.find('\n', p + base.size()))
                    with.replace(p, 1, base);
            }
            patches.push_back({b, en, with});
            continue;
        }
        size_t pos;
        std::string with;
        if (o.lastEnd == npos) {
            pos = o.open + 1;
            with = member + inlineText(e.value);
        } else {
            pos = o.lastEnd;
            // One member per line where the object is written that way, else on the same line.
            const bool lines = text.substr(o.open, o.firstKey - o.open).find('\n') != npos;
            with = (lines ? ",\n" + indentOfLine(text, o.lastKey) : std::string(", ")) + member +
                   inlineText(e.value);
        }
        if (auto it = insertAt.find(pos); it != insertAt.end()) {
            patches[it->second].with += (o.lastEnd == npos ? ", " : "") + with;
            continue;
        }
        insertAt[pos] = patches.size();
        patches.push_back({pos, pos, with});
    }
    std::sort(patches.begin(), patches.end(),
              [](const Patch& a, const Patch& b) { return a.begin > b.begin; });
    std::string out = text;
    for (const Patch& p : patches) out.replace(p.begin, p.end - p.begin, p.with);
    return out;
}

}  // namespace sf
