// The board rules played through the real scene: refused moves, pushes, stone falls, the worm's
// drop and fall-out, the busy latch and the glide.
#include <functional>

#include "screens/event_ani_money.h"
#include "tests/game/game_fixture.h"

namespace {

struct MoveCase {
    const char* name;
    std::vector<std::string> board;
    std::string moves;
    Cells worm;    // head first, after everything has settled
    Cells stones;  // registry order
    bool playing;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveTable : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTable, EndsWithExpectedCells) {
    const MoveCase& c = GetParam();
    GameFixture g(LevelText({LevelRecord(c.board)}));
    g.Settle();
    g.Play(c.moves);
    EXPECT_EQ(g.WormCells(), c.worm);
    EXPECT_EQ(g.StoneCells(), c.stones);
    EXPECT_EQ(g.Map().isGamePlay, c.playing);
}

// Board pictures list rows top to bottom; cells are (column, row from the bottom).
INSTANTIATE_TEST_SUITE_P(
    Board, MoveTable,
    ::testing::Values(
        MoveCase{"WallRefuses", {"Ha#", "###"}, "R", {{0, 1}, {1, 1}}, {}, true},
        MoveCase{"NeckRefuses", {"..Ha", "####"}, "R", {{2, 1}, {3, 1}}, {}, true},
        MoveCase{"TailCellRefuses", {"aH.", "bc.", "###"}, "L", {{1, 2}, {0, 2}, {0, 1}, {1, 1}}, {}, true},
        MoveCase{"StoneAgainstWall", {"Ha", "o#", "##"}, "D", {{0, 2}, {1, 2}}, {{0, 1}}, true},
        MoveCase{
            "StoneAgainstApple", {"..aH", "..#o", "...@", "####"}, "D", {{3, 3}, {2, 3}}, {{3, 2}}, true},
        MoveCase{"StoneAgainstStone", {"aHoo.", "#####"}, "R", {{1, 1}, {0, 1}}, {{2, 1}, {3, 1}}, true},
        MoveCase{"StoneAgainstWorm",
                 {".dc", ".ob", ".Ha", "###"},
                 "U",
                 {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {1, 3}},
                 {{1, 2}},
                 true},
        MoveCase{"StoneAgainstGear", {"aHo*", "####"}, "R", {{1, 1}, {0, 1}}, {{2, 1}}, true},
        MoveCase{"PushRight", {"aHo.", "####"}, "R", {{2, 1}, {1, 1}}, {{3, 1}}, true},
        MoveCase{"PushOntoThorn", {"aHo^", "###."}, "R", {{2, 1}, {1, 1}}, {}, true},
        MoveCase{"PushDown", {"Ha", "o#", ".#", "##"}, "D", {{0, 2}, {0, 3}}, {{0, 1}}, true},
        MoveCase{"PushUpCarriesStoneOnHead",
                 {"..", "o.", "H.", "ab", "##"},
                 "U",
                 {{0, 3}, {0, 2}, {0, 1}},
                 {{0, 4}},
                 true},
        MoveCase{"PushedOverGapFallsNextPass",
                 {"aHo..", "###.#", "###.#", "#####"},
                 "R",
                 {{2, 3}, {1, 3}},
                 {{3, 1}},
                 true},
        MoveCase{"WormDropsBySmallestCount",
                 {"..Hab", "#....", "#.###", "#####"},
                 "L",
                 {{1, 2}, {2, 2}, {3, 2}},
                 {},
                 true},
        MoveCase{"WormFallsOutOverNothing", {"aH..", "##.."}, "RR", {{3, -11}, {2, -11}}, {}, false}),
    [](const auto& info) { return info.param.name; });

// Eleven free cells under the worm: the floor is within the twelve-cell scan and holds it;
// twelve free cells: it drops out, though a floor lies just below.
// The board is fitted with a cell of margin all round: a worm that walks one cell past the
// board's edge is still wholly on the screen (the canvas is 1080 units wide).
TEST(BoardFit, ACellPastEitherEdgeIsOnScreen) {
    GameFixture g(
        LevelText({LevelRecord({"....................", "Hab.................", "####################"})}));
    g.Seconds(1);  // the board has slid in
    const platform::Affine2 m = g.Map().GamePlay->WorldMatrix();
    platform::Vec2 a = m.Apply(g.Map().ParseVector(0, 0)), b = m.Apply(g.Map().ParseVector(1, 0));
    float cell = (b - a).Magnitude();
    float left = m.Apply(g.Map().ParseVector(-1, 0)).x - cell / 2;
    float right = m.Apply(g.Map().ParseVector(20, 0)).x + cell / 2;
    EXPECT_GE(left, -540.0f);
    EXPECT_LE(right, 540.0f);
}

TEST(Gravity, SupportWithinTwelveCellsHoldsBeyondDropsOut) {
    for (int gap : {10, 11}) {
        std::vector<std::string> rows = {"aH...", "##..."};
        for (int i = 0; i < gap; ++i) rows.push_back(".....");
        rows.push_back("..###");
        GameFixture g(LevelText({LevelRecord(rows)}));
        g.Settle();
        g.Play("RR");
        int wormRow = gap + 2;
        if (gap == 10) {
            EXPECT_TRUE(g.Map().isGamePlay) << "eleven free cells: held";
            EXPECT_EQ(g.WormCells(), (Cells{{3, 1}, {2, 1}}));
            EXPECT_EQ(g.Worm().listDistanceDown, (std::vector<int>{11, 11}));
        } else {
            EXPECT_FALSE(g.Map().isGamePlay) << "twelve free cells: out";
            EXPECT_EQ(g.WormCells(), (Cells{{3, wormRow - 12}, {2, wormRow - 12}}));
            EXPECT_TRUE(g.Worm().listDistanceDown->empty());
            g.Seconds(0.5f);
            EXPECT_EQ(g.Panel(), "panelLose");
        }
    }
}

TEST(Stones, StackedOverGapUpperCreatedFirstFallsOnePassLater) {
    // Three stones stacked over a one-cell gap, listed top first. Each pass runs them in that
    // order, so a stone resting on one that falls later in the same pass stays until the next
    // pass: after one gravity step (two passes) the bottom and middle stones have dropped and
    // the top one still hangs; the next move's step brings it down.
    std::string level = R"([{"id":1,"width":4,"height":5,"bricks":[
        {"x":1,"y":2,"id":5},{"x":0,"y":2,"id":6},
        {"x":3,"y":4,"id":2},{"x":3,"y":3,"id":2},{"x":3,"y":2,"id":2},
        {"x":0,"y":1,"id":1},{"x":1,"y":1,"id":1},{"x":2,"y":1,"id":1},
        {"x":0,"y":0,"id":1},{"x":1,"y":0,"id":1},{"x":2,"y":0,"id":1},{"x":3,"y":0,"id":1}],"hints":[]}])";
    GameFixture g(level);
    g.Play("U");
    EXPECT_EQ(g.StoneCells(), (Cells{{3, 4}, {3, 2}, {3, 1}}));
    g.Play("R");
    EXPECT_EQ(g.StoneCells(), (Cells{{3, 3}, {3, 2}, {3, 1}}));
}

