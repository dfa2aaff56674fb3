// Internal to platform/core: what scene objects and components ask of their engine (the
// schedulers of delayed calls and routines, the list of roots). Not part of the engine's
// interface: only object.cpp and engine.cpp include it.
#pragma once

#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace platform::internal {

class EngineHooks {
  public:
    // ---- delayed calls (Component::Invoke and friends)
    static void ScheduleCall(Engine& e, Component* c, const std::string& method, float seconds);
    static void CancelCalls(Engine& e, Component* c, const std::string* method);  // nullptr: all
    static bool HasCall(const Engine& e, const Component* c, const std::string& method);

    // ---- timed routines
    static void StartRoutine(Engine& e, Component* c, Routine routine);
    static void StopRoutines(Engine& e, Component* c);
    static int CountRoutines(const Engine& e, const Component* c);

    // ---- components and roots
    static void ComponentAttached(Engine& e, Component* c);
    static void ComponentWillDie(Engine& e, Component* c);
    static void DetachRoot(Engine& e, GameObject* o);
    static void AttachRoot(Engine& e, std::shared_ptr<GameObject> o);
    // An object came into view: a component waiting for its first frame may start now.
    static void Shown(Engine& e) { e.startsDue_ = true; }
};

}  // namespace platform::internal
