// The frame loop and the schedulers of delayed calls and timed routines.
#include "platform/core/engine.h"

#include "platform/core/engine_internal.h"

#include <cxxabi.h>

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "platform/log/log.h"
#include "platform/store/prefs.h"
#include "platform/tween/tween.h"

namespace platform {

using internal::EngineHooks;

namespace {
// Runs the game frame by frame and owns what waits between frames: new components, delayed calls,
// routines, input and objects to destroy. Step moves the clock, then works through these queues in
// a fixed order, and a scene change or a jump waits until the frame is closed. Game code run by
// one step may add to a queue being worked on, so the steps first move the queue out or fix its
// length, and check again that an owner is still alive. Weak pointers to components keep the
// schedulers from prolonging their lives.
Engine* g_current = nullptr;
// Waits end at the first frame whose time has reached them; the margin absorbs the rounding of
// summed frame times, so that 30 frames of 1/60 s count as half a second.
constexpr double kTimeMargin = 1e-6;

// The demangled name of the component's actual class, or the mangled one if that fails. The
// demangler allocates its result with malloc, hence the free.
std::string TypeName(const Component* c) {
    int status = 0;
    const char* mangled = typeid(*c).name();
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : mangled;
    std::free(d);
    return out;
}
}  // namespace

Engine::Engine()
    : keysThisFrame_(static_cast<size_t>(Key::Count), false), tweens_(std::make_unique<TweenManager>()) {
    // Engines nest: a new one hides the current one until its destructor puts it back, so they
    // must end in the reverse order of their making.
    previous_ = g_current;
    g_current = this;
}

Engine::~Engine() {
    // Every object goes through its hidden and destroyed steps, so that components can let go
    // of what they published (static instances, subscriptions).
    auto roots = roots_;
    // Destroy hides, marks and queues; the destroy steps themselves run in EndOfFrameDestroy. The
    // loop walks a copy because those hooks may change roots_.
    for (auto& r : roots) Destroy(r.get());
    EndOfFrameDestroy();
    // A coroutine handle does not free its frame by itself, so those still waiting are destroyed
    // by hand.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    calls_.clear();
    roots_.clear();
    destroyQueue_.clear();
    // Put back last, so that the destroy steps above still find this engine through Current.
    g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}
Engine* Engine::CurrentOrNull() {
    return g_current;
}

// The distribution includes both its ends, hence to - 1: (0, 3) gives 0, 1 or 2. An empty range
// returns from without drawing, which leaves the random sequence where it was.
int Engine::RandomRange(int from, int to) {
    if (to <= from) return from;
    std::uniform_int_distribution<int> d(from, to - 1);
    return d(random_);
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(const std::string& name, SceneLayout layout) {
    for (auto& s : scenes_)
        if (s.first == name) {
            s.second = std::move(layout);
            return;
        }
    scenes_.emplace_back(name, std::move(layout));
}

bool Engine::HasScene(const std::string& name) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.first == name; });
}

void Engine::LoadScene(const std::string& name) {
    if (!HasScene(name)) throw std::invalid_argument("no scene named \"" + name + "\"");
    // Within a frame the name is only noted, since a load would destroy objects whose steps are
    // still running. A later ask in the same frame replaces it.
    if (inFrame_)
        pendingScene_ = name;
    else
        DoLoadScene(name);
}

void Engine::DoLoadScene(const std::string& name) {
    auto roots = roots_;
    for (auto& r : roots)
        if (std::find(keepOnLoad_.begin(), keepOnLoad_.end(), r.get()) == keepOnLoad_.end()) Destroy(r.get());
    // The old scene's destroy steps finish before the new layout runs, so they cannot undo what
    // the new scene sets up.
    EndOfFrameDestroy();
    sceneName_ = name;
    ++sceneLoads_;
    for (auto& s : scenes_)
        if (s.first == name) {
            BeginCreate();
            s.second(*this);
            EndCreate();
            break;
        }
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    while (object && object->Parent()) object = object->Parent();
    // A load looks for roots in this list, which is why the loop above climbs to the root first.
    if (object && std::find(keepOnLoad_.begin(), keepOnLoad_.end(), object) == keepOnLoad_.end())
        keepOnLoad_.push_back(object);
}

