// The classic snake.
#include "prototypes/snake_classic.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

using namespace platform;

namespace {
// The yaw that turns a flat tile to face a step: 0 for +z (Up), 90 for +x (Right). The cases must
// agree with the index steps in Neighbour.
float Facing(Zuvo_SnakeGameGenerator::Direction d) {
    switch (d) {
        case Zuvo_SnakeGameGenerator::Direction::Up:
            return 0;
        case Zuvo_SnakeGameGenerator::Direction::Down:
            return 180;
        case Zuvo_SnakeGameGenerator::Direction::Right:
            return 90;
        case Zuvo_SnakeGameGenerator::Direction::Left:
            return -90;
    }
    return 0;
}

// The texts' size for a window: more on a large one, and never so large that the longest line
// (about 18 of its sizes wide; 26 leave a margin) runs past the edges of a phone's window.
int TextSize(int width, int height) {
    // The tighter of the two limits wins, with a floor of 10: a 1080 x 1920 window gives min(41,
    // 48) = 41, a 1920 x 1080 one gives min(73, 27) = 27.
    return std::max(10, std::min(width / 26, height / 40));
}
}  // namespace

// The index is not checked: it must lie in 0..n*n-1, and Start must have filled gameBlocks first.
GameObject& Zuvo_SnakeGameGenerator::TileObject(int index) const {
    return gameBlocks[static_cast<size_t>(index)]->gameObject();
}

// Tiles come first, since the camera is fitted to their joint bounds and InitSnake and ColorTiles
// reach into gameBlocks.
void Zuvo_SnakeGameGenerator::Start() {
    int n = areaResolution;
    gameBlocks.assign(static_cast<size_t>(n * n), {});
    bool first = true;
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z) {
            GameObject* tile = engine().CreateObject("tile", &gameObject());
            tile->SetWorldPosition(Vec3{static_cast<float>(x), 0, static_cast<float>(z)});
            tile->SetLocalEuler({90, 0, 0});
            auto* r = tile->AddComponent<TileRenderer>();
            // Column-major: the index is x * n + z, so one step in z changes it by 1 and one step
            // in x by n. Neighbour and the edge tests rest on this.
            gameBlocks[static_cast<size_t>(x * n + z)] = r;
            Bounds b = r->GetBounds();
            if (first)
                targetBounds = b, first = false;
            else
                targetBounds.Encapsulate(b);
        }
    if (Camera* cam = mainCamera.get()) {
        GameObject& c = cam->gameObject();
        c.SetLocalEuler({90, 0, 0});
        float a = static_cast<float>(ScreenWidth()) / static_cast<float>(std::max(1, ScreenHeight()));
        Vec3 size = targetBounds.Size();
        float b = size.z > 0 ? size.x / size.z : 1;
        float half = size.z * 0.5f;
        // Half the height to show. A window narrower than the board needs more height for the
        // board's width to fit: a 10 x 10 board in a 1080 x 1920 window has a = 0.5625 and b = 1,
        // so 5 becomes about 8.89, which shows 10 units across.
        cam->orthographicSize = a >= b ? half : (b / a) * half;
        c.SetWorldPosition(targetBounds.Center() + Vec3{0, 1, 0});
    }
    InitSnake();
    ColorTiles();
    mainStyle.fontSize = TextSize(ScreenWidth(), ScreenHeight());
    mainStyle.alignment = TextAnchor::MiddleCenter;
    mainStyle.color = Color::Hex(0xFFFFFF);
}

void Zuvo_SnakeGameGenerator::InitSnake() {
    int n = areaResolution;
    snakeCoordinates.clear();
    int r = engine().RandomRange(0, n - 1);
    // Head first, three tiles along x in the same row, so the board needs at least 4 tiles a side.
    // With n = 10 and r = 4 this is 34, 24, 14.
    snakeCoordinates = {3 * n + r, 2 * n + r, 1 * n + r};
    TileObject(snakeCoordinates[0]).SetLocalEuler({90, 90, 0});
    snakeDirection = Direction::Right;
    // A full timer makes the first Update of play take a step without waiting.
    timeTmp = 1;
    blinkOn_ = true;  // the next game over's first blink hides the snake again
    fruitBlockIndex = -1;
    totalPoints = 0;
}

bool Zuvo_SnakeGameGenerator::IsSnake(int tile) const {
    return std::find(snakeCoordinates.begin(), snakeCoordinates.end(), tile) != snakeCoordinates.end();
}

// Plain index arithmetic with no edge check: with n = 10, Up from 9 gives 10, which is the start
// of the next column. Update therefore tests the edge separately.
int Zuvo_SnakeGameGenerator::Neighbour(int tile, Direction d) const {
    int n = areaResolution;
    switch (d) {
        case Direction::Up:
            return tile + 1;
        case Direction::Down:
            return tile - 1;
        case Direction::Left:
            return tile - n;
        case Direction::Right:
            return tile + n;
    }
    return tile;
}

