#pragma once
// The persistent key/value settings store (SQLite behind it).
#include <memory>
#include <string>
#include <string_view>

namespace sf {

class Log;

// When the write-ahead log is folded back into the file; tests shrink these, the game keeps the defaults.
struct SettingsTuning {
    // A background connection checkpoints once the log holds this many pages (4 KiB each).
    int checkpointPages = 1000;
    // Past this the committing call checkpoints itself, so a write storm cannot grow the log forever.
    int hardLimitPages = 8000;
    // How long closing waits for changes the file refused (another process held it) to be saved.
    int exitWaitMs = 3000;
};

// Use from one thread; the background checkpoint has its own connection.
class Settings {
public:
    // Opens dir/settings.sqlite3, creating dir as needed. A file that cannot be opened or is
    // damaged is moved aside (never overwritten), one log line says so, and a fresh store is used.
    // One store per folder writes: while one is open, another open of the folder (from any process)
    // reads the values into memory and saves nothing, with one line.
    // Never throws for a bad file; throws std::runtime_error only when no store at all can be made.
    static std::unique_ptr<Settings> open(const std::string& dir, Log& log);
    static std::unique_ptr<Settings> open(const std::string& dir, Log& log, const SettingsTuning& tuning);
    virtual ~Settings() = default;

    // A missing key, or one stored with another type, reads as 0, 0.0 or "".
    virtual int getInt(std::string_view key) const = 0;
    virtual float getFloat(std::string_view key) const = 0;
    virtual std::string getString(std::string_view key) const = 0;
    virtual bool hasKey(std::string_view key) const = 0;

    // Each write is committed before it returns, unless another process holds the file: then the
    // change is held and saved in the background, in order, as soon as the file takes writes again.
    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;

    // Folds the write-ahead log into the main file; call at quiet moments (level load, exit).
    virtual void checkpoint() = 0;
    // Called after each committed change (the event trace listens): kind is "int", "float", "string",
    // "delete" or "deleteAll"; the value that matches the kind is set, the others are zero or empty.
    void (*onChange)(void* ctx, const char* kind, std::string_view key, int i, float f,
                     std::string_view s) = nullptr;
    void* onChangeCtx = nullptr;

    // The file in use, or ":memory:" when nothing can be saved this session.
    virtual std::string path() const = 0;
    // False when the store lives in memory only (read-only or unusable folder): changes last until exit.
    virtual bool persistent() const = 0;
};

}  // namespace sf
