// Presentation of the board: fits each level into the board area, picks the ground picture of
// every wall (grass on top only where no wall lies above), shows the level number, and turns
// swipes on the board into moves.
#pragma once

#include "platform/ui/ui.h"

class BoardView : public platform::Component {
  public:
    platform::Ref<platform::GameObject> frame;  // parent of the board root and of the hint parent
    platform::Ref<platform::Text> levelLabel;   // "Level 7 / 60", or "Bonus"
    platform::Ref<platform::Text> movesLabel;   // the moves of this attempt
    platform::Vec2 areaCentre{0, 0};
    platform::Vec2 areaSize{1000, 1100};
    float maxCell = 150;  // canvas units per cell at most, so that tiny levels do not look swollen
    // The shortest solution the moves are shown against when it is not the level's own hint steps
    // (a test play, whose level keeps no hints); 0: the level's.
    int shortestShown = 0;

    void Update() override;
    void Fit();

  private:
    int seenBuild_ = -1;
};

class BoardSwipe : public platform::DragHandler {
  public:
    float minDistance = 70;  // canvas units
    void OnEndDrag(const platform::PointerData& d) override;
};
