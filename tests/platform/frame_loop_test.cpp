// The frame loop: the order of a frame, what a minimised front end skips, and the frame's time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/frame_loop.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// A front end that notes every call in a journal and can be minimised, slow to draw, or asleep
// while minimised.
class JournalFrontEnd : public FrontEnd {
  public:
    explicit JournalFrontEnd(std::vector<std::string>* journal) : journal_(journal) {}
    void PumpEvents(Engine& engine) override {
        journal_->push_back("pump");
        for (auto& e : queued) engine.PushInput(e);
        queued.clear();
    }
    void DrawFrame(Engine&) override {
        journal_->push_back("draw");
        std::this_thread::sleep_for(drawTakes);
    }
    bool Minimised() const override { return minimised; }
    void WaitWhileMinimised(Engine&) override {
        journal_->push_back("wait");
        std::this_thread::sleep_for(asleep);
        minimised = false;
    }
    double DisplayPeriod() const override { return period; }
    // Input arrives `inputAfter` into the wait, when set.
    bool WaitForInput(std::chrono::steady_clock::time_point until) override {
        journal_->push_back("await");
        if (!inputAfter) return FrontEnd::WaitForInput(until);
        std::this_thread::sleep_for(*inputAfter);
        inputAfter.reset();
        queued.push_back({InputEvent::Kind::KeyDown, {}, Key::Space});
        return true;
    }
    std::vector<InputEvent> queued;
    bool minimised = false;
    std::chrono::milliseconds drawTakes{0}, asleep{0};
    double period = 0;
    std::optional<std::chrono::milliseconds> inputAfter;

  private:
    std::vector<std::string>* journal_;
};

// Notes each per-frame step with the keys and time it saw.
class StepNoter : public Component {
  public:
    explicit StepNoter(std::vector<std::string>* journal) : journal_(journal) {}
    void Update() override {
        journal_->push_back(engine().IsKeyPressed(Key::Space) ? "step+space" : "step");
        times.push_back(engine().clock.deltaTime);
    }
    std::vector<float> times;

  private:
    std::vector<std::string>* journal_;
};

struct LoopFixture : ::testing::Test {
    void SetUp() override {
        engine.RegisterScene(
            "S", [this](Engine& e) { noter = e.CreateObject("n")->AddComponent<StepNoter>(&journal); });
        engine.LoadScene("S");
        engine.Step(kHeadlessFrame);  // start steps
        journal.clear();
        noter->times.clear();
    }
    std::vector<std::string> journal;
    Engine engine;
    JournalFrontEnd front{&journal};
    StepNoter* noter = nullptr;
};

TEST_F(LoopFixture, AFrameHandsOverInputThenStepsThenDrawsThenTellsTheObserver) {
    FrameLoop loop(engine, front, FrameTiming{kHeadlessFrame, false},
                   [&](Engine&) { journal.push_back("after"); });
    front.queued.push_back({InputEvent::Kind::KeyDown, {}, Key::Space});
    loop.Frame();
    loop.Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"pump", "step+space", "draw", "after", "pump", "step",
                                                 "draw", "after"}));
}

TEST_F(LoopFixture, AMinimisedFrontEndHearsThePauseInAFrameThenWaitsWithoutDrawing) {
    std::vector<bool> heard;
    PauseListener listening = engine.ListenPause([&](bool paused) {
        heard.push_back(paused);
        journal.push_back(paused ? "paused" : "resumed");
    });
    FrameLoop loop(engine, front, FrameTiming{kHeadlessFrame, false});
    front.queued.push_back({InputEvent::Kind::Suspend});
    front.minimised = true;
    loop.Frame();
    front.queued.push_back({InputEvent::Kind::Resume});
    loop.Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"pump", "paused", "step", "wait", "pump", "resumed", "step",
                                                 "draw"}));
}

