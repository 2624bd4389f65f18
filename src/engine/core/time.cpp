#include "platform/engine/time.h"

namespace sf {

void Time::setTimeScale(float v) {
    if (!(v >= 0.0f)) v = 0.0f;  // a negative or NaN scale would run the clock backwards
    timeScale_ = v;
    if (onChange) onChange(onChangeCtx, "timeScale", v);
}

void Time::setFixedDeltaTime(float v) {
    if (!(v > 0.0f)) return;  // a zero or negative step would never advance physics
    fixedDeltaTime_ = v;
    if (onChange) onChange(onChangeCtx, "fixedDeltaTime", v);
}

}  // namespace sf
