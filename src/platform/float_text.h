#pragma once
// Shortest round-trip text for floats, and back: std::to_chars/from_chars where the C++ library has
// them for floating point, printf/strtof where it does not (the web build's libc++ 13).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sf {

// Writes v into [first, last) (32 bytes always suffice) and returns the end of what was written.
inline char* floatToChars(char* first, char* last, float v) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    for (int digits = 1; digits <= 9; ++digits) {
        int n =
            std::snprintf(first, static_cast<size_t>(last - first), "%.*g", digits, static_cast<double>(v));
        if (n > 0 && n < last - first && std::strtof(first, nullptr) == v) return first + n;
    }
    return first + std::snprintf(first, static_cast<size_t>(last - first), "%.9g", static_cast<double>(v));
#else
    return std::to_chars(first, last, v).ptr;
#endif
}

// Reads a float from the start of [first, last); returns the end of the number, or nullptr when none.
inline const char* floatFromChars(const char* first, const char* last, float& out) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    std::string s(first, last);  // strtof needs a terminator
    const char* c = s.c_str();
    if (s.empty() || !(s[0] == '-' || s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) return nullptr;
    char* end = nullptr;
    float v = std::strtof(c, &end);
    if (end == c) return nullptr;
    out = v;
    return first + (end - c);
#else
    auto r = std::from_chars(first, last, out, std::chars_format::general);
    return r.ec == std::errc() ? r.ptr : nullptr;
#endif
}

// The bit pattern of a float (std::bit_cast is missing from the web build's library).
inline uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace sf
