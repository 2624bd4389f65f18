// Fuzzes the command-line parser: bytes split at NUL into arguments. Any outcome other than a
// parsed line within the documented ranges, or a refusal with a reason, is a finding.
#include "app/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "command line fuzz: %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    if (!cur.empty() || args.empty()) args.push_back(cur);

    std::string error;
    auto c = sf::parseCommandLine(args, error);
    if (!c) {
        if (error.empty()) finding("refused without a reason");
        return 0;
    }
    if (c->fps < 1 || c->fps > 10000) finding("--fps out of range");
    if (c->width < 64 || c->width > 16384 || c->height < 64 || c->height > 16384)
        finding("size out of range");
    if (c->frames < -1) finding("--frames below -1");
    if (c->levels != -1 && c->levels < 1) finding("--levels below 1");
    if (c->scene.empty()) finding("empty scene");
    return 0;
}
