// The engine: scenes, the game clock, delayed calls, timed routines, tweens and the frame loop.
//
// Frame order (fixed):
//   1. input events (pointer presses and drags, keys pressed this frame)
//   2. start steps of components that have not started and are shown
//   3. per-frame steps
//   4. due delayed calls, in order of due time
//   5. resumed timed routines, in the order they were started
//   6. tweens
//   7. end of frame: destroyed objects leave their parents, a requested scene load happens
// Drawing happens outside Step, from the scene as it stands after the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/time/routine.h"

namespace platform {

class TweenManager;
namespace internal {
class EngineHooks;
}

// Receives the pointer events of each frame. The engine knows no scene object that takes
// presses; the UI module installs its router here.
class PointerSink {
  public:
    virtual ~PointerSink() = default;
    virtual void HandlePointer(const InputEvent& e) = 0;
};

// A listener of the app's pause and resume, held by its owner. Destroying the token (or
// Cancel) removes the listener, so that it never outlives what it calls; a token may outlive
// its engine.
class [[nodiscard]] PauseListener {
  public:
    PauseListener() = default;
    PauseListener(PauseListener&&) = default;
    PauseListener& operator=(PauseListener&&) = default;
    PauseListener(const PauseListener&) = delete;
    PauseListener& operator=(const PauseListener&) = delete;
    void Cancel() { fn_.reset(); }
    bool Listening() const { return fn_ != nullptr; }

  private:
    friend class Engine;
    std::shared_ptr<std::function<void(bool paused)>> fn_;
};

struct Clock {
    int64_t frame = 0;        // frames completed
    double time = 0;          // game time, seconds
    double unscaledTime = 0;  // real time, seconds
    float deltaTime = 0;      // this frame's game time
    float unscaledDeltaTime = 0;
    float timeScale = 1;
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that is running now (one at a time in a process).
    static Engine& Current();
    static Engine* CurrentOrNull();

    Clock clock;
    std::mt19937& Random() { return random_; }
    void Seed(uint32_t seed) { random_.seed(seed); }
    // A random integer in [from, to) (to > from), from the seeded generator.
    int RandomRange(int from, int to);

    // ---- scenes
    using SceneLayout = std::function<void(Engine&)>;
    void RegisterScene(const std::string& name, SceneLayout layout);
    bool HasScene(const std::string& name) const;
    // Loads at once when called outside a frame, else at the end of the frame.
    void LoadScene(const std::string& name);
    const std::string& SceneName() const { return sceneName_; }
    // How many scenes have been loaded: a front end tells a new scene's first frame by it.
    uint64_t SceneLoads() const { return sceneLoads_; }
    // Marks a root object to survive scene loads.
    void DontDestroyOnLoad(GameObject* object);
    const std::vector<std::shared_ptr<GameObject>>& Roots() const { return roots_; }
    // Finds an object by path; the first name is a root's name.
    GameObject* Find(std::string_view path) const;
    // Finds the first object of that name anywhere, depth first.
    GameObject* FindDeep(std::string_view name) const;

    // ---- objects
    // Creates an empty object under parent (nullptr: a root of the scene).
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    // Builds a template's tree under parent, then runs the creation steps of every component in
    // it, then the shown steps of those that are shown.
    GameObject* Instantiate(const Template& t, GameObject* parent);
    // Hidden at once; routines, delayed calls and tweens cancelled; gone at the end of the frame.
    void Destroy(GameObject* object);
    // Groups creations: components added inside run their creation steps when the outermost
    // group ends, in the order they were added (so a layout's references are all set first).
    void BeginCreate();
    void EndCreate();

