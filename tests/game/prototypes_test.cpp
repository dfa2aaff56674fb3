// The two snake prototypes, played through their real scenes and key presses.
#include <gtest/gtest.h>

#include "app/game/prototype_scenes.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "prototypes/make_map.h"
#include "prototypes/snake_classic.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Proto {
    explicit Proto(const std::string& scene) {
        SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
        RegisterPrototypeScenes(engine);
        engine.LoadScene(scene);
        engine.Step(kFrame);
    }
    void Key(platform::Key k) {
        engine.PushInput({InputEvent::Kind::KeyDown, {}, k});
        engine.Step(kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }
    Engine engine;
};

MakeMap& Grid(Proto& p) {
    return *p.engine.FindDeep("MakeMap")->GetComponent<MakeMap>();
}

TEST(GridSnake, NeckRefusesAndFruitOnCell52Grows) {
    Proto p("SnakeGrid");
    MakeMap& m = Grid(p);
    EXPECT_EQ(m.snakeCoordinates, (std::vector<int>{42, 32, 22}));
    p.Key(Key::Left);  // toward the neck
    EXPECT_EQ(m.snakeCoordinates, (std::vector<int>{42, 32, 22}));
    p.Key(Key::Right);  // onto cell 52 (column 5, row 2): the fruit; the old tail cell stays taken
    EXPECT_EQ(m.snakeCoordinates, (std::vector<int>{52, 42, 32, 22}));
    EXPECT_EQ(m.imgPart.size(), 4u);
    EXPECT_EQ(m.fruit->LocalPosition().xy(), m.gameBlocksMap[52]);
    EXPECT_EQ(m.imgPart.back()->sprite, m.sprPartSnake[2]);
    EXPECT_EQ(m.imgPart[1]->sprite, m.sprPartSnake[1]);
}

TEST(GridSnake, LowestSegmentThreeRowsAboveGroundFallsTwo) {
    Proto p("SnakeGrid");
    MakeMap& m = Grid(p);
    m.snakeCoordinates = {66, 56, 46};  // row 6 over columns 4 to 6; ground under them is row 0
    m.groundCoordinates.push_back(63);  // column 6 has ground at row 3: three rows below row 6
    m.MoveTo(76);                       // right: the head moves to column 7, row 6 (ground at 72 below)
    // Counts: 76 down to 72 is 4, 66 down to 63 is 3, 56 to row 1 is 5: smallest 3, so it falls 2.
    EXPECT_EQ(m.snakeCoordinates, (std::vector<int>{74, 64, 54}));
}

Zuvo_SnakeGameGenerator& Classic(Proto& p) {
    return *p.engine.FindDeep("SnakeGame")->GetComponent<Zuvo_SnakeGameGenerator>();
}

TEST(ClassicSnake, StartsThreeLongHeadingRightAndStepsAfterAKey) {
    Proto p("SnakeClassic");
    auto& s = Classic(p);
    int n = s.areaResolution;
    ASSERT_EQ(s.snakeCoordinates.size(), 3u);
    int r = s.snakeCoordinates[0] % n;
    EXPECT_EQ(s.snakeCoordinates, (std::vector<int>{3 * n + r, 2 * n + r, n + r}));
    p.Frames(30);
    EXPECT_EQ(s.snakeCoordinates[0], 3 * n + r);  // waiting for a key
    p.Key(Key::Space);
    EXPECT_TRUE(s.gameStarted);
    p.Frames(1);  // the timer starts full: the first step comes in the first frame after the key
    EXPECT_EQ(s.snakeCoordinates[0], 4 * n + r);
    p.Key(Key::Left);  // the neck lies to the left
    EXPECT_EQ(s.snakeDirection, Zuvo_SnakeGameGenerator::Direction::Right);
}

// Starts a game with the snake in the top row heading up, and takes the step that ends it.
void EndInTheTopRow(Proto& p, Zuvo_SnakeGameGenerator& s) {
    int n = s.areaResolution;
    p.Key(Key::Space);
    s.snakeCoordinates = {5 * n + n - 1, 5 * n + n - 2, 5 * n + n - 3};
    s.snakeDirection = Zuvo_SnakeGameGenerator::Direction::Up;
    s.ColorTiles();
    s.timeTmp = 1;
    p.Frames(1);
}

TEST(ClassicSnake, TopRowHeadingUpEndsTheGameAndTheSnakeBlinks) {
    Proto p("SnakeClassic");
    auto& s = Classic(p);
    EndInTheTopRow(p, s);
    EXPECT_TRUE(s.gameOver);
    Material before = s.gameBlocks[static_cast<size_t>(s.snakeCoordinates[1])]->material;
    p.Frames(30);  // 0.44 s of game time: the snake's tiles switch
    Material after = s.gameBlocks[static_cast<size_t>(s.snakeCoordinates[1])]->material;
    EXPECT_FALSE(before.color == after.color);
    p.Key(Key::Space);
    EXPECT_FALSE(s.gameOver);
    EXPECT_FALSE(s.gameStarted);
    EXPECT_EQ(s.totalPoints, 0);
}

TEST(ClassicSnake, EveryGameOverFirstBlinksOffAfterPointFourFourSeconds) {
    Proto p("SnakeClassic");
    auto& s = Classic(p);
    // Games that end after an even and an odd number of blinks: the next game starts its blink
    // from the shown snake all the same.
    for (int blinks : {1, 2, 1}) {
        EndInTheTopRow(p, s);
        ASSERT_TRUE(s.gameOver);
        auto neck = [&] { return s.gameBlocks[static_cast<size_t>(s.snakeCoordinates[1])]->material.color; };
        EXPECT_TRUE(neck() == s.snakeMaterial.color);
        p.Frames(26);
        EXPECT_TRUE(neck() == s.snakeMaterial.color) << "not before 0.44 s";
        p.Frames(2);
        EXPECT_TRUE(neck() == s.groundMaterial.color) << "the first blink hides the snake";
        p.Frames(28 * (blinks - 1) + 1);
        p.Key(Key::Space);  // restart
        ASSERT_FALSE(s.gameOver);
    }
}

TEST(ClassicSnake, EatingScoresAndGrowsBehindTheTail) {
    Proto p("SnakeClassic");
    auto& s = Classic(p);
    int n = s.areaResolution;
    p.Key(Key::Space);
    int head = s.snakeCoordinates[0];
    s.fruitBlockIndex = head + n;  // right in front
    s.timeTmp = 1;
    p.Frames(1);
    EXPECT_EQ(s.totalPoints, 1);
    EXPECT_EQ(s.snakeCoordinates.size(), 4u);
    EXPECT_LT(s.fruitBlockIndex, n * n - 1);
}

}  // namespace