GameObject* Engine::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // For "A/B/C" the root A is asked for "B/C". The first living root of that name decides: if it
    // has no such child, a later root of the same name is not tried.
    for (auto& r : roots_)
        if (!r->IsDestroyed() && r->name == first)
            return slash == std::string_view::npos ? r.get() : r->Find(path.substr(slash + 1));
    return nullptr;
}

GameObject* Engine::FindDeep(std::string_view name) const {
    for (auto& r : roots_)
        if (auto* f = r->FindDeep(name)) return f;
    return nullptr;
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
    auto o = std::make_shared<GameObject>(*this, name);
    GameObject* raw = o.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(o));
        parent->MarkChanged();
    } else {
        internal::NoteSceneWrite();
        roots_.push_back(std::move(o));
    }
    // The tree owns the object: the caller gets a plain pointer that must not be kept past the
    // object's destruction.
    return raw;
}

GameObject* Engine::Instantiate(const Template& t, GameObject* parent) {
    if (!t.build) throw std::invalid_argument("instantiating an empty template");
    // The template's components wait in pendingAwake_ while it builds. Inside an outer group they
    // go on waiting until that one ends.
    BeginCreate();
    GameObject* root = CreateObject(t.name, parent);
    t.build(*root);
    EndCreate();
    return root;
}

void Engine::Destroy(GameObject* object) {
    if (!object || object->IsDestroyed()) return;
    // The hidden step runs before the mark, so it still sees a live object. The queue then holds a
    // shared pointer, which keeps the object in memory until the end of the frame.
    if (object->ActiveInHierarchy()) object->RunDisable();
    object->MarkDestroyed();
    destroyQueue_.push_back(object->SharedSelf());
}

void EngineHooks::DetachRoot(Engine& e, GameObject* o) {
    internal::NoteSceneWrite();
    auto& roots = e.roots_;
    roots.erase(std::remove_if(roots.begin(), roots.end(), [o](auto& p) { return p.get() == o; }),
                roots.end());
}
void EngineHooks::AttachRoot(Engine& e, std::shared_ptr<GameObject> o) {
    internal::NoteSceneWrite();
    e.roots_.push_back(std::move(o));
}

void Engine::BeginCreate() {
    ++createDepth_;
}

void Engine::EndCreate() {
    // Only the outermost group flushes: at depth 2 this returns, at depth 1 it goes on.
    if (--createDepth_ > 0) return;
    FlushAwake();
}