// A stone falls for a second (five cells) while the worm beside it is already free to move.
// Its registry cell is where it lands; a push is judged from there, not from where it is shown.
TEST(Stones, PushOfAFallingStoneIsJudgedByItsRegistryCell) {
    for (bool wallBeyond : {true, false}) {
        SCOPED_TRACE(wallBeyond ? "a wall beyond its landing cell" : "room beyond its landing cell");
        std::string row = wallBeyond ? "aH..#." : "aH....";
        GameFixture g(
            LevelText({LevelRecord({"...o..", "......", "......", "......", "......", row, "######"})}));
        g.Move('R');
        ASSERT_TRUE(g.StepUntil([&] { return g.Worm().CheckPartCanMove(); }));
        Stone* stone = g.Map().listStone[0].get();
        ASSERT_TRUE(stone->IsGliding());
        ASSERT_EQ(g.StoneCells(), (Cells{{3, 1}}));
        ASSERT_GT(g.ToCell(stone->gameObject().LocalPosition().xy()).second, 3) << "still high up";
        g.Move('R');
        g.Settle();
        if (wallBeyond) {
            EXPECT_EQ(g.WormCells()[0], (Cell{2, 1})) << "refused: the wall's cell is taken";
            EXPECT_EQ(g.StoneCells(), (Cells{{3, 1}}));
        } else {
            EXPECT_EQ(g.WormCells()[0], (Cell{3, 1}));
            EXPECT_EQ(g.StoneCells(), (Cells{{4, 1}}));
            EXPECT_EQ(g.ToCell(stone->gameObject().LocalPosition().xy()), (Cell{4, 1}));
        }
    }
}

