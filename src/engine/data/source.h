#pragma once
// Where a loaded object or component came from, so the inspector can write an edit back to its entry.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace sf {

// One version of a data file as it was read: every object built from that read shares it.
struct SourceFile {
    std::string path;  // relative to content/
    size_t hash = 0;   // of the bytes read; a save checks the file still holds them
};

struct SourceInfo {
    std::shared_ptr<SourceFile> file;
    std::string at;  // JSON pointer of the entry in the file ("" is a template's root)
    // An instance root: the entry that placed it is `at`; the template it was built from is `base`.
    std::shared_ptr<SourceFile> base;
    bool placedByCode = false;  // instantiated at a position the game chose
};

// The entries of one read of a file, made on its first recorded build and handed out again, in the
// same order, by every later one: a template built once per copy costs no allocation for this.
struct SourceTable {
    std::shared_ptr<SourceFile> file;
    std::vector<std::shared_ptr<const SourceInfo>> entries;
};

size_t hashText(const std::string& text);

}  // namespace sf
