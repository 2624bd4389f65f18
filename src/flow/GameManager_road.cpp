// Road streaming: pieces from the pooler laid ahead of the road's target.
#include "flow/GameManager.h"

namespace sf {

// Placeholders until road streaming is built; RoadUpdate already runs every frame.
void GameManager::RoadUpdate() {}
void GameManager::RoadStart() {}
void GameManager::SpownRoad() {}
void GameManager::RemoveRoad() {}
void GameManager::RemoveAllRoads() {}
void GameManager::SetNewRoadEnv() {}

}  // namespace sf
