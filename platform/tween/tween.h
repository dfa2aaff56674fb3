// Tweens: move, scale and rotate an object's transform over game time, with easing, delay,
// loops and a completion callback.
//
// A tween reads its start value when it starts, that is after its delay. Tweens of a destroyed
// object are killed. A rewound tween stays paused until a new tween drives the same value of the
// same object: that one takes its place, so rewinding and starting again keeps one record.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/time/routine.h"

namespace platform {

enum class Ease { Linear, InQuad, OutQuad, OutBack, OutBounce };
enum class LoopType { Restart, Yoyo };

// The eased fraction of a normalised time t in [0, 1].
float Evaluate(Ease ease, float t);

enum Axis : unsigned { kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxisAll = 7 };

struct TweenState {
    Ref<GameObject> target;
    GameObject* rawTarget = nullptr;
    std::function<Vec3(GameObject&)> get;
    std::function<void(GameObject&, Vec3)> set;
    Vec3 from{}, to{};
    unsigned axes = kAxisAll;
    int channel = 0;  // the value it drives (position, scale, angles); 0: a value of its own
    float duration = 0;
    float delay = 0;
    float elapsed = 0;  // includes the delay
    Ease ease = Ease::OutQuad;
    int loops = 1;  // cycles; -1 endless
    LoopType loopType = LoopType::Restart;
    std::function<void()> onComplete;
    bool started = false;
    bool complete = false;
    bool killed = false;
    bool paused = false;
    bool Done() const { return complete || killed; }
};

// A handle to a tween with chained settings.
class Tween {
  public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}
    Tween& SetEase(Ease e) {
        s_->ease = e;
        return *this;
    }
    Tween& SetDelay(float seconds) {
        s_->delay = seconds;
        return *this;
    }
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
        s_->loops = loops;
        s_->loopType = type;
        return *this;
    }
    Tween& OnComplete(std::function<void()> fn) {
        s_->onComplete = std::move(fn);
        return *this;
    }
    bool Done() const { return !s_ || s_->Done(); }
    void Kill() {
        if (s_) s_->killed = true;
    }
    const std::shared_ptr<TweenState>& State() const { return s_; }
    // Awaitable in a timed routine: resumes when the tween has completed or was killed.
    WaitCondition Wait() const;

  private:
    std::shared_ptr<TweenState> s_;
};

class TweenManager {
  public:
    Tween Add(std::shared_ptr<TweenState> s);
    void Update(float dt);
    // Every tween on the target goes back to its start values (delays included) and pauses.
    void Rewind(GameObject* target);
    void Kill(GameObject* target);
    size_t Count() const { return tweens_.size(); }
    size_t CountFor(const GameObject* target) const;

  private:
    std::vector<std::shared_ptr<TweenState>> tweens_;
};

// ---- the tweens an object's transform can run (all in game time)
Tween MoveLocal(GameObject* o, Vec3 to, float seconds);
Tween MoveLocalX(GameObject* o, float x, float seconds);
Tween MoveLocalY(GameObject* o, float y, float seconds);
Tween MoveWorld(GameObject* o, Vec3 to, float seconds);
Tween ScaleLocal(GameObject* o, Vec3 to, float seconds);
Tween ScaleLocal(GameObject* o, float uniform, float seconds);
Tween ScaleLocalX(GameObject* o, float x, float seconds);
Tween ScaleLocalY(GameObject* o, float y, float seconds);
Tween RotateLocal(GameObject* o, Vec3 euler, float seconds);
// A tween of any value: get and set are called on the target object.
Tween TweenValue(GameObject* o, std::function<Vec3(GameObject&)> get,
                 std::function<void(GameObject&, Vec3)> set, Vec3 to, float seconds,
                 unsigned axes = kAxisAll);

}  // namespace platform
