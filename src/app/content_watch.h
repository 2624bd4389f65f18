#pragma once
// Which files under a folder were written since the last look (inotify on Linux; nothing elsewhere).
#include <map>
#include <string>
#include <vector>

namespace sf {

class ContentWatch {
public:
    explicit ContentWatch(const std::string& root);
    ~ContentWatch();
    ContentWatch(const ContentWatch&) = delete;
    ContentWatch& operator=(const ContentWatch&) = delete;

    // False when the platform cannot watch or the folder could not be watched (`why` says which).
    bool ok() const { return fd_ >= 0; }
    const std::string& why() const { return why_; }
    // Appends the paths (relative to the root, '/'-separated) of files finished being written or moved
    // in since the last call. Never blocks.
    void poll(std::vector<std::string>& changed);

private:
    void watchTree(const std::string& rel);

    std::string root_, why_;
    int fd_ = -1;
    std::map<int, std::string> dirs_;  // watch descriptor -> folder relative to the root
    std::vector<char> buf_;
};

}  // namespace sf
