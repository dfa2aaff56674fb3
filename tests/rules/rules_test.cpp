// The rules table: every name of a move leads back to it, and the scan below stops at its depth.
// The board engine: each phase's events, in the order the scene plays them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "rules/board.h"
#include "rules/rules.h"
#include "wriggle_solver/model.h"

namespace {

// Letter, hint code, word and direction must each be undone by their own reverse lookup. Adding a
// move means giving it all four, or the round trips below fail.
TEST(Moves, EveryNameLeadsBackToItsMove) {
    std::set<char> letters;
    std::set<int> codes;
    for (rules::Move m : rules::kAllMoves) {
        SCOPED_TRACE(std::string(rules::Word(m)));
        EXPECT_EQ(rules::MoveFromLetter(rules::Letter(m)), m);
        // Letters are accepted in lower case too. Subtracting 'A' and adding 'a' turns 'L' into
        // 'l'.
        EXPECT_EQ(rules::MoveFromLetter(static_cast<char>(rules::Letter(m) - 'A' + 'a')), m);
        EXPECT_EQ(rules::MoveFromHintCode(rules::HintCode(m)), m);
        EXPECT_EQ(rules::MoveFromWord(rules::Word(m)), m);
        EXPECT_EQ(rules::MoveFromDirection(rules::Direction(m)), m);
        letters.insert(rules::Letter(m));
        codes.insert(rules::HintCode(m));
        // The marker's picture points right at rest, so its turn is the direction's angle.
        const rules::Step d = rules::Direction(m);
        EXPECT_FLOAT_EQ(rules::MarkerAngle(m),
                        static_cast<float>(std::atan2(d.y, d.x) * 180 / 3.14159265358979));
    }
    // The sets drop duplicates, so four letters prove that no two moves share one.
    EXPECT_EQ(letters.size(), 4u);
    EXPECT_EQ(codes, (std::set<int>{1, 2, 3, 4}));
    for (int code : {0, 5, -1}) EXPECT_FALSE(rules::MoveFromHintCode(code)) << code;
    EXPECT_FALSE(rules::MoveFromLetter('X'));
    // A capitalised word is refused, while a letter is accepted in either case.
    EXPECT_FALSE(rules::MoveFromWord("Left"));
}

TEST(Scan, FreeCellsUpToTheDepthThenNothing) {
    // The wall stands at distance at: 1 gives 0 free cells, kScanDepth gives kScanDepth - 1, and
    // one step further gives an empty result.
    for (int at = 1; at <= rules::kScanDepth + 1; ++at) {
        auto below = [at](int k) { return k == at ? rules::kWall : rules::Things{0}; };
        std::optional<int> free = rules::FreeCellsBelow(below, rules::kHoldsWorm);
        if (at <= rules::kScanDepth)
            EXPECT_EQ(free, at - 1) << at;
        else
            EXPECT_FALSE(free) << "a wall " << at << " cells down is out of reach";
    }
    // Thorns and gears do not hold the worm, so the scan finds no support, while a gear directly
    // below holds a stone with 0 free cells.
    EXPECT_FALSE(rules::FreeCellsBelow([](int) { return rules::kThorn | rules::kGear; }, rules::kHoldsWorm));
    EXPECT_EQ(rules::FreeCellsBelow([](int) { return rules::kGear; }, rules::kHoldsStone), 0);
}

TEST(Bricks, CodesOneToTheCountAreTheKindsOthersNothing) {
    for (int code = 1; code <= rules::kBrickCount; ++code)
        EXPECT_EQ(rules::Code(*rules::BrickFromCode(code)), code);
    for (int code : {0, rules::kBrickCount + 1, -1}) EXPECT_FALSE(rules::BrickFromCode(code)) << code;
}

// Every kind's row is whole: its pictures are there to show, and a picture of one cell of each kind with a
// letter builds that kind (the builder, the picture alphabet and the engine's cells read one table).
TEST(Bricks, EveryKindHasItsArtAndItsLetterBuildsIt) {
    for (const rules::Kind& k : rules::kKinds) {
        SCOPED_TRACE(std::string(k.name));
        for (std::string_view picture : {k.art, k.over}) {
            if (picture.empty()) continue;
            EXPECT_TRUE(std::ifstream(std::string(WRIGGLE_ASSETS_DIR) + "/" + std::string(picture)).good())
                << picture;
        }
        if (k.letter == 0 || k.role == rules::Role::Head) continue;
        std::string error;
        auto level = solver::LevelFromPicture({std::string("aH") + k.letter}, &error);
        ASSERT_TRUE(level) << error;
        const rules::Board board = rules::Board::FromLevel(*level);
        EXPECT_EQ(board.ThingsAt({2, 0}), k.thing);
    }
}

rules::Board BoardOf(const std::vector<std::string>& picture) {
    std::string error;
    auto level = solver::LevelFromPicture(picture, &error);
    EXPECT_TRUE(level) << error;
    return level ? rules::Board::FromLevel(*level) : rules::Board{};
}

// The stone moves before the body, on the cells as they stood; the stone then falls in the gravity
// step's first pass, before the worm's support is looked at.
TEST(Engine, APushedStoneMovesFirstAndFallsInTheNextPass) {
    rules::Board b = BoardOf({"aHo..", "###..", "####."});
    auto moved = rules::MoveStep(b, rules::Move::Right);
    ASSERT_TRUE(moved.events.accepted);
    EXPECT_EQ(moved.events.pushedStone, 0);
    EXPECT_EQ(moved.events.stoneTo, (rules::Cell{3, 2}));
    EXPECT_EQ(moved.events.head, (rules::Cell{2, 2}));
    auto g = rules::GravityStep(moved.board);
    ASSERT_EQ(g.events.firstPass.size(), 1u);
    EXPECT_EQ(g.events.firstPass[0], (rules::StoneFall{0, {3, 2}, {3, 1}, false}));
    EXPECT_EQ(g.events.worm, rules::WormFall::Stands);
    // A stone whose next cell is taken is not pushed, whatever stands behind it.
    EXPECT_FALSE(rules::MoveStep(BoardOf({"aHo#", "####"}), rules::Move::Right).events.accepted);
    EXPECT_FALSE(rules::MoveStep(BoardOf({"aHoo", "####"}), rules::Move::Right).events.accepted);
}

// The apple is eaten at the head's new cell and the new tail takes the cell the tail left.
TEST(Engine, AnAppleEatenGrowsTheTailWhereItWas) {
    auto moved = rules::MoveStep(BoardOf({"aH@", "###"}), rules::Move::Right);
    ASSERT_TRUE(moved.events.accepted);
    EXPECT_EQ(moved.events.eatenApple, 0);
    EXPECT_EQ(moved.board.worm, (std::vector<rules::Cell>{{2, 1}, {1, 1}, {0, 1}}));
    EXPECT_TRUE(moved.board.apples.empty());
}

// A worm standing on a thorn dies at the step's start and, dropping onto a gear, again where it
// lands: two deaths in one move, each its own event.
TEST(Engine, AHazardAtTheStartAndAnotherAtTheLandingAreBothEvents) {
    rules::Board b = BoardOf({"aH..", "#^..", "#...", "#*..", "####"});
    auto moved = rules::MoveStep(b, rules::Move::Right);
    ASSERT_TRUE(moved.events.accepted);
    auto g = rules::GravityStep(moved.board);
    EXPECT_FALSE(g.events.hazard);
    EXPECT_EQ(g.events.worm, rules::WormFall::Drops);
    EXPECT_EQ(g.events.drop, 3);
    ASSERT_TRUE(g.events.landingDue);
    EXPECT_TRUE(rules::LandingStep(g.board).events.hazard);

    rules::Board onThorn = BoardOf({"aH", "##"});
    onThorn.thorns.push_back(onThorn.worm[0]);
    auto twice = rules::GravityStep(onThorn);
    EXPECT_TRUE(twice.events.hazard);
    EXPECT_EQ(twice.events.worm, rules::WormFall::Stands);
}

// In a pass each stone sees those before it where they have just landed; one with nothing below
// falls out and is gone, and a win ends the step before any of it.
TEST(Engine, StonesFallInCreationOrderAndAWinEndsTheStep) {
    // The top stone (created first) rests on the one below, which then falls: the top one follows
    // only in the second pass.
    rules::Board b = BoardOf({"o...", "o...", "....", "#aH#", "####"});
    auto g = rules::GravityStep(b);
    EXPECT_EQ(g.events.firstPass, (std::vector<rules::StoneFall>{{1, {0, 3}, {0, 2}, false}}));
    EXPECT_EQ(g.events.worm, rules::WormFall::Stands);
    EXPECT_EQ(g.events.secondPass, (std::vector<rules::StoneFall>{{0, {0, 4}, {0, 3}, false}}));

    rules::Board out = BoardOf({"..o", "aH.", "##."});
    auto fell = rules::GravityStep(out);
    ASSERT_EQ(fell.events.firstPass.size(), 1u);
    EXPECT_TRUE(fell.events.firstPass[0].fellOut);
    EXPECT_TRUE(fell.board.stones.empty());

    rules::Board win = BoardOf({"aHE", "###"});
    win.support = {0, 0, 0};
    auto moved = rules::MoveStep(win, rules::Move::Right);
    auto won = rules::GravityStep(moved.board);
    EXPECT_TRUE(won.events.won);
    EXPECT_EQ(won.board.support, (std::vector<int>{0, 0, 0})) << "the previous step's list stays";
}

}  // namespace