void Engine::FlushAwake() {
    // Moved out first because Awake may create more components; with the depth at 0 these wake at
    // once or in a group of their own. The two passes let the whole batch finish Awake before
    // OnEnable runs for any of it. The flags are set before the calls, so a nested call cannot
    // repeat a step.
    auto batch = std::move(pendingAwake_);
    pendingAwake_.clear();
    startsDue_ = true;
    for (auto& c : batch) {
        if (c->object_->IsDestroyed() || c->awoken_) continue;
        c->awoken_ = true;
        c->Awake();
    }
    for (auto& c : batch) {
        if (c->object_->IsDestroyed() || c->enabledCalled_ || !c->object_->ActiveInHierarchy()) continue;
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

void EngineHooks::ComponentAttached(Engine& e, Component* c) {
    auto sp = c->SharedSelf();
    // The creation number later gives the component its place among the updates, however late it
    // starts.
    c->created_ = ++e.created_;
    e.pendingStart_.push_back(sp);
    e.startsDue_ = true;
    if (e.createDepth_ > 0) {
        e.pendingAwake_.push_back(sp);
        return;
    }
    c->awoken_ = true;
    c->Awake();
    // Checked after Awake, which may have destroyed or hidden the object, or already led to its
    // OnEnable.
    if (!c->object_->IsDestroyed() && c->object_->ActiveInHierarchy() && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

void EngineHooks::ComponentWillDie(Engine& e, Component* c) {
    CancelCalls(e, c, nullptr);
    StopRoutines(e, c);
}

// ---------------------------------------------------------------- delayed calls

void EngineHooks::ScheduleCall(Engine& e, Component* c, const std::string& method, float seconds) {
    // A wrong name fails here, where it was asked for, and not later when the call falls due.
    if (c->methods_.find(method) == c->methods_.end())
        throw std::logic_error(TypeName(c) + " has no method \"" + method + "\" that can be called by name");
    if (c->object_->IsDestroyed()) return;
    // Due in game time, so a timeScale of 0 holds the call back. The sequence number settles calls
    // due at the same moment.
    e.calls_.push_back({c->SharedSelf(), c, method, e.clock.time + seconds, ++e.seq_});
}

void EngineHooks::CancelCalls(Engine& e, Component* c, const std::string* method) {
    auto& calls = e.calls_;
    // A null method matches all of the component's calls, as ComponentWillDie needs.
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [&](const Engine::DelayedCall& d) {
                                   return d.raw == c && (!method || d.method == *method);
                               }),
                calls.end());
}

bool EngineHooks::HasCall(const Engine& e, const Component* c, const std::string& method) {
    return std::any_of(e.calls_.begin(), e.calls_.end(),
                       [&](const Engine::DelayedCall& d) { return d.raw == c && d.method == method; });
}

size_t Engine::PendingCallCount() const {
    return calls_.size();
}

void Engine::RunCalls() {
    // Due calls leave the list before any of them runs, so a method can schedule others without
    // upsetting the loop. One scheduled here with 0 seconds runs in the next frame.
    std::vector<DelayedCall> due;
    for (auto it = calls_.begin(); it != calls_.end();) {
        if (it->due <= clock.time + kTimeMargin) {
            due.push_back(std::move(*it));
            it = calls_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& d : due) {
        auto owner = d.owner.lock();
        // An earlier call in this batch may have destroyed the owner.
        if (!owner || owner->object_->IsDestroyed()) continue;
        owner->methods_.at(d.method)();
    }
}

// ---------------------------------------------------------------- routines

WaitCondition NextFrame() {
    Engine& e = Engine::Current();
    // Between frames the frame now counted as done is the one that just ended.
    int64_t f = e.InFrame() ? e.clock.frame : e.clock.frame - 1;
    // Asked in frame 5, f is 5 and the wait ends in frame 6. Asked after frame 5 has closed, the
    // clock already says 6, so f is again 5 and the very next Step ends it.
    return WaitCondition{[&e, f] { return e.clock.frame > f; }};
}

WaitCondition WaitSeconds(float seconds) {
    Engine& e = Engine::Current();
    double until = e.clock.time + seconds;
    return WaitCondition{[&e, until] { return e.clock.time + kTimeMargin >= until; }};
}

void EngineHooks::StartRoutine(Engine& e, Component* c, Routine routine) {
    // From here the engine must destroy the coroutine on each way out.
    auto h = routine.Release();
    if (!h) return;
    if (c->object_->IsDestroyed() || !c->object_->ActiveInHierarchy()) {
        h.destroy();
        Log::Write("routine not started: " + c->object_->Path() + " is hidden");
        return;
    }
    auto rec = std::make_shared<Engine::RoutineRecord>();
    rec->owner = c->SharedSelf();
    rec->raw = c;
    rec->handle = h;
    rec->seq = ++e.seq_;
    e.routines_.push_back(rec);
    // Runs to its first wait before StartRoutine returns. The record is listed beforehand, so a
    // stop asked for by the routine itself finds it.
    e.ResumeRoutine(rec);
}

void Engine::ResumeRoutine(const std::shared_ptr<RoutineRecord>& r) {
    // A coroutine must not be destroyed while it is executing. This flag makes StopRoutines merely
    // mark it cancelled, and the frame is destroyed below once control is back.
    r->running = true;
    // Without a new condition the routine counts as ready in the next frame.
    r->handle.promise().ready = nullptr;
    r->handle.resume();
    r->running = false;
    // Copied out first, because the promise goes when the handle is destroyed.
    std::exception_ptr error = r->handle.promise().error;
    if (r->handle.done() || r->cancelled) {
        r->handle.destroy();
        r->handle = {};
    }
    if (error) std::rethrow_exception(error);
}

void EngineHooks::StopRoutines(Engine& e, Component* c) {
    for (auto& r : e.routines_) {
        if (r->raw != c || !r->handle || r->cancelled) continue;
        // The record stays in the list with an empty handle, so a RunRoutines loop in progress
        // keeps its indexes; that loop's end removes it.
        r->cancelled = true;
        if (!r->running) {
            r->handle.destroy();
            r->handle = {};
        }
    }
}

int EngineHooks::CountRoutines(const Engine& e, const Component* c) {
    return static_cast<int>(std::count_if(e.routines_.begin(), e.routines_.end(), [c](auto& r) {
        return r->raw == c && r->handle && !r->cancelled;
    }));
}

size_t Engine::RoutineCount() const {
    return std::count_if(routines_.begin(), routines_.end(),
                         [](auto& r) { return r->handle && !r->cancelled; });
}

void Engine::RunRoutines() {
    // Routines started during this pass have already run to their first wait, so they are left for
    // the next frame. Indexes are used because a start may move the vector's storage.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        auto r = routines_[i];
        if (!r->handle || r->cancelled) continue;
        auto& ready = r->handle.promise().ready;
        if (ready && !ready()) continue;
        ResumeRoutine(r);
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->handle; }),
                    routines_.end());
}

