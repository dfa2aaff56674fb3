// Tweens and easings.
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace platform {

// Input outside 0 to 1 is clamped, but the result may leave that range: OutBack at t = 0.5 gives
// about 1.088, so a tween passes its end value and comes back.
float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::OutBack: {
            const float s = 1.70158f;
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        // Four parabolas that meet at 1, because n equals d squared: at t = 1/d the first reads 1,
        // and the second starts there at 0.25 + 0.75. The added constants are the low points of
        // the later bounces.
        case Ease::OutBounce: {
            const float n = 7.5625f, d = 2.75f;
            if (t < 1 / d) return n * t * t;
            if (t < 2 / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
    }
    return t;
}

WaitCondition Tween::Wait() const {
    // The test holds its own reference to the state, so it still reads correctly after Update has
    // erased the tween or the handle is gone. An empty handle counts as done.
    auto s = s_;
    return WaitCondition{[s] { return !s || s->Done(); }};
}

// One shared axis is enough to replace a paused tween: a new MoveLocalX retires a rewound
// MoveLocal altogether. Running tweens on the same channel are left alone, and the later one in
// the list writes last.
Tween TweenManager::Add(std::shared_ptr<TweenState> s) {
    // Killed, not erased: Add may run inside Update (a completion callback), which removes the
    // dead at its end.
    if (s->channel)
        for (auto& old : tweens_)
            if (old->paused && old->rawTarget == s->rawTarget && old->channel == s->channel &&
                (old->axes & s->axes))
                old->killed = true;
    tweens_.push_back(s);
    return Tween(std::move(s));
}

// Axes outside the mask keep the value in base, which callers read just before, so an X tween and
// a Y tween can run on one object together. f may exceed 1.
static Vec3 Blend(const TweenState& s, Vec3 base, float f) {
    Vec3 v = base;
    if (s.axes & kAxisX) v.x = s.from.x + (s.to.x - s.from.x) * f;
    if (s.axes & kAxisY) v.y = s.from.y + (s.to.y - s.from.y) * f;
    if (s.axes & kAxisZ) v.z = s.from.z + (s.to.z - s.from.z) * f;
    return v;
}

void TweenManager::Update(float dt) {
    // Tweens added while this runs (in completion callbacks) take their first step next frame.
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy of the pointer, not a reference into the vector: a callback that adds a tween can
        // reallocate tweens_.
        auto s = tweens_[i];
        if (s->Done() || s->paused) continue;
        GameObject* target = s->target.get();
        if (!target || target->IsDestroyed()) {
            // A tween that loses its target ends without calling onComplete.
            s->killed = true;
            continue;
        }
        s->elapsed += dt;
        if (s->elapsed < s->delay) continue;
        if (!s->started) {
            s->started = true;
            // Read once, on the first step past the delay, so changes made to the object during
            // the delay count towards the start value.
            s->from = s->get(*target);
        }
        float run = s->elapsed - s->delay;
        bool finished = false;
        float f;
        // Handled apart to avoid dividing by zero. It jumps to the end value and finishes at once,
        // unless it is endless, when it writes that value every frame. A Yoyo with an even loop
        // count ends back at its start, hence f = 0.
        if (s->duration <= 0) {
            finished = s->loops >= 0;
            f = 1;
            if (s->loopType == LoopType::Yoyo && s->loops >= 0 && s->loops % 2 == 0) f = 0;
        } else {
            // With duration 2 and run 5, cycles is 2.5: cycle 2, half way through.
            float cycles = run / s->duration;
            int cycle = static_cast<int>(std::floor(cycles));
            float t = cycles - cycle;
            // A long frame can overshoot the last cycle, so the final step is pinned to that
            // cycle's end. With 2 Yoyo loops, cycle becomes 1 and t becomes 1, which the next test
            // flips to 0: the start value.
            if (s->loops >= 0 && cycle >= s->loops) {
                finished = true;
                cycle = s->loops - 1;
                t = 1;
            }
            if (s->loopType == LoopType::Yoyo && cycle % 2 == 1) t = 1 - t;
            f = Evaluate(s->ease, t);
        }
        s->set(*target, Blend(*s, s->get(*target), f));
        if (finished) {
            // Set before the callback, so a Rewind or CountFor made from inside it passes over
            // this tween.
            s->complete = true;
            if (s->onComplete) {
                // Called through a copy, so the callback may replace onComplete through a handle
                // without destroying the function that is running.
                auto fn = s->onComplete;
                fn();
            }
        }
    }
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& s) { return s->Done(); }),
                  tweens_.end());
}

