#pragma once
// A private folder under /tmp for one test, removed with everything in it when the test ends.
#include <string>

namespace sf::test {

class TempDir {
public:
    explicit TempDir(const char* tag = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& rel) const { return path_ + "/" + rel; }
    std::string operator/(const std::string& rel) const { return file(rel); }

private:
    std::string path_;
};

}  // namespace sf::test
