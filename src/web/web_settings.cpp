// The settings store in the browser: the same keys and meaning as the desktop's SQLite store, written
// through to localStorage (synchronous, so a value is saved when the set returns and survives a tab kill).
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/float_text.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace {

// JS inside EM_JS is not C++: the formatter would break it.
// clang-format off
// Each returns 0 when the browser refuses (private mode, quota, storage switched off).
EM_JS(int, js_storage_probe, (), {
    try {
        var k = "slapfly/.probe";
        localStorage.setItem(k, "1");
        localStorage.removeItem(k);
        return 1;
    } catch (e) {
        return 0;
    }
});
// localStorage reports a full or disabled store by throwing, so the catch turns that into the 0
// that save() tests. Keys and values cross as UTF-8 pointers and are turned into JS strings here.
EM_JS(int, js_storage_set, (const char* key, const char* value), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});
EM_JS(int, js_storage_remove, (const char* key), {
    try {
        localStorage.removeItem(UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});
// Every entry under the prefix as "key\0value\0...", malloc'd (the caller frees); null when none.
EM_JS(char*, js_storage_entries, (const char* prefix), {
    var p = UTF8ToString(prefix);
    var parts = [];
    try {
        for (var i = 0; i < localStorage.length; ++i) {
            var k = localStorage.key(i);
            // Other entries of the same origin are skipped. The prefix is cut off, so the cache
            // holds bare keys, and a key with an empty value still pushes two parts, which keeps
            // the pairs in step.
            if (k != null && k.startsWith(p))
                parts.push(k.substring(p.length), localStorage.getItem(k) || "");
        }
    } catch (e) {
        // The caller takes null as "no entries", so a read that throws starts the session with an
        // empty cache.
        return 0;
    }
    if (parts.length == 0) return 0;
    var size = 1;
    for (var j = 0; j < parts.length; ++j) size += lengthBytesUTF8(parts[j]) + 1;
    var buf = _malloc(size);
    var at = buf;
    for (var j = 0; j < parts.length; ++j) {
        // The limit is what remains of the buffer. For key "a" with value "i:1" the size is 1 + 2
        // + 4 = 7: "a" and its zero fill bytes 0 to 1, "i:1" and its zero bytes 2 to 5, and the
        // closing zero goes in byte 6.
        stringToUTF8(parts[j], at, size - (at - buf));
        at += lengthBytesUTF8(parts[j]) + 1;
    }
    HEAPU8[at] = 0;
    return buf;
});
// Tells the player once, on the page, that nothing will be kept.
EM_JS(void, js_storage_notice, (const char* text), {
    if (window.slapflyNotice) window.slapflyNotice(UTF8ToString(text));
});
// clang-format on

constexpr const char* kPrefix = "slapfly/";

enum class Kind { Int, Float, String };
// One cached value. Only the field that matches kind means anything; the others may hold leftovers
// from an earlier type.
struct Entry {
    Kind kind = Kind::Int;
    int i = 0;
    float f = 0;
    std::string s;
};

// Stored text: "i:12", "f:0.5", "s:any text". Anything else is damaged.
bool decode(const std::string& text, Entry& e) {
    // "s:" passes as an empty string, while "i:" passes here and is refused below because it has
    // no digits.
    if (text.size() < 2 || text[1] != ':') return false;
    const char* v = text.c_str() + 2;
    char* end = nullptr;
    switch (text[0]) {
        case 'i': {
            long long n = std::strtoll(v, &end, 10);
            // Refuses no digits, trailing text such as "12x", and values outside int. strtoll
            // saturates when a number is too long for it, so that case also fails the range test.
            if (end == v || *end || n < INT32_MIN || n > INT32_MAX) return false;
            e.kind = Kind::Int;
            e.i = static_cast<int>(n);
            return true;
        }
        case 'f': {
            const char* stop = sf::floatFromChars(v, v + text.size() - 2, e.f);
            // The whole text must be consumed: "0.5x" stops at the x and is refused. Reading *stop
            // at the end is fine because c_str() supplies a terminator.
            if (!stop || *stop) return false;
            e.kind = Kind::Float;
            return true;
        }
        case 's':
            e.kind = Kind::String;
            e.s.assign(v, text.size() - 2);
            return true;
    }
    return false;
}

// Storage is read once, in the constructor; after that the getters answer from cache_ alone.
// Setters change the cache first and then storage, so when the browser refuses a write the game
// still sees the new value until the page closes.
class WebSettings final : public sf::Settings {
public:
    explicit WebSettings(sf::Log& log) : log_(log) {
        // The probe removes its own key again, and must do so before the entries are read, or that
        // key would be taken for a setting.
        persistent_ = js_storage_probe() != 0;
        if (!persistent_) {
            log_.write(
                "settings: the browser refuses to store data; progress will not be saved this session");
            js_storage_notice("Progress will not be saved in this browser (private mode or storage off).");
            return;
        }
        char* all = js_storage_entries(kPrefix);
        // Walks key and value pairs; each step skips the text and its zero. The extra zero at the
        // end reads as an empty key and stops the loop, and a null buffer never enters it.
        for (const char* p = all; p && *p;) {
            std::string key = p;
            p += key.size() + 1;
            std::string value = p;
            p += value.size() + 1;
            Entry e;
            if (decode(value, e)) {
                cache_[key] = std::move(e);
            } else {
                log_.write("settings: \"" + key + "\" was damaged (\"" + value.substr(0, 40) +
                           "\") and is reset");
                // Removing from storage here does not disturb the walk, since p runs over a copy
                // made beforehand.
                js_storage_remove((kPrefix + key).c_str());
            }
        }
        std::free(all);
    }

    int getInt(std::string_view key) const override {
        // A key stored under another type counts as absent: after setString("n", "5"), getInt("n")
        // gives 0 although hasKey("n") is true.
        const Entry* e = find(key, Kind::Int);
        return e ? e->i : 0;
    }
    float getFloat(std::string_view key) const override {
        const Entry* e = find(key, Kind::Float);
        return e ? e->f : 0.0f;
    }
    std::string getString(std::string_view key) const override {
        const Entry* e = find(key, Kind::String);
        return e ? e->s : std::string();
    }
    bool hasKey(std::string_view key) const override { return cache_.find(key) != cache_.end(); }

    void setInt(std::string_view key, int value) override {
        Entry& e = slot(key, Kind::Int);
        e.i = value;
        save(key, "i:" + std::to_string(value));
        // The hook runs after the cache and the save, so it can read the new value back. The value
        // slots that do not apply are passed as zero or empty.
        if (onChange) onChange(onChangeCtx, "int", key, value, 0, {});
    }
    void setFloat(std::string_view key, float value) override {
        Entry& e = slot(key, Kind::Float);
        e.f = value;
        char buf[32];
        // The string is built from the range up to the returned end, so buf needs no terminator.
        save(key, "f:" + std::string(buf, sf::floatToChars(buf, buf + sizeof buf, value)));
        if (onChange) onChange(onChangeCtx, "float", key, 0, value, {});
    }
    void setString(std::string_view key, std::string_view value) override {
        Entry& e = slot(key, Kind::String);
        e.s.assign(value);
        save(key, "s:" + e.s);
        if (onChange) onChange(onChangeCtx, "string", key, 0, 0, e.s);
    }
    void deleteKey(std::string_view key) override {
        auto it = cache_.find(key);
        if (it != cache_.end()) cache_.erase(it);
        if (persistent_) js_storage_remove((kPrefix + std::string(key)).c_str());
        if (onChange) onChange(onChangeCtx, "delete", key, 0, 0, {});
    }
    void deleteAll() override {
        // Storage keys are taken from the cache, so this must come before the clear. Removing them
        // one by one spares entries of the origin that are not ours, which localStorage.clear()
        // would wipe.
        if (persistent_)
            for (auto& [k, e] : cache_) js_storage_remove((kPrefix + k).c_str());
        cache_.clear();
        if (onChange) onChange(onChangeCtx, "deleteAll", {}, 0, 0, {});
    }
    // Nothing is pending, because each set has already written through.
    void checkpoint() override {}
    std::string path() const override { return persistent_ ? "localStorage" : ":memory:"; }
    bool persistent() const override { return persistent_; }

private:
    const Entry* find(std::string_view key, Kind kind) const {
        auto it = cache_.find(key);
        return it != cache_.end() && it->second.kind == kind ? &it->second : nullptr;
    }
    // Finds or creates the entry and switches it to the given type, so setting a key with a new
    // type replaces the old value instead of failing.
    Entry& slot(std::string_view key, Kind kind) {
        auto it = cache_.find(key);
        if (it == cache_.end()) it = cache_.emplace(std::string(key), Entry{}).first;
        it->second.kind = kind;
        return it->second;
    }
    void save(std::string_view key, const std::string& text) {
        if (!persistent_) return;
        if (!js_storage_set((kPrefix + std::string(key)).c_str(), text.c_str())) {
            // After the first refusal later saves return early, which also keeps the log line and
            // the notice from repeating.
            persistent_ = false;
            log_.write("settings: the browser refused to save \"" + std::string(key) +
                       "\" (storage full or switched off); progress will not be saved this session");
            js_storage_notice("Progress will not be saved: the browser's storage is full or switched off.");
        }
    }

    sf::Log& log_;
    // std::less<> lets a string_view be looked up without building a std::string first.
    std::map<std::string, Entry, std::less<>> cache_;
    bool persistent_ = false;
};

}  // namespace

namespace sf {

// The directory is ignored: localStorage belongs to the page's origin and has no folders.
std::unique_ptr<Settings> Settings::open(const std::string&, Log& log) {
    return std::make_unique<WebSettings>(log);
}
std::unique_ptr<Settings> Settings::open(const std::string& dir, Log& log, const SettingsTuning&) {
    return open(dir, log);
}

}  // namespace sf
