// The frame loop.
#include "platform/loop/frame_loop.h"

#include <algorithm>
#include <thread>

#include "platform/ui/ui.h"

namespace platform {

bool FrontEnd::WaitForInput(std::chrono::steady_clock::time_point until) {
    std::this_thread::sleep_until(until);
    return false;
}

void NullFrontEnd::PumpEvents(Engine&) {
    SetScreenSize(static_cast<int>(kCanvasWidth), static_cast<int>(kCanvasHeight));
}

void NullFrontEnd::DrawFrame(Engine& engine) {
    RunGui(engine, gui_);
}

FrameLoop::FrameLoop(Engine& engine, FrontEnd& front, FrameTiming timing, Observer afterFrame)
    : engine_(engine), front_(front), timing_(timing), afterFrame_(std::move(afterFrame)) {}

float FrameLoop::FrameTime(Clock::time_point now) {
    if (timing_.fixedStep > 0) return timing_.fixedStep;
    // On the first frame, or after a minimised one, last_ gives no usable interval, so 1/60 s is
    // assumed. Otherwise a 0.25 s stall comes out of the clamp as 0.1 s.
    float dt = restartClock_ ? kHeadlessFrame : std::chrono::duration<float>(now - last_).count();
    return std::clamp(dt, 0.0f, kMaxFrame);
}

void FrameLoop::Frame() {
    Clock::time_point start = Clock::now();
    front_.PumpEvents(engine_);
    float dt = FrameTime(start);
    // Set only after FrameTime, which needs both values as the previous frame left them.
    last_ = start;
    restartClock_ = false;
    engine_.Step(dt);
    ++frames_;
    if (front_.Minimised()) {
        front_.WaitWhileMinimised(engine_);
        restartClock_ = true;  // the time spent asleep is not game time
    } else {
        front_.DrawFrame(engine_);
    }
    if (afterFrame_) afterFrame_(engine_);
    // Cleared earlier in this frame, the flag is set here only after a minimised wait, which must
    // stay out of the mean cost.
    if (!restartClock_) {
        ++drawn_;
        busy_ += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (!timing_.pace || restartClock_) return;
    double period = timing_.fixedStep > 0 ? timing_.fixedStep : front_.DisplayPeriod();
    // Counted from the frame's start: 5 ms of work in a 20 ms period leaves 15 ms. A period of 0
    // makes due equal start, so neither branch waits.
    auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
    if (timing_.wakeOnInput) {
        if (Clock::now() < due) front_.WaitForInput(due);
    } else if (Clock::now() < due - std::chrono::milliseconds(1)) {
        std::this_thread::sleep_until(due);
    }
}

int FrameLoop::Run(int frames) {
    int done = 0;
    // A quit requested before the first frame runs none and returns 0.
    while (!engine_.QuitRequested() && (frames < 0 || done < frames)) {
        Frame();
        ++done;
    }
    return done;
}

}  // namespace platform
