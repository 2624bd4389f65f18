#pragma once
// --describe: every registered component type with its fields (name, kind, default, enumeration
// names) and its operations (name, argument kind), as JSON. The component reference is made from it.
#include <string>

namespace sf {

std::string describeComponents();

}  // namespace sf
