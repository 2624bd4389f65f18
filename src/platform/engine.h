#pragma once
// The engine as the game sees it: one include for every header under platform/engine/.
// Engine code may include a single one of them where that is all it needs.
#include "platform/engine/asset.h"
#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/message.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/reflection.h"
#include "platform/engine/routine.h"
#include "platform/engine/service.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
