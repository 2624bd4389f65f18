#pragma once
// Changes to a JSON file's text that leave everything else byte for byte, so a saved edit shows in a
// diff as the changed values only.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sf {

struct JsonEdit {
    std::string at;   // JSON pointer of an object in the document
    std::string key;  // set in that object, or added after its last member
    nlohmann::ordered_json value;
};

// `text` with every edit made. A file laid out as a JSON dump (any indent) is dumped again the same
// way; any other layout keeps every byte outside the changed values. Throws std::runtime_error when
// the text is not JSON or an `at` is not an object in it.
std::string editJsonText(const std::string& text, const std::vector<JsonEdit>& edits);

// A 32-bit float as a JSON number: the shortest decimal that reads back as that float (0.1, not
// 0.10000000149011612).
nlohmann::ordered_json floatValue(float f);

}  // namespace sf
