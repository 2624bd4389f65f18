/*
 * Appends lines to a file and counts their bytes, moving the file aside before a line that would
 * pass the cap.
 */
#include "core/log_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace sf {

LogFile::LogFile(std::string path, int64_t capBytes) : path_(std::move(path)), cap_(capBytes) {
    std::error_code ec;
    const auto dir = std::filesystem::path(path_).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    rotate();
}

LogFile::~LogFile() {
    if (f_) std::fclose(f_);
}

void LogFile::rotate() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) std::filesystem::rename(path_, path_ + ".1", ec);
    f_ = std::fopen(path_.c_str(), "w");
    if (!f_) why_ = std::strerror(errno);
    bytes_ = 0;
}

void LogFile::line(std::string_view text) {
    if (!f_) return;
    // The extra 1 is the newline: with a cap of 100 and 95 bytes written, a 5-byte line makes 101
    // and rotates first. An empty file takes a line of any length.
    if (bytes_ > 0 && bytes_ + static_cast<int64_t>(text.size()) + 1 > cap_) {
        rotate();
        if (!f_) return;
    }
    std::fwrite(text.data(), 1, text.size(), f_);
    std::fputc('\n', f_);
    std::fflush(f_);
    bytes_ += static_cast<int64_t>(text.size()) + 1;
}

}  // namespace sf
