#pragma once
// A file the game writes for the player (trace, recording, sound, summary) that keeps its first write
// error, so the run can end with one line naming the file and a non-zero exit instead of a silent 0.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace sf {

class OutFile {
public:
    // `what` names the file in messages ("the trace file").
    OutFile(std::FILE* f, std::string what, std::string path)
        : f_(f), what_(std::move(what)), path_(std::move(path)) {}
    ~OutFile() { close(); }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    std::FILE* get() const { return f_; }
    void write(const void* data, size_t n) {
        if (f_ && n && std::fwrite(data, 1, n, f_) != n) fail();
    }
    void flush() {
        if (f_ && std::fflush(f_) != 0) fail();
    }
    // Flushes and closes (harmless twice); the first error, or "" when every byte reached the file.
    const std::string& close() {
        if (f_) {
            flush();
            if (std::fclose(f_) != 0) fail();
            f_ = nullptr;
        }
        return error_;
    }
    void fail() {
        if (error_.empty()) error_ = "cannot write " + what_ + " " + path_ + ": " + std::strerror(errno);
    }
    const std::string& error() const { return error_; }

private:
    std::FILE* f_;
    std::string what_, path_, error_;
};

}  // namespace sf