// A stone with nothing below leaves the registry at once, glides twelve cells down and is gone.
TEST(Stones, FallenOutStoneGlidesTwelveCellsAndIsDestroyed) {
    GameFixture g(LevelText({LevelRecord({"aHo.", "###."})}));
    g.Move('R');
    ASSERT_TRUE(g.StepUntil([&] { return g.Map().listStone.empty(); }));
    platform::GameObject* stone = nullptr;
    for (auto& ch : g.Map().GamePlay->Children())
        if (ch->name == "Stone") stone = ch.get();
    ASSERT_NE(stone, nullptr);
    platform::Ref<platform::GameObject> ref(stone);
    EXPECT_TRUE(g.Map().listPosStone.empty());
    EXPECT_TRUE(g.Map().checkStoneMoveDown.Empty());
    Cell last{};
    ASSERT_TRUE(g.StepUntil(
        [&] {
            if (!ref || ref->IsDestroyed()) return true;
            last = g.ToCell(ref->LocalPosition().xy());
            return false;
        },
        5));
    EXPECT_EQ(last, (Cell{3, 1 - 12}));
    g.Frames(1);
    EXPECT_FALSE(ref) << "destroyed when its glide ended";
}

TEST(Latch, PressWhileGlidingIsDroppedNotQueued) {
    GameFixture g(LevelText({LevelRecord({"aH...", "#####"})}));
    g.Settle();
    g.Move('R');
    g.Move('R');  // still gliding: dropped
    g.Settle();
    EXPECT_EQ(g.WormCells()[0], (Cell{2, 1}));
    g.Frames(30);
    EXPECT_EQ(g.WormCells()[0], (Cell{2, 1}));
}

TEST(Latch, PlainGlideLeavesLatchUntilGravityStep) {
    GameFixture g(LevelText({LevelRecord({"aH...", "#####"})}));
    g.Settle();
    g.Move('R');
    for (int i = 0; i < 60 && g.Worm().listPartWorm[0]->IsGliding(); ++i) g.Frames(1);
    EXPECT_FALSE(g.Worm().listPartWorm[0]->IsGliding());
    EXPECT_FALSE(g.Worm().CheckPartCanMove()) << "arrival alone does not release the worm";
    g.Settle();
    EXPECT_TRUE(g.Worm().CheckPartCanMove());
}

TEST(Glide, RestartedGlideWritesRemainingTime) {
    GameFixture g(LevelText({LevelRecord({"aH...", "#####"})}));
    g.Settle();
    PartManager* head = g.Worm().listPartWorm[0].get();
    platform::Vec2 start = head->gameObject().LocalPosition().xy();
    float s = g.Map().sizeBrick;
    head->EventMove(false, start + platform::Vec2{s, 0});
    g.Frames(6);
    platform::Vec2 mid = head->gameObject().LocalPosition().xy();
    ASSERT_GT(mid.x, start.x);
    ASSERT_LT(mid.x, start.x + s);
    head->EventMove(true, start + platform::Vec2{s, 0});
    EXPECT_NEAR(g.Worm().timeMove, (start.x + s - mid.x) / g.Worm().speedMove, 1e-6);
    g.Frames(30);
    EXPECT_EQ(head->gameObject().LocalPosition().xy(), (start + platform::Vec2{s, 0}));
    EXPECT_TRUE(head->canControl);
}

// A probe in the stones' callback list hears every call of it: none while the level has no
// stones, one per stones pass while it has.
TEST(Gravity, StoneListIsCalledOnlyWhileStonesExist) {
    for (bool stones : {false, true}) {
        SCOPED_TRACE(stones ? "with a stone" : "without stones");
        GameFixture g(LevelText({LevelRecord(stones ? std::vector<std::string>{"aH..o", "#####"}
                                                    : std::vector<std::string>{"aH...", "#####"})}));
        int calls = 0;
        g.Map().checkStoneMoveDown.Add(nullptr, [&calls] { ++calls; });
        g.Play("RR");
        EXPECT_EQ(g.WormCells()[0], (Cell{3, 1}));
        EXPECT_EQ(calls, stones ? 4 : 0);  // two passes in each standing gravity step
    }
}

TEST(Controls, ArrowKeysAndWasdSteer) {
    GameFixture g(LevelText({LevelRecord({"aH...", "#####"})}));
    g.Settle();
    g.engine.PushInput({platform::InputEvent::Kind::KeyDown, {}, platform::Key::D});
    g.Frames(1);
    g.Settle();
    EXPECT_EQ(g.WormCells()[0], (Cell{2, 1}));
    g.engine.PushInput({platform::InputEvent::Kind::KeyDown, {}, platform::Key::Right});
    g.Frames(1);
    g.Settle();
    EXPECT_EQ(g.WormCells()[0], (Cell{3, 1}));
}

