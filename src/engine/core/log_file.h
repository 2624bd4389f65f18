#pragma once
// The debug log kept in the data folder: the run before is kept beside it as <file>.1, and a run that
// writes more than a cap starts the file again (the full part moves to <file>.1), so the two together
// never pass twice the cap however long the game runs.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sf {

class LogFile {
public:
    static constexpr int64_t kCapBytes = 2 << 20;

    // Opens `path` afresh; on failure ok() is false and why() says what went wrong.
    explicit LogFile(std::string path, int64_t capBytes = kCapBytes);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool ok() const { return f_ != nullptr; }
    const std::string& why() const { return why_; }
    // One line, flushed at once so a killed run leaves what it wrote.
    void line(std::string_view text);

private:
    void rotate();
    std::string path_;
    int64_t cap_;
    int64_t bytes_ = 0;
    std::FILE* f_ = nullptr;
    std::string why_;
};

}  // namespace sf
