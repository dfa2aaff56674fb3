// The engine rules the game relies on: step order, shown/hidden, delayed calls, routines,
// destruction, time scale, scene loads and the transform.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"

using namespace platform;

namespace {

// Tests count time in whole frames of this length: 6 frames are 0.1 s and 15 are 0.25 s.
constexpr float kFrame = 1.0f / 60.0f;

// Writes each step it receives into a shared journal.
class Recorder : public Component {
  public:
    // `Invoke` finds a method by its registered name, so "Ping" must be registered before a test
    // can delay a call to it.
    Recorder(std::vector<std::string>* journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {
        RegisterMethod("Ping", [this] { Note("Ping"); });
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Counted and kept out of the journal, so exact journal comparisons don't depend on how many
    // frames ran.
    void Update() override { ++updates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const std::string& what) { journal_->push_back(tag_ + "." + what); }
    int updates = 0;

  private:
    // Not owned. The vector must outlive the component, as `OnDestroy` writes to it even during
    // engine teardown.
    std::vector<std::string>* journal_;
    std::string tag_;
};

// Counts before its first wait, so starting it already adds one. The loop has no exit: it ends
// only when the routine is stopped, and `steps` must stay valid until then.
Routine CountFrames(int* steps) {
    for (;;) {
        ++*steps;
        co_await NextFrame();
    }
}

// The flag is set only after the wait is over, so a stopped or frozen wait leaves it false.
Routine WaitThenMark(float seconds, bool* done) {
    co_await WaitSeconds(seconds);
    *done = true;
}

}  // namespace

TEST(EngineSteps, AllCreationStepsRunBeforeAnyStart) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    // The scene builder runs inside `LoadScene`, and the journal groups by step and not by object:
    // both Awakes come before either OnEnable. A component may therefore count on its neighbours
    // being awake when it is enabled.
    e.RegisterScene("S", [&](Engine& en) {
        en.CreateObject("a")->AddComponent<Recorder>(&j, "a");
        en.CreateObject("b")->AddComponent<Recorder>(&j, "b");
    });
    e.LoadScene("S");
    EXPECT_EQ(j, (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable"}));
    e.Step(kFrame);
    EXPECT_EQ(j, (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable", "a.Start",
                                           "b.Start"}));
}

TEST(EngineSteps, ComponentCreatedDuringFrameStartsNextFrame) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    class Spawner : public Component {
      public:
        explicit Spawner(std::vector<std::string>* jj) : j(jj) {}
        void Update() override {
            // The guard makes one object only; without it each frame would add another.
            if (!spawned) spawned = engine().CreateObject("late")->AddComponent<Recorder>(j, "late");
        }
        std::vector<std::string>* j;
        Recorder* spawned = nullptr;
    };
    auto* s = e.CreateObject("spawner")->AddComponent<Spawner>(&j);
    e.Step(kFrame);
    ASSERT_NE(s->spawned, nullptr);
    // Awake and OnEnable happen within the frame that creates the component, but Start and the
    // first Update wait for the next frame.
    EXPECT_EQ(j, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    EXPECT_EQ(s->spawned->updates, 0);
    e.Step(kFrame);
    EXPECT_EQ(j.back(), "late.Start");
    EXPECT_EQ(s->spawned->updates, 1);
}

TEST(EngineSteps, HiddenObjectStartsWhenFirstShown) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* o = e.CreateObject("o");
    // Hidden before the component is added, so Awake runs at once while OnEnable and Start are
    // held back until the object is shown.
    o->SetActive(false);
    auto* r = o->AddComponent<Recorder>(&j, "o");
    e.Step(kFrame);
    EXPECT_EQ(j, (std::vector<std::string>{"o.Awake"}));
    o->SetActive(true);
    e.Step(kFrame);
    EXPECT_EQ(j, (std::vector<std::string>{"o.Awake", "o.OnEnable", "o.Start"}));
    // Start and the first Update share a frame: one frame after showing, the count is already 1.
    EXPECT_EQ(r->updates, 1);
}

// Frame steps run in the order the components were made, whichever frame each started at; a
// component without a step of its own in between changes nothing.
TEST(EngineSteps, FrameStepsRunInCreationOrderWhicheverFrameEachStarted) {
    struct Tagged : Component {
        Tagged(std::vector<std::string>* j, std::string t) : journal(j), tag(std::move(t)) {}
        void Update() override { journal->push_back(tag); }
        std::vector<std::string>* journal;
        std::string tag;
    };
    std::vector<std::string> j;
    Engine e;
    auto* first = e.CreateObject("first");
    // Hiding the earliest object makes it start a frame after "second", which separates creation
    // order from start order.
    first->SetActive(false);
    first->AddComponent<Tagged>(&j, "first");
    e.CreateObject("plain")->AddComponent<Component>();
    e.CreateObject("second")->AddComponent<Tagged>(&j, "second");
    e.Step(kFrame);
    EXPECT_EQ(j, (std::vector<std::string>{"second"}));
    first->SetActive(true);
    j.clear();
    e.Step(kFrame);
    e.Step(kFrame);
    // "first" runs ahead again from the very frame it starts in, so a late starter takes its
    // creation place and is not appended.
    EXPECT_EQ(j, (std::vector<std::string>{"first", "second", "first", "second"}));
}

TEST(EngineShown, ShownInHierarchyOnlyWhenEveryParentIs) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* parent = e.CreateObject("p");
    auto* child = e.CreateObject("c", parent);
    child->AddComponent<Recorder>(&j, "c");
    // Only the parent's own flag changes. The child keeps its own flag, yet gets OnDisable and
    // later OnEnable at once, with no frame step in between.
    parent->SetActive(false);
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable"}));
}

