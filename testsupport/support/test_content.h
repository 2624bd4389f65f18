#pragma once
// The tests' own content folder, tests/data: fixtures live there, so the game's content/ holds only the
// game. Test and benchmark programs point their worlds at it.
#include <string>

#include "platform/engine.h"

namespace sf::test {

inline std::string testContentDir() {
    return SLAPFLY_TEST_DIR "/data";
}

// `o` with its content folder set to the tests' own.
inline WorldOptions testContent(WorldOptions o = {}) {
    o.contentDir = testContentDir();
    return o;
}

}  // namespace sf::test
