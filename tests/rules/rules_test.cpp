// The rules table: every name of a move leads back to it, and the scan below stops at its depth.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "rules/rules.h"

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

TEST(Bricks, CodesOneToEightAreTheKindsOthersNothing) {
    for (int code = 1; code <= 8; ++code) EXPECT_EQ(rules::Code(*rules::BrickFromCode(code)), code);
    for (int code : {0, 9, -1}) EXPECT_FALSE(rules::BrickFromCode(code)) << code;
}

}  // namespace
