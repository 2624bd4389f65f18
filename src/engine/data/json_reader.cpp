// The one reader of JSON data files: locations, checked values and the file itself.
#include "data/json_reader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "data/source.h"

namespace sf {

using json = nlohmann::json;

namespace {
// "#rrggbb" or "#rrggbbaa"; false when the text is not one of those.
bool parseHexColor(std::string_view s, Color& out) {
    // The length test comes first so that s[0] exists, and the digit test means the stoi calls
    // below cannot meet a character they would throw on.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
        s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string_view::npos)
        return false;
    auto h = [&](size_t i) {
        return static_cast<float>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)) / 255.0f;
    };
    // "#ff8000" gives h(1) = 255/255 = 1, h(3) = 128/255, about 0.502, and h(5) = 0, with alpha 1
    // because there is no fourth pair.
    out = {h(1), h(3), h(5), s.size() == 9 ? h(7) : 1.0f};
    return true;
}
}  // namespace

std::string jsonKindOf(const json& j) {
    using t = json::value_t;
    // Scalars are quoted in full, an array gives just its length and an object nothing of its
    // content, so a large container does not flood the message. Integers and floats alike fall to
    // the default case.
    switch (j.type()) {
        case t::null:
            return "null";
        case t::boolean:
            return j.get<bool>() ? "true" : "false";
        case t::string:
            return "the string " + j.dump();
        case t::array:
            return "an array of " + std::to_string(j.size());
        case t::object:
            return "an object";
        default:
            return "the number " + j.dump();
    }
}

std::string JsonReader::where() const {
    return "content/" + file_ + ": " + (loc_.empty() ? std::string("/") : loc_);
}

void JsonReader::fail(const std::string& what) const {
    throw LoadError(where() + ": " + what);
}

// Saves the length before appending, and the destructor cuts back to it: at "/a" a step to "b"
// makes "/a/b", and its end leaves "/a". Steps must therefore end in the reverse order of their
// making, which scoped locals give. An exception unwinds them too, but fail() has built its
// message by then.
JsonReader::Step::Step(JsonReader& r, std::string_view key) : r_(r), len_(r.loc_.size()) {
    r_.loc_ += '/';
    r_.loc_ += key;
}

JsonReader::Step::Step(JsonReader& r, size_t index) : r_(r), len_(r.loc_.size()) {
    r_.loc_ += '/';
    r_.loc_ += std::to_string(index);
}

bool JsonReader::boolean(const json& j) const {
    if (!j.is_boolean()) fail("expected true or false, got " + jsonKindOf(j));
    return j.get<bool>();
}

int32_t JsonReader::integer(const json& j) const {
    // Checked before the signed read, which would wrap values past 2^63 into range.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
        fail("number " + j.dump() + " does not fit a 32-bit integer");
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) fail("number " + j.dump() + " does not fit a 32-bit integer");
        return static_cast<int32_t>(v);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // 3.0 passes as 3. A whole value out of range, such as 3000000000.0, gets the 32-bit
        // message on the next line, and 2.5 falls through to the whole-number one. The range is
        // tested before the cast, since casting a double that does not fit is undefined.
        if (d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX) return static_cast<int32_t>(d);
        if (d == std::floor(d)) fail("number " + j.dump() + " does not fit a 32-bit integer");
        fail("expected a whole number, got " + j.dump());
    }
    fail("expected a whole number, got " + jsonKindOf(j));
}

float JsonReader::number(const json& j) const {
    if (!j.is_number()) fail("expected a number, got " + jsonKindOf(j));
    double d = j.get<double>();
    // Tested as a double, because 1e39 is a finite double that has no finite 32-bit float.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        fail("number " + j.dump() + " is not a finite 32-bit float");
    return static_cast<float>(d);
}

const std::string& JsonReader::string(const json& j) const {
    if (!j.is_string()) fail("expected a string, got " + jsonKindOf(j));
    return j.get_ref<const std::string&>();
}

// `out` must have room for `hi` values. With fewer numbers in the array the rest of `out` is left
// as the caller set it, which colour() uses for its default alpha. A bad number is reported at its
// own index.
size_t JsonReader::numbers(const json& j, size_t lo, size_t hi, float* out) {
    if (!j.is_array() || j.size() < lo || j.size() > hi)
        fail("expected an array of " + std::to_string(lo) + (hi != lo ? " to " + std::to_string(hi) : "") +
             " numbers, got " + jsonKindOf(j));
    for (size_t i = 0; i < j.size(); ++i) {
        Step s(*this, i);
        out[i] = number(j[i]);
    }
    return j.size();
}

