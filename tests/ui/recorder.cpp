/*
 * Registers UiTestRecorder as a component type for the UI tests.
 */
#include "ui_test_util.h"

namespace sf::uitest {
SF_COMPONENT(UiTestRecorder);
}