TEST(EngineCalls, HidingStopsRoutinesButDelayedCallStillFires) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* o = e.CreateObject("o");
    auto* r = o->AddComponent<Recorder>(&j, "o");
    int steps = 0;
    r->StartRoutine(CountFrames(&steps));
    EXPECT_EQ(steps, 1);  // the first step runs inside the start call
    // Asked for before hiding and due after 6 frames; the 10 frames below pass that point. The
    // routine is dropped for good by hiding, whereas the delayed call belongs to no shown state
    // and still runs.
    r->Invoke("Ping", 0.1f);
    o->SetActive(false);
    EXPECT_EQ(r->RunningRoutines(), 0);
    for (int i = 0; i < 10; ++i) e.Step(kFrame);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(j.back(), "o.Ping");
}

TEST(EngineCalls, DestroyCancelsRoutinesAndCallsAndEmptiesReferences) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* o = e.CreateObject("o");
    auto* r = o->AddComponent<Recorder>(&j, "o");
    int steps = 0;
    r->StartRoutine(CountFrames(&steps));
    r->Invoke("Ping", 0.05f);
    Ref<GameObject> ref(o);
    Ref<Recorder> cref(r);
    // Destruction has two stages. OnDisable runs inside this call and the object counts as hidden,
    // but the memory stays until the frame ends, which is when OnDestroy runs and the references
    // empty. After the next `Step`, `o` and `r` must not be used.
    e.Destroy(o);
    EXPECT_TRUE(o->IsDestroyed());
    EXPECT_FALSE(o->ActiveInHierarchy());
    EXPECT_EQ(j.back(), "o.OnDisable");
    EXPECT_TRUE(ref);  // still there until the frame ends
    e.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    EXPECT_EQ(ref.get(), nullptr);
    // The call was due after 3 frames, so 10 more would have shown it had it survived. The journal
    // still ends with OnDestroy.
    for (int i = 0; i < 10; ++i) e.Step(kFrame);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(j.back(), "o.OnDestroy");
    EXPECT_EQ(e.PendingCallCount(), 0u);
}

TEST(EngineCalls, UnknownMethodNameFailsLoudly) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* r = e.CreateObject("o")->AddComponent<Recorder>(&j, "o");
    // Thrown by `Invoke` itself and not a second later when the call would be due, so the mistake
    // surfaces at the caller.
    EXPECT_THROW(r->Invoke("Pong", 1), std::logic_error);
}

