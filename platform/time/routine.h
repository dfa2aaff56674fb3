// Timed routines: C++20 coroutines owned by a component, stepped by the engine once per frame.
//
// A routine's first step runs inside the call that starts it; afterwards it resumes when what it
// awaits is ready: the next frame, a number of seconds of game time, a tween's end, or any
// condition (a web request's result). Stopping a routine ends it where it is: its frame is
// destroyed and nothing after its current await runs.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

class Routine {
  public:
    struct promise_type {
        std::function<bool()> ready;  // set by every await; the scheduler resumes when it reads true
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

// The awaiter every wait is built from: suspends and leaves the readiness test with the scheduler.
struct WaitCondition {
    std::function<bool()> ready;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().ready = ready; }
    void await_resume() const noexcept {}
};

// Resumes at the next frame.
WaitCondition NextFrame();
// Resumes at the first frame at which this many seconds of game time have passed.
WaitCondition WaitSeconds(float seconds);
// Resumes at the first frame at which the test reads true.
inline WaitCondition WaitUntil(std::function<bool()> test) {
    return WaitCondition{std::move(test)};
}

}  // namespace platform
