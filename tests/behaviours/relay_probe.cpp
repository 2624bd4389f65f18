/*
 * Hands RelayProbe to the component macro in one source file, outside the shared header.
 */
#include "behaviours_fixture.h"

namespace sf {
SF_COMPONENT(RelayProbe);
}