// ---------------------------------------------------------------- frames

bool Engine::IsKeyPressed(Key k) const {
    return keysThisFrame_[static_cast<size_t>(k)];
}

PauseListener Engine::ListenPause(std::function<void(bool)> fn) {
    PauseListener token;
    // The token holds the sole lasting reference and the engine a weak one, so dropping the token
    // ends the listening.
    token.fn_ = std::make_shared<std::function<void(bool)>>(std::move(fn));
    pauseListeners_.push_back(token.fn_);
    return token;
}

void Engine::Suspend() {
    if (suspended_) return;
    suspended_ = true;
    // A suspended app may be killed without another word: what is stored goes to disk now.
    if (PrefStore* store = PrefStore::Installed()) store->Flush();
    AnnouncePause(true);
}

void Engine::Resume() {
    if (!suspended_) return;
    suspended_ = false;
    AnnouncePause(false);
}

void Engine::AnnouncePause(bool paused) {
    // A listener cancelled by an earlier one in the same announcement is not called.
    auto listeners = pauseListeners_;
    // The lock keeps the function alive during its own call, even if it cancels its token.
    for (auto& l : listeners)
        if (auto fn = l.lock()) (*fn)(paused);
    pauseListeners_.erase(
        std::remove_if(pauseListeners_.begin(), pauseListeners_.end(), [](auto& l) { return l.expired(); }),
        pauseListeners_.end());
}

void Engine::RunInput() {
    std::fill(keysThisFrame_.begin(), keysThisFrame_.end(), false);
    // Events pushed by a handler go into the emptied queue and wait for the next frame.
    auto events = std::move(pendingInput_);
    pendingInput_.clear();
    for (auto& e : events) {
        if (inputListener_) inputListener_(e);
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
            case InputEvent::Kind::PointerMove:
            case InputEvent::Kind::PointerUp:
            case InputEvent::Kind::PointerCancel:
                if (pointerSink_)
                    pointerSink_->HandlePointer(e);
                else if (!droppedPointer_) {
                    droppedPointer_ = true;
                    Log::Write("pointer input dropped: no pointer sink is installed");
                }
                break;
            case InputEvent::Kind::KeyDown:
                keysThisFrame_[static_cast<size_t>(e.key)] = true;
                break;
            case InputEvent::Kind::Suspend:
                Suspend();
                break;
            case InputEvent::Kind::Resume:
                Resume();
                break;
            case InputEvent::Kind::Quit:
                quitRequested_ = true;
                break;
        }
    }
}

