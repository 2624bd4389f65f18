#include "support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace sf::test {

TempDir::TempDir(const char* tag) {
    std::string t = std::string("/tmp/slapfly-") + tag + "-XXXXXX";
    if (!mkdtemp(t.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = t;
    chmod(path_.c_str(), 0755);  // an unprivileged child process must reach inside
}

TempDir::~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Folders a test made read-only get their write bits back first, or they could not be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) chmod(it->path().c_str(), 0755);
    fs::remove_all(path_, ec);
}

}  // namespace sf::test