void TweenManager::Rewind(GameObject* target) {
    for (auto& s : tweens_) {
        if (s->rawTarget != target || s->Done()) continue;
        // Fraction 0 writes the start value back on the tween's own axes. A tween still in its
        // delay has read no start value and changed nothing, so it is skipped.
        if (s->started) s->set(*target, Blend(*s, s->get(*target), 0));
        s->elapsed = 0;
        s->started = false;
        s->paused = true;
    }
}

// Only marks the tweens, so it can be called from a completion callback. Update removes them at
// its end; until then Count still includes them and CountFor does not.
void TweenManager::Kill(GameObject* target) {
    for (auto& s : tweens_)
        if (s->rawTarget == target) s->killed = true;
}

size_t TweenManager::CountFor(const GameObject* target) const {
    return std::count_if(tweens_.begin(), tweens_.end(),
                         [target](auto& s) { return s->rawTarget == target && !s->Done(); });
}

namespace {
// The tween is registered before the caller chains its settings; these still apply, since no step
// runs until an Update. o must not be null, as its engine supplies the manager.
Tween Make(GameObject* o, std::function<Vec3(GameObject&)> get, std::function<void(GameObject&, Vec3)> set,
           Vec3 to, float seconds, unsigned axes, int channel) {
    auto s = std::make_shared<TweenState>();
    s->target = o;
    s->rawTarget = o;
    s->get = std::move(get);
    s->set = std::move(set);
    s->to = to;
    s->axes = axes;
    s->channel = channel;
    s->duration = seconds;
    return o->engine().Tweens().Add(std::move(s));
}
}  // namespace

Tween TweenValue(GameObject* o, std::function<Vec3(GameObject&)> get,
                 std::function<void(GameObject&, Vec3)> set, Vec3 to, float seconds, unsigned axes) {
    // Channel 0 keeps Add from matching it with paused tweens: two arbitrary setters cannot be
    // compared.
    return Make(o, std::move(get), std::move(set), to, seconds, axes, 0);
}

namespace {
Vec3 GetLocalPos(GameObject& o) {
    return o.LocalPosition();
}
void SetLocalPos(GameObject& o, Vec3 v) {
    o.SetLocalPosition(v);
}
Vec3 GetWorldPos(GameObject& o) {
    return o.WorldPosition();
}
void SetWorldPos(GameObject& o, Vec3 v) {
    o.SetWorldPosition(v);
}
Vec3 GetScale(GameObject& o) {
    return o.LocalScale();
}
void SetScale(GameObject& o, Vec3 v) {
    o.SetLocalScale(v);
}
Vec3 GetEuler(GameObject& o) {
    return o.LocalEuler();
}
void SetEuler(GameObject& o, Vec3 v) {
    o.SetLocalEuler(v);
}
// Starts at 1 because 0 means no channel. Local and world position are separate, so MoveWorld does
// not replace a rewound MoveLocal.
enum Channel { kLocalPosition = 1, kWorldPosition, kScale, kAngles };
}  // namespace

Tween MoveLocal(GameObject* o, Vec3 to, float seconds) {
    return Make(o, GetLocalPos, SetLocalPos, to, seconds, kAxisAll, kLocalPosition);
}
Tween MoveLocalX(GameObject* o, float x, float seconds) {
    // The zeros are placeholders; the axis mask keeps Blend from using them.
    return Make(o, GetLocalPos, SetLocalPos, {x, 0, 0}, seconds, kAxisX, kLocalPosition);
}
Tween MoveLocalY(GameObject* o, float y, float seconds) {
    return Make(o, GetLocalPos, SetLocalPos, {0, y, 0}, seconds, kAxisY, kLocalPosition);
}
Tween MoveWorld(GameObject* o, Vec3 to, float seconds) {
    return Make(o, GetWorldPos, SetWorldPos, to, seconds, kAxisAll, kWorldPosition);
}
Tween ScaleLocal(GameObject* o, Vec3 to, float seconds) {
    return Make(o, GetScale, SetScale, to, seconds, kAxisAll, kScale);
}
Tween ScaleLocal(GameObject* o, float uniform, float seconds) {
    return Make(o, GetScale, SetScale, {uniform, uniform, uniform}, seconds, kAxisAll, kScale);
}
Tween ScaleLocalX(GameObject* o, float x, float seconds) {
    return Make(o, GetScale, SetScale, {x, 0, 0}, seconds, kAxisX, kScale);
}
Tween ScaleLocalY(GameObject* o, float y, float seconds) {
    return Make(o, GetScale, SetScale, {0, y, 0}, seconds, kAxisY, kScale);
}
// Angles are blended as plain numbers, not by the shortest turn: from 350 to 10 passes through
// 180.
Tween RotateLocal(GameObject* o, Vec3 euler, float seconds) {
    return Make(o, GetEuler, SetEuler, euler, seconds, kAxisAll, kAngles);
}

}  // namespace platform