// Keys and swipes steer only the board in front. Each case leaves the level's worm one step from
// the exit and puts something over the board or another screen in front of it; then a right key
// and a right swipe must change nothing: no cell, no stored value, no level-start event.
struct CoverCase {
    const char* name;
    std::function<void(GameFixture&)> cover;
};

void PrintTo(const CoverCase& c, std::ostream* os) {
    *os << c.name;
}

class CoveredBoard : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoveredBoard, KeysAndSwipesDoNothing) {
    platform::HouseAdsSettings ads = QuickAds();
    GameFixture g(LevelText({LevelRecord({"aH.E", "####"}), LevelRecord({"aH.E", "####"})}),
                  {{"LevelNow", 1}, {"LevelPlayer", 1}}, &ads);
    g.Seconds(0.5f);  // the ads have loaded
    g.Play("R");
    ASSERT_EQ(g.WormCells(), (Cells{{2, 1}, {1, 1}}));
    GetParam().cover(g);
    g.Frames(1);
    ASSERT_FALSE(g.Worm().IsBoardInFront());
    Cells before = g.WormCells();
    auto stored = platform::PrefStore::Current().All();
    g.analytics.Take();

    g.engine.PushInput({platform::InputEvent::Kind::KeyDown, {}, platform::Key::Right});
    g.Frames(1);
    g.Swipe({0, 200}, {140, 0});
    g.Seconds(3);

    EXPECT_EQ(g.WormCells(), before);
    EXPECT_TRUE(g.Map().isGamePlay);
    EXPECT_EQ(platform::PrefStore::Current().All(), stored);
    EXPECT_TRUE(g.analytics.Take().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, CoveredBoard,
    ::testing::Values(
        CoverCase{"Shop", [](GameFixture& g) { g.Tap("OpenShop"); }},
        CoverCase{"HomeAfterTheShop",
                  [](GameFixture& g) {
                      g.Tap("OpenShop");
                      g.Tap("CloseShop");
                  }},
        CoverCase{"WinScreen",
                  [](GameFixture&) { UiManager::instance->LoadPanel(UiManager::instance->panelWin.get()); }},
        CoverCase{"LoseScreen",
                  [](GameFixture&) { UiManager::instance->LoadPanel(UiManager::instance->panelLose.get()); }},
        CoverCase{"Interstitial",
                  [](GameFixture& g) {
                      ManagerAds::ins->ShowInterstitial([] {});
                      g.Frames(1);
                  }},
        CoverCase{"RewardedVideo",
                  [](GameFixture& g) {
                      ManagerAds::ins->ShowRewarded([](bool) {});
                      g.Frames(1);
                  }},
        CoverCase{"GemLock",
                  [](GameFixture&) {
                      EventAniMoney::instance->RunAniMoney({0, 0, 0}, [](bool) {});
                  }},
        CoverCase{"Popup",
                  [](GameFixture& g) {
                      platform::GameObject* popup = g.engine.CreateObject("popup", g.Find("Canvas"));
                      popup->size = {platform::kCanvasWidth, platform::kCanvasHeight};
                      popup->AddComponent<platform::InputBlocker>();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Controls, SwipeThatEndsAfterACoverCameUpDoesNothing) {
    GameFixture g(LevelText({LevelRecord({"aH.E", "####"}), LevelRecord({"aH.E", "####"})}));
    g.Settle();
    platform::Vec2 c{0, 200};
    g.engine.PushInput({platform::InputEvent::Kind::PointerDown, c});
    g.engine.PushInput({platform::InputEvent::Kind::PointerMove, c + platform::Vec2{60, 0}});
    g.Frames(1);
    EventAniMoney::instance->RunAniMoney({0, 0, 0}, [](bool) {});  // the gem lock comes up mid-swipe
    g.engine.PushInput({platform::InputEvent::Kind::PointerMove, c + platform::Vec2{140, 0}});
    g.engine.PushInput({platform::InputEvent::Kind::PointerUp, c + platform::Vec2{140, 0}});
    g.Frames(1);
    g.Settle();
    EXPECT_EQ(g.WormCells()[0], (Cell{1, 1}));
}

TEST(Controls, SwipeOnBoardMoves) {
    GameFixture g(LevelText({LevelRecord({"aH...", "#####"})}));
    g.Settle();
    g.Swipe({0, 200}, {140, 10});
    g.Settle();
    EXPECT_EQ(g.WormCells()[0], (Cell{2, 1}));
}

}  // namespace