void Zuvo_SnakeGameGenerator::ColorTiles() {
    int n = areaResolution;
    for (int i = 0; i < n * n; ++i) {
        TileRenderer& tile = *gameBlocks[static_cast<size_t>(i)];
        auto seg = std::find(snakeCoordinates.begin(), snakeCoordinates.end(), i);
        tile.material = seg == snakeCoordinates.end()     ? groundMaterial
                        : seg == snakeCoordinates.begin() ? headMaterial
                                                          : snakeMaterial;
        // Update puts the fruit only on a free tile, so a fruit under the snake means that the
        // head has just reached it. Clearing the index makes this happen once per call, at i = 0,
        // before the other tiles are coloured.
        if (fruitBlockIndex >= 0 && IsSnake(fruitBlockIndex)) {
            fruitBlockIndex = -1;
            // The new segment goes behind the tail, on the side its tile was entered from.
            int tail = snakeCoordinates.back();
            float angle = std::round(TileObject(tail).LocalEuler().y);
            int grown = angle == 0 ? tail + 1 : angle == 90 ? tail - n : angle == 180 ? tail - 1 : tail + n;
            snakeCoordinates.push_back(grown);
            ++totalPoints;
        }
        if (i == fruitBlockIndex) {
            tile.material = fruitMaterial;
            // Clears the yaw that a passing snake may have left on the tile.
            TileObject(i).SetLocalEuler({90, 0, 0});
        }
    }
}

void Zuvo_SnakeGameGenerator::Update() {
    Engine& e = engine();
    int n = areaResolution;
    if (!gameStarted) {
        for (int k = 1; k < static_cast<int>(Key::Count); ++k)
            if (e.IsKeyPressed(static_cast<Key>(k))) gameStarted = true;
        // Returning here keeps the key that starts the game from also steering in the same frame.
        return;
    }
    if (gameOver) {
        // timeTmp is shared: seconds between blinks here, the fraction of a step during play. The
        // losing step left it at 0, so the first blink comes after about 0.44 s.
        if (timeTmp < 0.44f) {
            timeTmp += e.clock.deltaTime;
        } else {
            timeTmp = 0;
            blinkOn_ = !blinkOn_;
            for (size_t s = 0; s < snakeCoordinates.size(); ++s) {
                int idx = snakeCoordinates[s];
                // A segment added at the tail can lie off the board until the next move overwrites
                // it; it has no tile to blink.
                if (idx < 0 || idx >= n * n) continue;
                gameBlocks[static_cast<size_t>(idx)]->material =
                    blinkOn_ ? (s == 0 ? headMaterial : snakeMaterial) : groundMaterial;
            }
        }
        if (e.IsKeyPressed(Key::Space)) {
            InitSnake();
            ColorTiles();
            // Space only resets the board; play waits for another key press in a later frame.
            gameStarted = false;
            gameOver = false;
            return;
        }
    } else {
        if (timeTmp < 1) {
            // At most one step per frame, and the excess is dropped: at speed 10 and 0.03 s a
            // frame, four frames bring the timer to 1.2 and the fifth steps.
            timeTmp += e.clock.deltaTime * snakeSpeed;
        } else {
            timeTmp = 0;
            int head = snakeCoordinates[0];
            // For n = 10 the edges are 9, 19, 29... going up, 0, 10, 20... going down, 0 to 9
            // going left and 90 to 99 going right.
            bool edge = (snakeDirection == Direction::Up && (head + 1) % n == 0) ||
                        (snakeDirection == Direction::Down && head % n == 0) ||
                        (snakeDirection == Direction::Left && head < n) ||
                        (snakeDirection == Direction::Right && head >= n * n - n);
            int t = Neighbour(head, snakeDirection);
            // Tested before the body moves, so stepping onto the tile that the tail is about to
            // leave also ends the game.
            if (edge || IsSnake(t)) {
                gameOver = true;
                return;
            }
            // From the tail forwards, so that each segment copies its predecessor before that one
            // changes: 34, 24, 14 moving to 44 becomes 44, 34, 24.
            for (size_t i = snakeCoordinates.size() - 1; i >= 1; --i)
                snakeCoordinates[i] = snakeCoordinates[i - 1];
            snakeCoordinates[0] = t;
            // The yaw stays on the tile while the body passes over it, and ColorTiles reads it
            // back from the tail's tile when the snake grows.
            TileObject(t).SetLocalEuler({90, Facing(snakeDirection), 0});
            ColorTiles();
        }
        const std::pair<Key, Direction> keys[] = {{Key::Right, Direction::Right},
                                                  {Key::Left, Direction::Left},
                                                  {Key::Up, Direction::Up},
                                                  {Key::Down, Direction::Down}};
        // Checked against the tile beside the head rather than the current direction, so several
        // quick turns between two steps still cannot send the head back into its neck.
        for (auto& [key, d] : keys)
            if (e.IsKeyPressed(key) && !IsSnake(Neighbour(snakeCoordinates[0], d))) snakeDirection = d;
    }
    if (fruitBlockIndex < 0) {
        // One try per frame: a pick on the snake leaves the index negative and the next frame
        // tries again. The fruit becomes visible at the next ColorTiles, that is, with the next
        // step.
        int pick = e.RandomRange(0, n * n - 1);
        if (!IsSnake(pick)) fruitBlockIndex = pick;
    }
}

void Zuvo_SnakeGameGenerator::OnGUI(Gui& gui) {
    int w = ScreenWidth(), h = ScreenHeight();
    mainStyle.fontSize = TextSize(w, h);  // the window may have changed since the start
    if (gameStarted)
        gui.Label({static_cast<float>(w / 2 - 100), 5, 200, 20}, std::to_string(totalPoints), mainStyle);
    else
        gui.Label({static_cast<float>(w / 2 - 100), static_cast<float>(h / 2 - 10), 200, 20},
                  "Press Any Key to Play\n(Use Arrows to Change Direction)", mainStyle);
    // gameStarted stays true after a loss, so the score remains above this message.
    if (gameOver)
        gui.Label({static_cast<float>(w / 2 - 100), static_cast<float>(h / 2 - 20), 200, 40},
                  "Game Over\n(Press 'Space' to Restart)", mainStyle);
}
