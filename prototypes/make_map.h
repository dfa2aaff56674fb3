// A prototype of the worm's rules on an index grid of UI images: a snake with gravity steered
// one cell per arrow key, growing on a fruit that always stands on cell 52.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

class MakeMap : public platform::Component {
  public:
    platform::Template boxMap;
    int areaResolutionMap = 10;
    platform::Ref<platform::GameObject> map;
    std::vector<platform::Vec2> gameBlocksMap;
    platform::Ref<platform::GameObject> parentMap;
    platform::Template partSnake;
    std::vector<int> snakeCoordinates;
    std::vector<int> snakeFirst;
    std::vector<platform::Ref<platform::Image>> imgPart;
    std::vector<platform::Sprite> sprPartSnake;  // head, body, tail
    platform::Ref<platform::GameObject> fruit;
    platform::Template prfMap;
    std::vector<int> groundCoordinates;

    void Start() override;
    void Update() override;
    // A move to the cell t: refused into the snake or the ground, eats the fruit, then gravity.
    void MoveTo(int t);

  private:
    platform::GameObject* AddSegment(int cell);
    void SetPictures();
    void PlaceFruit();
    bool IsSnake(int cell) const;
    bool IsGround(int cell) const;
};
