// Tweens: easing, delay, start value, loops, rewind, kill, awaiting.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

using namespace platform;

namespace {
// Steps an engine by hand at 60 frames a second and checks where tweens have brought an object
// after a counted number of frames. Free functions start a tween on an object and Engine::Step
// moves it on, so each test makes the engine first, then the tween, then runs frames. Seconds
// become frames times 60: a delay of 0.5 is 30 frames.
constexpr float kTweenFrame = 1.0f / 60.0f;
void RunFrames(Engine& e, int frames) {
    for (int i = 0; i < frames; ++i) e.Step(kTweenFrame);
}
}  // namespace

TEST(Easing, EndsAndKnownMidpoints) {
    for (Ease ease : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::OutBack, Ease::OutBounce}) {
        EXPECT_NEAR(Evaluate(ease, 0), 0, 1e-6);
        EXPECT_NEAR(Evaluate(ease, 1), 1, 1e-6);
    }
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots
}

TEST(Tweens, StartValueIsTakenAfterTheDelay) {
    Engine e;
    auto* o = e.CreateObject("o");
    MoveLocalX(o, 100, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    RunFrames(e, 6);
    o->SetLocalPosition(Vec3{50, 7, 0});  // moved during the delay
    // The 6 frames before and 24 of these use up the delay. The other 15 are half of the 30-frame
    // move from 50 to 100, which gives 75.
    RunFrames(e, 24 + 15);
    EXPECT_NEAR(o->LocalPosition().x, 75, 1e-3);  // halfway from 50, not from 0
    EXPECT_EQ(o->LocalPosition().y, 7);           // one axis only
    // Five frames more than the move still needs, so the end value has to be exact and must not be
    // overshot.
    RunFrames(e, 20);
    EXPECT_EQ(o->LocalPosition().x, 100);
}

TEST(Tweens, CompletionCallbackOnceAndZeroDurationAfterDelay) {
    Engine e;
    auto* o = e.CreateObject("o");
    int calls = 0;
    ScaleLocal(o, 0.0f, 0).SetDelay(0.25f).OnComplete([&] { ++calls; });
    // The delay is 15 frames: after 14 the scale is untouched, and the next one sets the end value
    // at once.
    RunFrames(e, 14);
    EXPECT_EQ(o->LocalScale().x, 1);
    RunFrames(e, 1);
    EXPECT_EQ(o->LocalScale().x, 0);
    RunFrames(e, 10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.Tweens().Count(), 0u);
}

TEST(Tweens, RewoundYoyoReturnsToStartScaleAndStaysPaused) {
    Engine e;
    auto* o = e.CreateObject("o");
    ScaleLocal(o, 0.8f, 1).SetEase(Ease::InQuad).SetLoops(-1, LoopType::Yoyo).SetDelay(0.5f);
    RunFrames(e, 30 + 90);  // in the second (backward) leg
    EXPECT_LT(o->LocalScale().x, 1.0f);
    e.Tweens().Rewind(o);
    EXPECT_EQ(o->LocalScale(), (Vec3{1, 1, 1}));
    // A tween that merely started over would, delay included, be in its backward leg again by now,
    // below 1.
    RunFrames(e, 120);
    EXPECT_EQ(o->LocalScale(), (Vec3{1, 1, 1}));
}

TEST(Tweens, YoyoComesBackAfterTwoCycles) {
    Engine e;
    auto* o = e.CreateObject("o");
    MoveLocalY(o, 10, 0.5f).SetLoops(2, LoopType::Yoyo).SetEase(Ease::Linear);
    // Each leg counts as one loop of 30 frames, so two loops are one trip there and back.
    RunFrames(e, 30);
    EXPECT_NEAR(o->LocalPosition().y, 10, 1e-3);
    RunFrames(e, 30);
    EXPECT_NEAR(o->LocalPosition().y, 0, 1e-3);
}

TEST(Tweens, KillByTargetAndDestroyedTargetStop) {
    Engine e;
    auto* a = e.CreateObject("a");
    auto* b = e.CreateObject("b");
    bool done = false;
    MoveLocalX(a, 100, 1).OnComplete([&] { done = true; });
    MoveLocalX(b, 100, 1);
    RunFrames(e, 10);
    e.Tweens().Kill(a);
    e.Destroy(b);
    // Twice the 50 frames either move had left, so a tween still alive would have finished.
    RunFrames(e, 100);
    EXPECT_FALSE(done);
    EXPECT_LT(a->LocalPosition().x, 100);
    EXPECT_EQ(e.Tweens().Count(), 0u);
}

TEST(Tweens, RoutineAwaitsTweenEnd) {
    Engine e;
    auto* o = e.CreateObject("o");
    struct Host : Component {};
    auto* host = o->AddComponent<Host>();
    int64_t resumedAt = -1;
    // Passed as parameters, not captured: a coroutine keeps its parameters across a suspension,
    // while captures live in the lambda object.
    auto r = [](GameObject* obj, Engine* en, int64_t* at) -> Routine {
        co_await MoveLocalX(obj, 10, 0.1f).Wait();
        *at = en->clock.frame;
    };
    host->StartRoutine(r(o, &e, &resumedAt));
    RunFrames(e, 6);
    EXPECT_EQ(resumedAt, -1);
    // The move takes 6 frames and the routine is still waiting right after them, so it gets two
    // more.
    RunFrames(e, 2);
    EXPECT_EQ(o->LocalPosition().x, 10);
    EXPECT_GE(resumedAt, 6);
}
