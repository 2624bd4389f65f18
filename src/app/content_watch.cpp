/*
 * Reports finished file writes under a folder tree through inotify, which watches single
 * directories and not trees. The constructor therefore walks the tree and adds one watch per
 * folder, and poll drains the queued events, joins each name to its folder through dirs_, and
 * watches folders that appear later. Where inotify is not available, fd_ stays -1 and poll does
 * nothing.
 */
#include "content_watch.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace sf {

namespace fs = std::filesystem;

namespace {
// Written and closed, or moved in: editors that save through a temporary file and a rename show as a
// move. New folders are watched as they appear.
constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;
}  // namespace

ContentWatch::ContentWatch(const std::string& root) : root_(root), buf_(64 * 1024) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        why_ = std::string("inotify: ") + std::strerror(errno);
        return;
    }
    watchTree("");
    // Only a failed watch on the root leaves this empty; a subfolder that cannot be watched is
    // skipped and the rest still works.
    if (dirs_.empty()) {
        why_ = "cannot watch " + root_;
        close(fd_);
        fd_ = -1;
    }
}

ContentWatch::~ContentWatch() {
    if (fd_ >= 0) close(fd_);
}

void ContentWatch::watchTree(const std::string& rel) {
    const fs::path dir = rel.empty() ? fs::path(root_) : fs::path(root_) / rel;
    const int wd = inotify_add_watch(fd_, dir.c_str(), kMask);
    if (wd < 0) return;
    // Adding a watch to a folder already watched returns the same descriptor, so a folder renamed
    // inside the tree gets its new path here.
    dirs_[wd] = rel;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            watchTree(rel.empty() ? it->path().filename().string()
                                  : rel + "/" + it->path().filename().string());
}

void ContentWatch::poll(std::vector<std::string>& changed) {
    if (fd_ < 0) return;
    for (;;) {
        const ssize_t n = read(fd_, buf_.data(), buf_.size());
        if (n <= 0) return;  // EAGAIN: nothing more this frame
        for (ssize_t off = 0; off < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf_.data() + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            auto d = dirs_.find(e->wd);
            // Queue overflow and removed-watch notices carry no file name, so there is no path to
            // report.
            if (d == dirs_.end() || e->len == 0) continue;
            const std::string rel = d->second.empty() ? std::string(e->name) : d->second + "/" + e->name;
            if (e->mask & IN_ISDIR) {
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) watchTree(rel);
            } else if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                changed.push_back(rel);
            }
        }
    }
}

}  // namespace sf

#else

namespace sf {

ContentWatch::ContentWatch(const std::string& root) : root_(root), why_("not available on this platform") {}
ContentWatch::~ContentWatch() = default;
void ContentWatch::poll(std::vector<std::string>&) {}

}  // namespace sf

#endif