TEST(EngineCalls, DueCallsRunInOrderOfDueTime) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* a = e.CreateObject("a")->AddComponent<Recorder>(&j, "a");
    auto* b = e.CreateObject("b")->AddComponent<Recorder>(&j, "b");
    e.Step(kFrame);
    j.clear();
    // Asked for in the reverse of their due order, so running them in order of request would fail
    // the test.
    a->Invoke("Ping", 0.5f);
    b->Invoke("Ping", 0.25f);
    // 14 frames are about 0.233 s, just short of b's 0.25 s. The 15th brings b's call, and 15 more
    // reach a's 0.5 s.
    for (int i = 0; i < 14; ++i) e.Step(kFrame);
    EXPECT_TRUE(j.empty());
    e.Step(kFrame);  // 15 frames of 1/60 s make a quarter of a second
    EXPECT_EQ(j, (std::vector<std::string>{"b.Ping"}));
    for (int i = 0; i < 15; ++i) e.Step(kFrame);
    EXPECT_EQ(j, (std::vector<std::string>{"b.Ping", "a.Ping"}));
}

TEST(EngineTime, TimeScaleZeroFreezesCallsWaitsAndTweens) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* o = e.CreateObject("o");
    auto* r = o->AddComponent<Recorder>(&j, "o");
    // Lets Start happen before the journal is cleared, so that anything written later comes from
    // the delayed call.
    e.Step(kFrame);
    j.clear();
    bool waited = false;
    r->Invoke("Ping", 0.1f);
    r->StartRoutine(WaitThenMark(0.1f, &waited));
    MoveLocal(o, {100, 0, 0}, 0.1f).SetEase(Ease::Linear);
    // Frames still run at scale zero but add no game time, so a full second of them moves none of
    // the three.
    e.clock.timeScale = 0;
    for (int i = 0; i < 60; ++i) e.Step(kFrame);
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(waited);
    EXPECT_EQ(o->LocalPosition().x, 0);
    e.clock.timeScale = 1;
    // 0.1 s is 6 frames; the seventh leaves a frame to spare for rounding and for the step in
    // which each one finishes.
    for (int i = 0; i < 7; ++i) e.Step(kFrame);
    EXPECT_EQ(j, (std::vector<std::string>{"o.Ping"}));
    EXPECT_TRUE(waited);
    EXPECT_EQ(o->LocalPosition().x, 100);
}

TEST(EngineRoutines, RoutineStoppingItselfEndsWhereItIs) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* r = e.CreateObject("o")->AddComponent<Recorder>(&j, "o");
    int after = 0;
    // The pointers are passed as parameters, which a coroutine copies into its own frame. Captures
    // would stay in the lambda object and could dangle if that object went away first.
    auto self = [](Recorder* rec, int* a) -> Routine {
        co_await NextFrame();
        // Stopping does not cut the routine off in the middle of a statement: it runs on to its
        // next wait and is never resumed from there.
        rec->StopAllRoutines();
        co_await NextFrame();
        ++*a;  // never reached
    };
    r->StartRoutine(self(r, &after));
    for (int i = 0; i < 5; ++i) e.Step(kFrame);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(r->RunningRoutines(), 0);
    // The engine's own count must drop too, otherwise a routine that stopped itself would linger
    // there after its component let go of it.
    EXPECT_EQ(e.RoutineCount(), 0u);
}

TEST(EngineScenes, SurvivorKeepsAcrossLoadsOthersAreDestroyed) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    e.RegisterScene("A", [&](Engine& en) {
        auto* keep = en.CreateObject("keep");
        keep->AddComponent<Recorder>(&j, "keep");
        // Marks this one object to outlive the load; "gone" is made the same way without the mark
        // and disappears.
        en.DontDestroyOnLoad(keep);
        en.CreateObject("gone")->AddComponent<Recorder>(&j, "gone");
    });
    e.RegisterScene("B", [&](Engine& en) { en.CreateObject("fresh"); });
    e.LoadScene("A");
    e.Step(kFrame);
    // Called between frames, so the load is complete on return and the lookups below need no
    // further step.
    e.LoadScene("B");
    EXPECT_NE(e.Find("keep"), nullptr);
    EXPECT_EQ(e.Find("gone"), nullptr);
    EXPECT_NE(e.Find("fresh"), nullptr);
    EXPECT_EQ(e.SceneName(), "B");
}