TEST_F(LoopFixture, RealFramesAreCappedAndTimeAsleepIsNotGameTime) {
    FrameLoop loop(engine, front, FrameTiming{0, false});
    loop.Frame();            // the first frame has no previous one: a display frame
    front.drawTakes = 70ms;  // a slow device's frame
    loop.Frame();
    front.drawTakes = 130ms;  // a stall
    loop.Frame();             // follows the slow frame: counts whole
    front.drawTakes = 0ms;
    loop.Frame();  // follows the stall: capped
    front.minimised = true;
    front.asleep = 120ms;
    loop.Frame();  // sleeps while minimised
    loop.Frame();  // the sleep does not count
    ASSERT_EQ(noter->times.size(), 6u);
    EXPECT_FLOAT_EQ(noter->times[0], kHeadlessFrame);
    EXPECT_GE(noter->times[2], 0.07f);
    EXPECT_LT(noter->times[2], kMaxFrame);
    EXPECT_FLOAT_EQ(noter->times[3], kMaxFrame);
    EXPECT_FLOAT_EQ(noter->times[5], kHeadlessFrame);
}

TEST_F(LoopFixture, FixedFramesIgnoreTheClockAndPacedOnesTakeTheirPeriod) {
    FrameLoop loop(engine, front, FrameTiming{0.02f, true});
    auto start = std::chrono::steady_clock::now();
    front.drawTakes = 40ms;
    loop.Frame();  // slower than its period: no extra sleep
    front.drawTakes = 0ms;
    loop.Frame();
    loop.Frame();
    auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(noter->times, (std::vector<float>{0.02f, 0.02f, 0.02f}));
    EXPECT_GE(spent, 40ms + 2 * 19ms);  // performance is benchmarked elsewhere; this is the pacing rule
}

// A loop that wakes for input runs the next frame when input comes, not when the period is out,
// and that frame's time is the time elapsed; one that does not sleeps the period out.
TEST_F(LoopFixture, AWakingLoopRunsAFrameAsSoonAsInputComes) {
    front.period = 0.04;
    for (bool wake : {true, false}) {
        SCOPED_TRACE(wake ? "waking" : "sleeping");
        noter->times.clear();
        journal.clear();
        FrameLoop loop(engine, front, FrameTiming{0, true, wake});
        loop.Frame();
        front.inputAfter = 5ms;
        loop.Frame();  // waits after its step: the input comes 5 ms in
        loop.Frame();
        ASSERT_EQ(noter->times.size(), 3u);
        if (wake) {
            EXPECT_EQ(journal[journal.size() - 3], "step+space");
            EXPECT_LT(noter->times[2], 0.025f) << "the frame's time is the time elapsed";
        } else {
            EXPECT_GE(noter->times[2], 0.039f);
        }
    }
}

TEST_F(LoopFixture, RunStopsAtTheFrameCountOrWhenTheGameQuits) {
    int seen = 0;
    FrameLoop loop(engine, front, FrameTiming{kHeadlessFrame, false}, [&seen](Engine& e) {
        if (++seen == 4) e.RequestQuit();
    });
    EXPECT_EQ(loop.Run(2), 2);
    EXPECT_EQ(loop.Run(), 2);  // frames 3 and 4, then the quit
    EXPECT_EQ(loop.FramesRun(), 4);
}

}  // namespace

namespace {

TEST_F(LoopFixture, TheFrameCostLeavesOutPacingAndTheSleepWhileMinimised) {
    FrameLoop loop(engine, front, FrameTiming{0.06f, true});
    front.drawTakes = 10ms;
    loop.Frame();  // 10 ms of work, then paced out to 60 ms
    loop.Frame();
    front.minimised = true;
    front.asleep = 150ms;
    loop.Frame();  // asleep: not a drawn frame
    ASSERT_EQ(loop.FramesRun(), 3);
    EXPECT_GE(loop.MeanFrameCost(), 0.010);
    EXPECT_LT(loop.MeanFrameCost(), 0.045);  // with the pacing or the sleep it would be 60 ms or more
}

}  // namespace