Vec2 JsonReader::vec2(const json& j) {
    float a[2];
    numbers(j, 2, 2, a);
    return {a[0], a[1]};
}

Vec3 JsonReader::vec3(const json& j) {
    float a[3];
    numbers(j, 3, 3, a);
    return {a[0], a[1], a[2]};
}

Color JsonReader::colour(const json& j) {
    if (j.is_string()) {
        Color c;
        if (parseHexColor(j.get<std::string>(), c)) return c;
        fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a], got " + jsonKindOf(j));
    }
    float a[4] = {0, 0, 0, 1};
    numbers(j, 3, 4, a);
    return {a[0], a[1], a[2], a[3]};
}

const json& JsonReader::array(const json& j, const char* what) const {
    if (!j.is_array()) fail(std::string("expected ") + what + ", got " + jsonKindOf(j));
    return j;
}

const json& JsonReader::object(const json& j, const char* what) const {
    if (!j.is_object()) fail(std::string("expected ") + what + ", got " + jsonKindOf(j));
    return j;
}

void JsonReader::onlyKeys(const json& obj, std::initializer_list<std::string_view> keys) {
    object(obj);
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (std::find(keys.begin(), keys.end(), it.key()) != keys.end()) continue;
        std::string list;
        for (std::string_view k : keys) (list += list.empty() ? "" : ", ") += k;
        Step s(*this, it.key());
        fail("unknown field \"" + it.key() + "\" (expected one of " + list + ")");
    }
}

const json& JsonReader::required(const json& obj, const char* key) const {
    auto it = obj.find(key);
    if (it == obj.end()) fail(std::string("missing \"") + key + "\"");
    return *it;
}

const json* JsonReader::optional(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

json parseJsonText(const std::string& text, const std::string& file) {
    const std::string name = "content/" + file;
    // The out_of_range handler must come before the one for json::exception, its base class, or it
    // would not be reached.
    try {
        return json::parse(text);
    } catch (const json::out_of_range& e) {
        // A number too large for a double: the message quotes the literal but says not where it is.
        std::string what = e.what(), where;
        const size_t q = what.find('\''), q2 = what.rfind('\'');
        if (q != std::string::npos && q2 > q)
            if (size_t at = text.find(what.substr(q + 1, q2 - q - 1)); at != std::string::npos) {
                // Offsets count from 0 and columns from 1: with a newline at offset 10 and the
                // literal at 14, the column is 14 - 10 = 4. On the first line there is no newline
                // before it, and the column is at + 1.
                const size_t nl = text.rfind('\n', at);
                where = "line " + std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')) +
                        ", column " + std::to_string(nl == std::string::npos ? at + 1 : at - nl) + ": ";
            }
        throw LoadError(name + ": not valid JSON: " + where + what);
    } catch (const json::exception& e) {
        throw LoadError(name + ": not valid JSON: " + e.what());
    }
}

// std::hash is fixed only within one run of the program, so the result must not be saved and
// compared in a later run.
size_t hashText(const std::string& text) {
    return std::hash<std::string>{}(text);
}

void checkDataFile(const std::string& full, const std::string& rel) {
    // Checked before opening: opening a pipe waits for a writer, and a device may never end.
    std::error_code ec;
    // The error_code overload reports trouble without throwing. A missing file gives a status for
    // which exists() is false, and the last test below reports it.
    const auto st = std::filesystem::status(full, ec);
    if (std::filesystem::is_directory(st))
        throw LoadError("content/" + rel + ": is a directory, not a data file");
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        throw LoadError("content/" + rel + ": is not a regular file");
    if (!std::filesystem::exists(st)) throw LoadError("content/" + rel + ": cannot be read");
}

json readJsonAt(const std::string& full, const std::string& rel, size_t* hash) {
    checkDataFile(full, rel);
    std::ifstream in(full, std::ios::binary);
    if (!in) throw LoadError("content/" + rel + ": cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    // Set before parsing, so the caller has the hash of the bytes even when the text turns out not
    // to be valid JSON.
    if (hash) *hash = hashText(ss.str());
    return parseJsonText(ss.str(), rel);
}

json readJsonFile(const World& w, const std::string& rel, size_t* hash) {
    return readJsonAt(w.contentPath(rel), rel, hash);
}

}  // namespace sf
