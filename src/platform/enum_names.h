#pragma once
// Names for the values of an enumeration, for tools (--describe, the component reference). Data files
// keep storing the number. Declare them beside the enumeration, at namespace scope:
//   SF_ENUM_NAMES(Scenario, bensh, Walking)
// and every field of that type registered afterwards carries them.
#include <cstdint>
#include <span>

namespace sf {

struct EnumName {
    int32_t value;
    const char* name;
};

}  // namespace sf

#define SF_ENUM_NAME_1(E, a)           \
    ::sf::EnumName {                   \
        static_cast<int32_t>(E::a), #a \
    }
#define SF_ENUM_NAME_2(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_1(E, __VA_ARGS__)
#define SF_ENUM_NAME_3(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_2(E, __VA_ARGS__)
#define SF_ENUM_NAME_4(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_3(E, __VA_ARGS__)
#define SF_ENUM_NAME_5(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_4(E, __VA_ARGS__)
#define SF_ENUM_NAME_6(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_5(E, __VA_ARGS__)
#define SF_ENUM_NAME_7(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_6(E, __VA_ARGS__)
#define SF_ENUM_NAME_8(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_7(E, __VA_ARGS__)
#define SF_ENUM_NAME_9(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_8(E, __VA_ARGS__)
#define SF_ENUM_NAME_10(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_9(E, __VA_ARGS__)
#define SF_ENUM_NAME_11(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_10(E, __VA_ARGS__)
#define SF_ENUM_NAME_12(E, a, ...) SF_ENUM_NAME_1(E, a), SF_ENUM_NAME_11(E, __VA_ARGS__)
#define SF_ENUM_NAME_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, N, ...) SF_ENUM_NAME_##N
// Found by argument-dependent lookup from the field registration.
#define SF_ENUM_NAMES(E, ...)                                                                       \
    inline std::span<const ::sf::EnumName> sfEnumNames(E) {                                         \
        static constexpr ::sf::EnumName names[] = {                                                 \
            SF_ENUM_NAME_PICK(__VA_ARGS__, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1)(E, __VA_ARGS__)}; \
        return names;                                                                               \
    }