TEST(EngineScenes, LoadRequestedInsideFrameHappensAtItsEnd) {
    Engine e;
    e.RegisterScene("A", [](Engine& en) { en.CreateObject("a"); });
    e.RegisterScene("B", [](Engine& en) { en.CreateObject("b"); });
    e.LoadScene("A");
    class Loader : public Component {
      public:
        void Update() override {
            // Inside a frame the load is only noted. The old scene is still there on the next
            // line, so the rest of the frame can go on using its objects.
            engine().LoadScene("B");
            sawA = engine().Find("a") != nullptr;
        }
        bool sawA = false;
    };
    auto* keeper = e.CreateObject("loader");
    auto* l = keeper->AddComponent<Loader>();
    // Needed for the test itself: the load to "B" would otherwise destroy the loader, and
    // `l->sawA` would read a freed component.
    e.DontDestroyOnLoad(keeper);
    e.Step(kFrame);
    EXPECT_TRUE(l->sawA);
    EXPECT_EQ(e.Find("a"), nullptr);
    EXPECT_NE(e.Find("b"), nullptr);
}

// ---------------------------------------------------------------- pause listeners

namespace {
// Hears the app's pause for as long as it lives, as a component that talks to a service does.
class PauseHearer : public Component {
  public:
    explicit PauseHearer(std::vector<bool>* heard) : heard_(heard) {}
    void Start() override {
        // The callback holds `this`, so the token is kept as a member: when the component goes,
        // the token goes and the engine stops calling it.
        listening_ = engine().ListenPause([this](bool paused) { heard_->push_back(paused); });
    }

  private:
    std::vector<bool>* heard_;
    PauseListener listening_;
};
}  // namespace

TEST(EnginePause, ListenersHearPauseAndResumeUntilTheirTokenGoes) {
    Engine e;
    std::vector<bool> heard;
    {
        PauseListener token = e.ListenPause([&](bool paused) { heard.push_back(paused); });
        // Both events wait in the queue and are handled in one step, in order; a quick suspend and
        // resume does not cancel out.
        e.PushInput({InputEvent::Kind::Suspend});
        e.PushInput({InputEvent::Kind::Resume});
        e.Step(kFrame);
        EXPECT_EQ(heard, std::vector<bool>({true, false}));
        // Moving hands over the registration, so the listener keeps hearing through `moved` and is
        // still called only once per change.
        PauseListener moved = std::move(token);
        e.AnnouncePause(true);
        EXPECT_EQ(heard, std::vector<bool>({true, false, true}));
        // Ends the listening before the token's scope does, so neither of the next two
        // announcements is heard.
        moved.Cancel();
        EXPECT_FALSE(moved.Listening());
        e.AnnouncePause(false);
    }
    e.AnnouncePause(true);
    EXPECT_EQ(heard, std::vector<bool>({true, false, true}));
}

// The page being hidden suspends the game at once, and the window's own events for the same change
// follow: each change is heard once, and what is stored is on disk before the first listener runs.
TEST(EnginePause, ASuspendOrResumeIsHeardOnceWhicheverWayItCame) {
    Engine e;
    std::vector<bool> heard;
    PauseListener token = e.ListenPause([&](bool paused) { heard.push_back(paused); });
    // A resume without a suspend before it is swallowed, which is why the list starts with true.
    e.PushInput({InputEvent::Kind::Resume});  // nothing was suspended
    e.Step(kFrame);
    // The direct call takes effect at once. The queued event that follows describes the same
    // change and adds nothing; the resume below is paired in the same way.
    e.Suspend();
    e.PushInput({InputEvent::Kind::Suspend});
    e.Step(kFrame);
    EXPECT_EQ(heard, std::vector<bool>({true}));
    e.Resume();
    e.PushInput({InputEvent::Kind::Resume});
    e.Step(kFrame);
    // With the game running again, a queued suspend alone counts as a new change, so merging
    // duplicates does not make the engine deaf to later ones.
    e.PushInput({InputEvent::Kind::Suspend});
    e.Step(kFrame);
    EXPECT_EQ(heard, std::vector<bool>({true, false, true}));
}

