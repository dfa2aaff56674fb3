// One worm segment: glides from cell to cell and carries the worm's busy latch.
#pragma once

#include "platform/anim/animator.h"
#include "platform/core/object.h"

class PartManager : public platform::Component {
  public:
    platform::Ref<platform::Animator> aniPart;
    // False from the start of a glide until the segment is released: by a fall glide's arrival,
    // by any arrival while gameplay is off, or by the gravity step when the worm stands.
    bool canControl = true;

    // Each time the segment is shown it puts on the worn skin's animations.
    void OnEnable() override;

    // Starts a glide to the board position _target (a fall glide when _moveDown).
    void EventMove(bool _moveDown, platform::Vec2 _target);
    void EventRotate(platform::Vec3 _targetEuler);
    void EventRotate2(platform::Vec3 _targetEuler);
    // A glide is under way (hiding the segment stops it where it is).
    bool IsGliding() const { return RunningRoutines() > 0; }

  private:
    platform::Routine EventMove2(bool _moveDown, platform::Vec2 _target);
};
