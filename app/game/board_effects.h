// Pictures that give the board's motion weight, without touching what the rules see: a squash
// and a puff of dust where the worm or a stone lands after a drop, and a gear drawn over the worm
// that it caught.
#pragma once

#include <vector>

#include "platform/ui/ui.h"

class BoardEffects : public platform::Component {
  public:
    float squashSeconds = 0.28f;
    float puffSeconds = 0.4f;

    void Update() override;

  private:
    // One falling thing: the worm as a whole, or one stone.
    struct Fall {
        platform::Ref<platform::GameObject> object;  // the stone; empty for the worm
        float lastY = 0;
        float dropped = 0;  // board units fallen since it last stood
    };
    struct Squash {
        platform::Ref<platform::GameObject> object;
        platform::Vec2 pivot;  // the picture's pivot at rest
        float age = 0;
    };
    struct Puff {
        platform::Ref<platform::GameObject> object;
        float dir = 0;  // -1 left, +1 right
        float age = 0;
    };

    // objects landed in cells; bottomLift: where their pictures meet the ground, in cells above
    // the cell's bottom. Stones squash as they land; the worm's segments are not drawn (its body
    // is), so they keep their scale.
    void Landed(const std::vector<platform::GameObject*>& objects, const std::vector<platform::Vec2>& cells,
                float bottomLift, bool squash);
    void Animate(float dt);
    void BringGearsForward();

    int seenBuild_ = -1;
    Fall worm_;
    std::vector<float> wormYs_;  // each segment's height in the last frame
    std::vector<Fall> stones_;
    std::vector<Squash> squashes_;
    std::vector<Puff> puffs_;
};
