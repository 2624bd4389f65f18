// Road streaming: pieces from the pooler laid ahead of the road's target.
#include "flow/GameManager.h"
#include "pooling/ObjectPooler.h"

namespace sf {

namespace {
// Lays pooled road pieces along world z ahead of a moving target. RoadStart lays the opening strip
// and places the goal, then RoadUpdate adds at most one piece per call as the target advances.
// Both go through SpownRoad, which moves the shared cursor SpowenReadZ on by one RoadLength per
// piece.
void Countdown(road& r) {
    if (r.STARTING_COUNT != 0)
        --r.STARTING_COUNT;
    else
        r.STARTING_COUNT = r.STARTING_ROAD;
}
}  // namespace

void GameManager::RoadStart() {
    if (!Road.Target) return;
    // Clearing only forgets the pieces; RemoveAllRoads is what deactivates them, so it has to come
    // first.
    Road.ActiveRoads.clear();
    Road.lastRoadIndex = 0;
    Road.STARTING_COUNT = 0;
    Road.SpowenReadZ = Road.Target->position().z;
    Road.RoadFinished = false;
    for (int32_t i = 0; i < Road.MaxRoadOnScreen; ++i) {
        SpownRoad();
        Countdown(Road);
    }
    Road.Goal->setLocalPosition({0, 0, Road.Target->position().z + Road.LevelDistance});
    Road.Goal->gameObject().setActive(true);
}

void GameManager::RoadUpdate() {
    if (!Road.Target) return;
    const float z = Road.Target->position().z;
    // With RoadLength 10, five pieces and a start at z 0, the cursor stands at 50, so the next
    // piece comes once z passes 10, and the one after it past 20.
    if (z - Road.RoadLength > Road.SpowenReadZ - Road.RoadLength * static_cast<float>(Road.MaxRoadOnScreen)) {
        SpownRoad();
        Countdown(Road);
        if (Road.RemoveRoad) RemoveRoad();
    }
}

void GameManager::SpownRoad() {
    // The piece that triggers a draw is not counted: a draw of 3 covers four pieces.
    if (Road.RoadPCount <= 0)
        SetNewRoadEnv();
    else
        Road.RoadPCount -= 1;
    GameObject* piece = ObjectPooler::Instance->Instantiat(Road.RoadIndexInPooler, transform().position());
    if (!piece) throw BadData("road: no pool tagged \"" + Road.RoadIndexInPooler + "\"");
    piece->transform().setParent(Road.LevelHolder.get(), true);
    piece->transform().setPosition({0, 0, Road.SpowenReadZ + Road.RoadOffset});
    Vec3 p = piece->transform().position();
    piece->transform().setPosition({p.x, -0.5f, p.z});
    // After a draw clears both flags, the first piece sets RoadFinished and the second
    // RoadStarted.
    if (!Road.RoadStarted) {
        if (Road.RoadFinished)
            Road.RoadStarted = true;
        else
            Road.RoadFinished = true;
    }
    Road.SpowenReadZ += Road.RoadLength;
    Road.ActiveRoads.emplace_back(piece);
}

void GameManager::RemoveRoad() {
    if (Road.ActiveRoads.empty()) return;
    if (GameObject* first = Road.ActiveRoads.front().get()) first->setActive(false);
    Road.ActiveRoads.erase(Road.ActiveRoads.begin());
}

void GameManager::RemoveAllRoads() {
    for (auto& piece : Road.ActiveRoads)
        if (piece) piece->setActive(false);
    Road.ActiveRoads.clear();
}

void GameManager::SetNewRoadEnv() {
    Road.PastRoadIndex = Road.CurrentRoadIndex;
    Road.CurrentRoadIndex = random().range(Road.MinRoadIndex, Road.MaxRoadIndex);
    Road.RoadFinished = false;
    Road.RoadStarted = false;
    Road.RoadPCount = random().range(Road.RoadMinCount, Road.RoadMaxCount);
}

}  // namespace sf
