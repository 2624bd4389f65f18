// Desktop debug keys: gift, toolkit moves and a delayed comment.
#include "flow/GameManager.h"

namespace sf {

// Placeholder until the debug keys are built; it already runs every frame.
void GameManager::HCG_Tests() {}

}  // namespace sf