    // ---- frames
    // Queues an input event for the next frame.
    void PushInput(const InputEvent& e) { pendingInput_.push_back(e); }
    // Hears every input event as its frame handles it (a recorder of sessions).
    void SetInputListener(std::function<void(const InputEvent&)> listener) {
        inputListener_ = std::move(listener);
    }
    // Runs one frame of dt real seconds.
    void Step(float dt);
    // Asked during a frame: right after it, further frames of `step` seconds run inside the same
    // Step, with no input and nothing drawn between them, until done() holds or maxFrames have
    // run. The game jumps ahead through exactly the steps it would take if the player waited.
    // A second ask in the same frame, or one made during the jump, is ignored.
    void FastForward(std::function<bool()> done, int maxFrames, float step = 1.0f / 60.0f);
    bool FastForwarding() const { return fastForwarding_; }
    // Frames stepped from outside (Step calls), not counting the frames of jumps: what a loop, a
    // script's "frames N" and a recording count. clock.frame counts every frame the game ran.
    int64_t FramesStepped() const { return framesStepped_; }
    bool InFrame() const { return inFrame_; }
    bool IsKeyPressed(Key k) const;  // pressed during this frame
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    // Listens to the app's pause (true) and resume (false) for as long as the token lives.
    PauseListener ListenPause(std::function<void(bool paused)> fn);
    // Announces the app's pause or resume to its listeners.
    void AnnouncePause(bool paused);
    // The app is being sent to the background: what is stored goes to disk and the listeners
    // hear of the pause, at once (a page being hidden cannot wait for the next frame). A second
    // suspend before the resume does nothing; so does a resume that follows no suspend.
    void Suspend();
    void Resume();

    TweenManager& Tweens() { return *tweens_; }
    // Where pointer events go; without a sink they are dropped (a scene without controls).
    void SetPointerSink(std::unique_ptr<PointerSink> sink) { pointerSink_ = std::move(sink); }
    PointerSink* GetPointerSink() const { return pointerSink_.get(); }

    // Counts for tests and benchmarks.
    size_t PendingCallCount() const;
    size_t RoutineCount() const;

  private:
    friend class internal::EngineHooks;  // objects and components reach the schedulers through it

    struct DelayedCall {
        std::weak_ptr<Component> owner;
        Component* raw;
        std::string method;
        double due;
        uint64_t seq;
    };
    struct RoutineRecord {
        std::weak_ptr<Component> owner;
        Component* raw;
        Routine::Handle handle;
        uint64_t seq;
        bool cancelled = false;
        bool running = false;
    };

    void RunInput();
    void RunStarts();
    void RunUpdates();
    void RunCalls();
    void RunRoutines();
    void EndOfFrameDestroy();
    void DoLoadScene(const std::string& name);
    void ResumeRoutine(const std::shared_ptr<RoutineRecord>& r);
    void FlushAwake();

    std::mt19937 random_{12345};
    std::vector<std::pair<std::string, SceneLayout>> scenes_;
    std::string sceneName_;
    std::string pendingScene_;
    uint64_t sceneLoads_ = 0;
    bool suspended_ = false;
    std::vector<std::shared_ptr<GameObject>> roots_;
    std::vector<GameObject*> keepOnLoad_;
    // The started components that may have a frame step, in the order of creation.
    std::vector<std::pair<uint64_t, std::weak_ptr<Component>>> updates_;
    uint64_t created_ = 0;
    std::vector<std::weak_ptr<Component>> pendingStart_;
    // Whether a pending start may have become due (a component added or woken, an object shown)
    // since the last frame's starts: at rest the waiting components are not looked at again.
    bool startsDue_ = true;
    std::vector<std::shared_ptr<Component>> pendingAwake_;
    int createDepth_ = 0;
    std::vector<DelayedCall> calls_;
    std::vector<std::shared_ptr<RoutineRecord>> routines_;
    uint64_t seq_ = 0;
    std::vector<std::shared_ptr<GameObject>> destroyQueue_;
    std::vector<InputEvent> pendingInput_;
    std::function<void(const InputEvent&)> inputListener_;
    std::vector<bool> keysThisFrame_;
    std::vector<std::weak_ptr<std::function<void(bool)>>> pauseListeners_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<PointerSink> pointerSink_;
    bool droppedPointer_ = false;  // a pointer event found no sink (said once in the log)
    bool inFrame_ = false;
    struct Jump {
        std::function<bool()> done;
        int maxFrames = 0;
        float step = 0;
    };
    std::optional<Jump> jump_;
    bool fastForwarding_ = false;
    int64_t framesStepped_ = 0;
    bool quitRequested_ = false;
    Engine* previous_ = nullptr;
};

}  // namespace platform