TEST(EnginePause, DestroyingTheOwnerEndsItsListening) {
    std::vector<bool> heard;
    Engine e;
    GameObject* o = e.CreateObject("owner");
    o->AddComponent<PauseHearer>(&heard);
    // The component starts listening in Start, so one frame must pass before the first
    // announcement.
    e.Step(kFrame);
    e.AnnouncePause(true);
    e.Destroy(o);
    e.Step(kFrame);  // the owner is freed at the end of this frame
    e.AnnouncePause(false);
    EXPECT_EQ(heard, std::vector<bool>({true}));
}

TEST(EnginePause, AListenerCancelledByAnEarlierOneIsNotCalledAndATokenMayOutliveItsEngine) {
    // Declared outside the engine's block so that it is still alive after the engine is destroyed.
    PauseListener outlives;
    int second = 0;
    {
        Engine e;
        // Cancels a listener that is later in the round now being announced. The engine has to
        // check each one as it reaches it, as a list fixed at the start would still call the
        // second.
        PauseListener first = e.ListenPause([&](bool) { outlives.Cancel(); });
        outlives = e.ListenPause([&](bool) { ++second; });
        e.AnnouncePause(true);
        EXPECT_EQ(second, 0);
        // Listens again so that a live registration, not an already cancelled token, is what
        // remains when the engine goes.
        outlives = e.ListenPause([&](bool) { ++second; });
    }
    outlives.Cancel();  // the engine is gone; nothing to reach
    EXPECT_EQ(second, 0);
}

// ---------------------------------------------------------------- pointer sink

TEST(EnginePointer, PointerEventsGoToTheInstalledSinkAndAreDroppedWithoutOne) {
    // Keeps only the kind of each event, which is enough to show which events arrive and in what
    // order.
    struct Sink : PointerSink {
        std::vector<InputEvent::Kind>* seen;
        explicit Sink(std::vector<InputEvent::Kind>* s) : seen(s) {}
        void HandlePointer(const InputEvent& ev) override { seen->push_back(ev.kind); }
    };
    Log::SetEcho(false);
    // Empties lines left by earlier tests, since the log is shared and the comparison below is
    // exact.
    Log::TakeLines();
    Engine e;
    e.PushInput({InputEvent::Kind::PointerDown, {1, 2}});
    e.PushInput({InputEvent::Kind::PointerUp, {1, 2}});
    e.Step(kFrame);
    // Two events were dropped but one line is logged, so a stream of moves does not flood the log.
    EXPECT_EQ(Log::TakeLines(),
              std::vector<std::string>({"pointer input dropped: no pointer sink is installed"}));

    std::vector<InputEvent::Kind> seen;
    // Ownership of the sink passes to the engine. The earlier events are not replayed to it: the
    // list below starts with the new press.
    e.SetPointerSink(std::make_unique<Sink>(&seen));
    e.PushInput({InputEvent::Kind::PointerDown, {1, 2}});
    // Placed between pointer events to show that a key goes to the key state and not to the sink,
    // without disturbing the pointer order.
    e.PushInput({InputEvent::Kind::KeyDown, {}, Key::Space});
    e.PushInput({InputEvent::Kind::PointerMove, {3, 2}});
    e.PushInput({InputEvent::Kind::PointerUp, {3, 2}});
    e.Step(kFrame);
    EXPECT_EQ(seen,
              std::vector<InputEvent::Kind>({InputEvent::Kind::PointerDown, InputEvent::Kind::PointerMove,
                                             InputEvent::Kind::PointerUp}));
    EXPECT_TRUE(e.IsKeyPressed(Key::Space));
}

