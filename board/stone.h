// A one-cell block that the worm pushes and that falls under gravity.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "rules/rules.h"

class Stone : public platform::Component {
  public:
    Stone();
    bool isFallOut = false;
    std::vector<int> listDistanceDown;
    platform::Vec2 targetMoveDown{};
    platform::Vec2 posThis{};
    int id = -1;  // the engine's id of this stone: its creation order on the board

    void OnEnable() override;
    void OnDisable() override;

    // Can the stone be pushed one cell by _dir? Judged by the engine on the cell the stone owns,
    // not from where it is shown: a stone still falling or sliding already owns the cell it is
    // going to, and the cell a push would give it must be free on the board.
    bool CanMove(rules::Step _dir) const;
    // Glides to _target; a stone falling out leaves the registry now and is destroyed on arrival.
    void EventMove(platform::Vec2 _target);
    bool IsGliding() const;

  private:
    void EventFall();
    // The landing of a fall: the stone's clip, as "DelayPlaySoundStone" one glide time later.
    void DelayPlaySoundStone();
    int IndexInRegistry() const;
};
