#pragma once
// Timed routines: C++20 coroutines owned by the component that starts them. Write
// `Routine Foo() { co_await wait::seconds(1); ... }` and start it with Component::startRoutine.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace sf {

class World;

class Routine;

namespace detail {
struct RoutinePromise;
void* routineAlloc(size_t n);
void routineFree(void* p, size_t n) noexcept;
}  // namespace detail

/// The return type of a timed routine: `Routine Foo() { co_await wait::seconds(1); }`. Owns the
/// coroutine frame until Component::startRoutine takes it; one never started is freed unrun.
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise;
    using Handle = std::coroutine_handle<promise_type>;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine();
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

/// Identifies a started routine (a slot and a generation); stopping one that has ended is harmless.
struct RoutineHandle {
    uint32_t slot = 0, gen = 0;
    explicit operator bool() const { return gen != 0; }
};

namespace detail {
enum class WaitKind : uint8_t { Seconds, NextFrame, FrameEnd, PhysicsStep };
struct RoutinePromise {
    World* world = nullptr;
    uint32_t slot = 0;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    static void* operator new(size_t n) { return routineAlloc(n); }
    static void operator delete(void* p, size_t n) noexcept { routineFree(p, n); }
};
void scheduleWait(RoutinePromise& p, WaitKind kind, float seconds);

struct WaitAwaiter {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) { scheduleWait(h.promise(), kind, seconds); }
    void await_resume() const noexcept {}
};
}  // namespace detail

namespace wait {
// Seconds of scaled time: resumes on the first frame whose clock reached the due time, never
// inside the call that started waiting (0 or less resumes on the next frame).
inline detail::WaitAwaiter seconds(float s) {
    return {detail::WaitKind::Seconds, s};
}
inline detail::WaitAwaiter nextFrame() {
    return {detail::WaitKind::NextFrame, 0};
}
inline detail::WaitAwaiter frameEnd() {
    return {detail::WaitKind::FrameEnd, 0};
}
inline detail::WaitAwaiter physicsStep() {
    return {detail::WaitKind::PhysicsStep, 0};
}
}  // namespace wait

}  // namespace sf