TEST(EngineTemplates, InstanceRunsCreationAfterWholeTreeIsBuilt) {
    std::vector<std::string> j;  // outlives the engine, whose teardown still reports
    Engine e;
    // The builder hides the root as its last act. Were the creation steps run while it was still
    // building, the components would have been enabled before that; the journal shows only the two
    // Awakes, so they wait for the finished tree.
    Template t{"item", [&](GameObject& root) {
                   root.AddComponent<Recorder>(&j, "root");
                   e.CreateObject("child", &root)->AddComponent<Recorder>(&j, "child");
                   root.SetActive(false);
               }};
    auto* parent = e.CreateObject("parent");
    auto* inst = e.Instantiate(t, parent);
    EXPECT_EQ(inst->Parent(), parent);
    EXPECT_EQ(j, (std::vector<std::string>{"root.Awake", "child.Awake"}));
    inst->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"root.Awake", "child.Awake", "root.OnEnable", "child.OnEnable"}));
    // The instance takes the template's name "item", which is what makes the path work.
    EXPECT_EQ(e.Find("parent/item/child"), inst->Find("child"));
}

TEST(Transform, EulerAnglesNormalisedAndReadBackAsSet) {
    Engine e;
    auto* o = e.CreateObject("o");
    struct Case {
        Vec3 set, read;
    };
    // Each angle is brought into the range from 0 up to but not including 360: -90 becomes 270,
    // 360 becomes 0 and 450 becomes 90.
    for (auto c : {Case{{0, 0, -90}, {0, 0, 270}}, Case{{0, 180, 360}, {0, 180, 0}},
                   Case{{0, 0, 450}, {0, 0, 90}}, Case{{0, 0, 90}, {0, 0, 90}}}) {
        o->SetLocalEuler(c.set);
        EXPECT_EQ(o->LocalEuler(), c.read);
    }
}

TEST(Transform, ReparentKeepsWorldPosition) {
    Engine e;
    auto* a = e.CreateObject("a");
    a->SetLocalPosition(Vec3{100, 50, 0});
    a->SetLocalScale(2);
    auto* b = e.CreateObject("b");
    b->SetLocalPosition(Vec3{-30, 10, 0});
    auto* c = e.CreateObject("c", b);
    c->SetLocalPosition(Vec3{130, 40, 0});
    // The child is at (-30 + 130, 10 + 40) = (100, 50), exactly where `a` stands, so its new local
    // position must be zero.
    Vec3 before = c->WorldPosition();
    c->SetParent(a);
    EXPECT_EQ(c->Parent(), a);
    EXPECT_NEAR(c->WorldPosition().x, before.x, 1e-4);
    EXPECT_NEAR(c->WorldPosition().y, before.y, 1e-4);
    EXPECT_NEAR(c->LocalPosition().x, 0, 1e-4);  // (100 - 100) / 2
    EXPECT_NEAR(c->LocalPosition().y, 0, 1e-4);
    // The world size is kept as well: under a parent of scale 2, a size of 1 needs a local scale
    // of 0.5.
    EXPECT_NEAR(c->LocalScale().x, 0.5f, 1e-6);
}

TEST(Transform, MirrorAndTurnMapCornersAsPictureRules) {
    // A point right of the centre turned by 90 goes up; mirrored afterwards it stays up; a point
    // above the centre turned by 90 goes left, and mirrored goes right.
    Engine e;
    auto* o = e.CreateObject("o");
    o->SetLocalEuler({0, 0, 90});
    Vec2 p = o->WorldMatrix().Apply({1, 0});
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    // The turn is applied before the mirror: (0, 1) turns to (-1, 0) and mirrors to (1, 0). In the
    // other order the mirror would leave (0, 1) alone and the result would be (-1, 0).
    o->SetLocalEuler({0, 180, 90});
    Vec2 q = o->WorldMatrix().Apply({0, 1});
    EXPECT_NEAR(q.x, 1, 1e-6);
    EXPECT_NEAR(q.y, 0, 1e-6);
}