void Engine::RunStarts() {
    if (!startsDue_) return;
    startsDue_ = false;  // set again by what these steps show or add
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    std::vector<std::weak_ptr<Component>> later;
    for (auto& w : pending) {
        auto c = w.lock();
        if (!c || c->object_->IsDestroyed() || c->started_) continue;
        // Hidden components stay pending until they are shown; the others start once.
        if (!c->awoken_ || !c->object_->ActiveInHierarchy()) {
            later.push_back(w);
            continue;
        }
        c->started_ = true;
        // Inserted by creation number, not by start: if 3 is first shown after 2 and 10 have
        // started, it goes between them.
        auto at = std::upper_bound(updates_.begin(), updates_.end(), c->created_,
                                   [](uint64_t created, auto& u) { return created < u.first; });
        updates_.insert(at, {c->created_, c});
        c->Start();
    }
    // Components attached during these steps were queued meanwhile; they start next frame.
    later.insert(later.end(), pendingStart_.begin(), pendingStart_.end());
    pendingStart_ = std::move(later);
}

void Engine::RunUpdates() {
    // Insertions happen in RunStarts alone, so the indexes hold while Update runs. A hidden
    // component keeps its place and is skipped; the lock keeps the component alive through its own
    // step.
    size_t n = updates_.size();
    bool drop = false;
    for (size_t i = 0; i < n; ++i) {
        auto c = updates_[i].second.lock();
        if (!c || !c->hasUpdate_) {
            drop = true;
            continue;
        }
        if (!c->object_->IsDestroyed() && c->object_->ActiveInHierarchy()) c->Update();
    }
    // Gone, or without a step of their own: neither is looked at again.
    if (drop)
        updates_.erase(std::remove_if(updates_.begin(), updates_.end(),
                                      [](auto& u) {
                                          auto c = u.second.lock();
                                          return !c || !c->hasUpdate_;
                                      }),
                       updates_.end());
}

void Engine::EndOfFrameDestroy() {
    // A destroy step may destroy more objects, so this repeats until the queue stays empty.
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& o : queue) {
            std::vector<Component*> comps;
            o->GetComponentsInChildren(comps);
            for (auto* c : comps) c->OnDestroy();
            if (o->parent_) {
                o->parent_->MarkChanged();
                auto& list = o->parent_->children_;
                // The pointer in queue keeps the object alive through this erase; it may be freed
                // when queue goes.
                list.erase(std::remove(list.begin(), list.end(), o), list.end());
                o->parent_ = nullptr;
            } else {
                // These are plain pointers: one left behind could match a new object at the same
                // address and spare it from a load.
                keepOnLoad_.erase(std::remove(keepOnLoad_.begin(), keepOnLoad_.end(), o.get()),
                                  keepOnLoad_.end());
                EngineHooks::DetachRoot(*this, o.get());
            }
        }
    }
}

void Engine::Step(float dt) {
    inFrame_ = true;
    clock.unscaledDeltaTime = dt;
    // With dt 0.02 and a timeScale of 0.5 the game moves 0.01 s while unscaledTime moves 0.02.
    clock.deltaTime = dt * clock.timeScale;
    clock.time += clock.deltaTime;
    clock.unscaledTime += dt;

    RunInput();
    RunStarts();
    RunUpdates();
    RunCalls();
    RunRoutines();
    tweens_->Update(clock.deltaTime);

    EndOfFrameDestroy();
    // The frame is closed and counted before a scene loads, so a NextFrame asked for by the new
    // scene ends in the next Step.
    inFrame_ = false;
    ++clock.frame;
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        DoLoadScene(name);
    }
    // Frames inside a jump stop here: they are not counted as stepped and cannot begin a jump of
    // their own, so Step nests one level deep.
    if (fastForwarding_) return;
    ++framesStepped_;
    if (jump_) {
        Jump jump = std::move(*jump_);
        jump_.reset();
        fastForwarding_ = true;
        // done() is asked before each frame, so a condition that already holds runs none. A
        // request to quit also ends the jump.
        for (int i = 0; i < jump.maxFrames && !jump.done() && !quitRequested_; ++i) Step(jump.step);
        fastForwarding_ = false;
        jump_.reset();  // asks made during the jump
    }
}

void Engine::FastForward(std::function<bool()> done, int maxFrames, float step) {
    if (jump_ || fastForwarding_) return;
    // Only stored; Step takes it up once its frame, including a scene load, is over.
    jump_ = Jump{std::move(done), maxFrames, step};
}

}  // namespace platform
