// The frame loop: one loop for every way the app runs (a desktop window, headless, a browser tab,
// a script stepping frames), over a small front-end interface. The order of a frame lives here:
//
//   1. the front end hands over its queued events (Engine::PushInput),
//   2. the engine steps by the frame's time (fixed, or real and capped),
//   3. a minimised front end draws nothing: the loop waits until it is restored (the frame has
//      run, so the game has heard of the pause); the time asleep is not game time,
//   4. otherwise the front end draws the scene as it stands after the step (and the GUI step),
//   5. the frame's observer runs (a script's step, opening the sound device),
//   6. paced loops sleep out the rest of the frame period, or wait for input until then and
//      start the next frame when it comes.
#pragma once

#include <chrono>
#include <functional>

#include "platform/core/engine.h"
#include "platform/ui/gui.h"

namespace platform {

inline constexpr float kHeadlessFrame = 1.0f / 60.0f;
// The longest frame that counts whole as game time: a slow phone drawing 10 to 20 frames a second
// still plays (and its loading bar runs) at the clock's pace; only a stall longer than this is
// cut short, so that it does not become a jump.
inline constexpr float kMaxFrame = 1.0f / 10.0f;

// Where frames are shown and input comes from.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Pushes every pending event into the engine as input.
    virtual void PumpEvents(Engine& engine) = 0;
    // Draws the scene as it stands (running the GUI step) and shows it.
    virtual void DrawFrame(Engine& engine) = 0;
    virtual bool Minimised() const = 0;
    // Returns once the front end is restored or the game quits (at once where the host stops
    // calling the loop by itself, as a browser does for a hidden page).
    virtual void WaitWhileMinimised(Engine& engine) = 0;
    // Seconds per frame of the display, for pacing; 0 when there is none.
    virtual double DisplayPeriod() const { return 0; }
    // Waits until input is pending or the time is up (nothing is taken from the queue); true when
    // input came first. One without input of its own just sleeps.
    virtual bool WaitForInput(std::chrono::steady_clock::time_point until);
};

// No display: the GUI step at a 1080 x 1920 screen, never minimised.
class NullFrontEnd : public FrontEnd {
  public:
    void PumpEvents(Engine& engine) override;
    void DrawFrame(Engine& engine) override;
    bool Minimised() const override { return false; }
    void WaitWhileMinimised(Engine&) override {}

  private:
    Gui gui_;
};

struct FrameTiming {
    // > 0: every frame is this long (headless runs, scripts, recordings); 0: the real time since
    // the last frame, capped at kMaxFrame so that a stall does not become a jump.
    float fixedStep = 0;
    // Sleep out the rest of the frame period (fixedStep, else the display's) when a frame took
    // less, e.g. where presenting does not wait for the display.
    bool pace = false;
    // While pacing, wait for input instead of sleeping: the next frame runs as soon as input
    // arrives, so that a key shows on the screen without waiting out the frame. Its time is then
    // the time elapsed (or fixedStep, whose frames a recording counts).
    bool wakeOnInput = false;
};

class FrameLoop {
  public:
    using Observer = std::function<void(Engine&)>;
    FrameLoop(Engine& engine, FrontEnd& front, FrameTiming timing, Observer afterFrame = {});

    // Runs one frame.
    void Frame();
    // Runs frames until the game quits or `frames` have run (-1: no limit); returns the frames run.
    int Run(int frames = -1);
    int FramesRun() const { return frames_; }
    Engine& GameEngine() const { return engine_; }
    // The mean time of a drawn frame, from its events to its observer (no pacing, no sleep while
    // minimised), in seconds: what a frame costs on this machine.
    double MeanFrameCost() const { return drawn_ ? busy_ / drawn_ : 0.0; }

  private:
    using Clock = std::chrono::steady_clock;
    float FrameTime(Clock::time_point now);
    Engine& engine_;
    FrontEnd& front_;
    FrameTiming timing_;
    Observer afterFrame_;
    Clock::time_point last_;
    bool restartClock_ = true;
    int frames_ = 0;
    int drawn_ = 0;
    double busy_ = 0;
};

}  // namespace platform
