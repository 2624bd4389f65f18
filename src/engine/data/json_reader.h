#pragma once
// The one reader of JSON data files: it knows which file and which JSON location it is at, and checks
// values the same way for every reader, so every data error reads "content/<file>: <location>: <what>".
#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace sf {

class JsonReader {
public:
    using json = nlohmann::json;

    explicit JsonReader(std::string file) : file_(std::move(file)) {}  // relative to content/

    const std::string& file() const { return file_; }
    // JSON pointer of the value being read; "" is the document itself.
    const std::string& location() const { return loc_; }
    // "content/<file>: <location>", the prefix of every error.
    std::string where() const;
    [[noreturn]] void fail(const std::string& what) const;

    // One step down (an object's key or an array's index) for the life of the step.
    class Step {
    public:
        Step(JsonReader& r, std::string_view key);
        Step(JsonReader& r, size_t index);
        ~Step() { r_.loc_.resize(len_); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        JsonReader& r_;
        size_t len_;
    };
    // Stands at a location met earlier (checks made after the walk) for the life of the visit.
    class Visit {
    public:
        Visit(JsonReader& r, std::string loc) : r_(r), saved_(std::move(r.loc_)) { r_.loc_ = std::move(loc); }
        ~Visit() { r_.loc_ = std::move(saved_); }
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

    private:
        JsonReader& r_;
        std::string saved_;
    };

    // Checks of the value at the current location; each fails naming what was expected and what was there.
    bool boolean(const json& j) const;
    int32_t integer(const json& j) const;  // whole numbers (3.0 too) that fit 32 bits
    float number(const json& j) const;     // finite and within a 32-bit float
    const std::string& string(const json& j) const;
    // An array of lo..hi numbers into out; returns how many.
    size_t numbers(const json& j, size_t lo, size_t hi, float* out);
    Vec2 vec2(const json& j);
    Vec3 vec3(const json& j);
    // "#rrggbb", "#rrggbbaa" or an array [r, g, b] / [r, g, b, a].
    Color colour(const json& j);
    // `what` names the expected shape in the error: "a list of objects", "an object with ...".
    const json& array(const json& j, const char* what = "a list") const;
    const json& object(const json& j, const char* what = "an object") const;

    // Keys of an object: an unknown key fails at its own location, listing the known ones.
    void onlyKeys(const json& obj, std::initializer_list<std::string_view> keys);
    // obj[key], failing at obj's location when it is absent.
    const json& required(const json& obj, const char* key) const;
    static const json* optional(const json& obj, const char* key);

private:
    std::string file_;
    std::string loc_;
};

// What a JSON value is, for "expected X, got Y" messages; never prints more than a scalar.
std::string jsonKindOf(const nlohmann::json& j);

// Reads and parses a data file under content/; throws LoadError naming the file and the place.
// `hash`: set to hashText of the bytes read.
nlohmann::json readJsonFile(const World& w, const std::string& rel, size_t* hash = nullptr);
// The same without a world, for a worker thread: `full` is the file's path, `rel` names it in errors.
nlohmann::json readJsonAt(const std::string& full, const std::string& rel, size_t* hash = nullptr);
// Throws LoadError unless `full` is a regular file (a pipe or a device would block the reader).
void checkDataFile(const std::string& full, const std::string& rel);
// The same checks for text already in memory, named as content/<file>.
nlohmann::json parseJsonText(const std::string& text, const std::string& file);

}  // namespace sf