TEST(Transform, SiblingIndexMovesAChildAndClampsToTheList) {
    Engine e;
    auto* root = e.CreateObject("root");
    auto* a = e.CreateObject("a", root);
    auto* b = e.CreateObject("b", root);
    auto* c = e.CreateObject("c", root);
    // Moving shifts the others along and keeps their order: a, b, c becomes c, a, b. An index past
    // the end then puts c last again, and a negative one means the front.
    c->SetSiblingIndex(0);
    EXPECT_EQ(root->Child(0), c);
    EXPECT_EQ(root->Child(1), a);
    EXPECT_EQ(root->Child(2), b);
    c->SetSiblingIndex(99);
    EXPECT_EQ(root->Child(2), c);
    a->SetSiblingIndex(-3);
    EXPECT_EQ(root->Child(0), a);
    EXPECT_EQ(root->ChildCount(), 3);
}

TEST(Transform, LastSiblingAndLookupByPath) {
    Engine e;
    auto* root = e.CreateObject("root");
    auto* a = e.CreateObject("a", root);
    e.CreateObject("b", root);
    // Turns a, b into b, a, so `Child(0)` is b in the last check.
    a->SetAsLastSibling();
    EXPECT_EQ(root->Child(1), a);
    EXPECT_EQ(a->SiblingIndex(), 1);
    EXPECT_EQ(e.Find("root/a"), a);
    // A path with a missing last part gives null, not the nearest match.
    EXPECT_EQ(e.Find("root/zz"), nullptr);
    // Needs only the name and finds the object below the root, where `Find` is given the path from
    // the top.
    EXPECT_EQ(e.FindDeep("b"), root->Child(0));
}

// A jump asked during a frame runs the frames that follow inside the same Step, each in full (a
// routine steps once per frame, delayed calls fall due in order), until its condition holds.
TEST(EngineJump, RunsTheFollowingFramesAtOnceUntilItsConditionHolds) {
    std::vector<std::string> j;
    Engine e;
    auto* o = e.CreateObject("o");
    auto* r = o->AddComponent<Recorder>(&j, "o");
    int steps = 0;
    bool marked = false;
    r->StartRoutine(CountFrames(&steps));
    r->StartRoutine(WaitThenMark(1.0f, &marked));
    r->Invoke("Ping", 0.5f);
    e.Step(kFrame);
    // Taken after one ordinary frame, so the counts below cover just the step that carries the
    // jump.
    int frameBefore = static_cast<int>(e.clock.frame), stepsBefore = steps;
    // Only records the request, with 600 as the upper bound on extra frames. The condition is
    // reached after about 60, so the bound plays no part here.
    e.FastForward([&] { return marked; }, 600);
    EXPECT_FALSE(e.FastForwarding());
    EXPECT_EQ(e.clock.frame, frameBefore) << "nothing runs before the frame ends";
    e.Step(kFrame);
    EXPECT_TRUE(marked);
    EXPECT_EQ(j.back(), "o.Ping");
    int ran = static_cast<int>(e.clock.frame) - frameBefore;
    EXPECT_EQ(steps - stepsBefore, ran) << "one routine step per frame";
    // The clock moves by a full frame for each one run; the jump shortens real time but does not
    // stretch the frame length.
    EXPECT_NEAR(e.clock.time, static_cast<double>(ran + 1) * kFrame, 1e-4);  // with the first frame
    EXPECT_NEAR(e.clock.time, 1.0, 1.5 * kFrame);
    // A jump that cannot reach its condition stops at its bound.
    e.FastForward([] { return false; }, 30);
    int before = static_cast<int>(e.clock.frame);
    e.Step(kFrame);
    // One ordinary frame plus the 30 allowed by the bound.
    EXPECT_EQ(static_cast<int>(e.clock.frame) - before, 31);
}
