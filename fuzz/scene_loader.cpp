// Fuzzes the scene and template loader: each input is written as a content file in a private copy
// of content/, loaded as a scene and as a template, and a loaded world runs two frames. A LoadError
// is the expected refusal; any other exception escaping, or a sanitizer report, is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine.h"

namespace fs = std::filesystem;

namespace {

std::string gContent;

[[noreturn]] void finding(const char* where, const char* what) {
    std::fprintf(stderr, "scene loader fuzz: %s threw something other than a LoadError: %s\n", where, what);
    std::abort();
}

void write(const std::string& rel, const uint8_t* data, size_t size) {
    std::ofstream out(gContent + "/" + rel, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

template <class F>
void expectLoadErrorOnly(const char* where, F&& f) {
    try {
        f();
    } catch (const sf::LoadError&) {
    } catch (const std::exception& e) {
        finding(where, e.what());
    } catch (...) {
        finding(where, "a non-standard exception");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char tmpl[] = "/tmp/slapfly-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    // Templates, materials and sounds the input may name resolve as in the game.
    gContent = std::string(tmpl) + "/content";
    fs::copy(SLAPFLY_CONTENT_DIR, gContent, fs::copy_options::recursive);
    fs::create_directories(gContent + "/scenes");
    fs::create_directories(gContent + "/templates");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write("scenes/fuzz.json", data, size);
    write("templates/fuzz.json", data, size);
    sf::WorldOptions o;
    o.contentDir = gContent;
    {
        sf::World w(o);
        bool loaded = false;
        expectLoadErrorOnly("loadScene", [&] {
            w.loadScene("scenes/fuzz.json");
            loaded = true;
        });
        if (loaded) expectLoadErrorOnly("frame", [&] { w.runFrames(2, 1 / 60.0f); });
    }
    {
        sf::World w(o);
        expectLoadErrorOnly("loadTemplate", [&] {
            sf::Prefab p = w.loadTemplate("templates/fuzz.json");
            w.instantiate(p);
            w.runFrames(2, 1 / 60.0f);
        });
    }
    return 0;
}
