// A stand-alone classic snake: a square board of flat tiles seen from above, a snake on a timer,
// a fruit on a random free tile, a score, game over at the edge or the body, Space to restart.
#pragma once

#include <vector>

#include "platform/ui/gui.h"
#include "platform/ui/tiles.h"

class Zuvo_SnakeGameGenerator : public platform::GuiBehaviour {
  public:
    enum class Direction { Up = 0, Down = 1, Left = 2, Right = 3 };

    int areaResolution = 22;
    float snakeSpeed = 10;
    platform::Ref<platform::Camera> mainCamera;
    platform::Material groundMaterial, snakeMaterial, headMaterial, fruitMaterial;
    std::vector<platform::Ref<platform::TileRenderer>> gameBlocks;
    std::vector<int> snakeCoordinates;
    Direction snakeDirection = Direction::Right;
    float timeTmp = 0;
    int fruitBlockIndex = -1;
    int totalPoints = 0;
    bool gameStarted = false;
    bool gameOver = false;
    platform::Bounds targetBounds;
    platform::GuiStyle mainStyle;

    void Start() override;
    void Update() override;
    void OnGUI(platform::Gui& gui) override;

    void InitSnake();
    void ColorTiles();

  private:
    int Neighbour(int tile, Direction d) const;
    bool IsSnake(int tile) const;
    platform::GameObject& TileObject(int index) const;
    bool blinkOn_ = true;
};
