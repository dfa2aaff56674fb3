// A one-cell block that the worm pushes and that falls under gravity.
#pragma once

#include <vector>

#include "platform/core/object.h"

class Stone : public platform::Component {
  public:
    Stone();
    bool isFallOut = false;
    std::vector<int> listDistanceDown;
    platform::Vec2 targetMoveDown{};
    platform::Vec2 posThis{};

    void OnEnable() override;
    void OnDisable() override;

    // Can the stone be pushed by _dir (one cell, in board units)? Judged from its registry cell,
    // not from where it is shown: a stone still falling or sliding already owns the cell it is
    // going to, and the cell a push would give it must be free in the registry.
    bool CanMove(platform::Vec2 _dir) const;
    // Glides to _target; a stone falling out leaves the registry now and is destroyed on arrival.
    void EventMove(platform::Vec2 _target);
    bool IsGliding() const;

  private:
    void EventFall();
    // The landing of a fall: the stone's clip, as "DelayPlaySoundStone" one glide time later.
    void DelayPlaySoundStone();
    int IndexInRegistry() const;
};
