#pragma once
// Wording shared by every data file reader, so errors read the same whichever file is bad.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace sf {

// What a JSON value is, for "expected X, got Y" messages.
inline std::string jsonKindOf(const nlohmann::json& j) {
    using t = nlohmann::json::value_t;
    switch (j.type()) {
        case t::null:
            return "null";
        case t::boolean:
            return j.get<bool>() ? "true" : "false";
        case t::string:
            return "the string " + j.dump();
        case t::array:
            return "an array of " + std::to_string(j.size());
        case t::object:
            return "an object";
        default:
            return "the number " + j.dump();
    }
}

// "#rrggbb" or "#rrggbbaa"; false when the text is not one of those.
inline bool parseHexColor(std::string_view s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
        s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string_view::npos)
        return false;
    auto h = [&](size_t i) {
        return static_cast<float>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)) / 255.0f;
    };
    out = {h(1), h(3), h(5), s.size() == 9 ? h(7) : 1.0f};
    return true;
}

}  // namespace sf
