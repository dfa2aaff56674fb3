// The level set's targets (tools/levelgen/figures.h) on sets of made-up figures: each target fails
// the level it names exactly when its figure is over the line, and the digest keeps every figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "figures.h"

namespace levelgen {
namespace {

using solver::Measures;

// A level that meets every target: 20 moves, best-first 50 per move, few forced steps, many traps.
SetLevel Good(const std::string& chapter, std::uint64_t bestFirst) {
    // The fields have to agree with each other: 4 forced steps in 20 moves is the 0.2 share, and 8
    // traps in 20 moves is 4 per ten. Only `bestFirst` varies, so 1000 gives a ratio of 50 per
    // move and the late 1200 gives 60.
    SetLevel l;
    l.chapter = chapter;
    Measures& m = l.figures.measures;
    m.verdict = solver::Verdict::Solvable;
    m.moves = 20;
    m.complete = true;
    m.forcedSteps = 4;
    m.forcedShare = 0.2;
    m.trapSteps = 8;
    m.bestFirst = bestFirst;
    m.longestRun = 3;
    m.kinds = 0x1f;
    for (solver::Idea idea : kMixedIdeas) l.figures.decides[idea] = true;
    return l;
}

// Six levels: two chapters of two, then two late ones; the last is the bonus.
std::vector<SetLevel> GoodSet() {
    // Neighbours stay inside the half rule: 1000 after 1500 is above 750. The seventh entry has a
    // ratio of just 0.5 and still adds no miss, because it lies past the six offered levels.
    return {Good("a", 1000),    Good("a", 1500),    Good("b", 1000),  Good("b", 1200),
            Good("late", 1200), Good("late", 1300), Good("bonus", 10)};
}
// Positions are 1-based, so levels 5 and 6 are the late ones and level 7 is beyond `offered`.
const SetShape kShape{.offered = 6, .lateFrom = 5, .middleFrom = 3};

// Matches on a part of the text, so a test can name one miss without fixing the whole message or
// the order of the list.
bool Names(const std::vector<std::string>& misses, const std::string& part) {
    return std::any_of(misses.begin(), misses.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

// Each idea is set on all seven levels but counted as 2, so neither the early levels nor the bonus
// add to the count.
TEST(SetTargets, AGoodSetMissesOnlyTheIdeasItIsTooSmallToHold) {
    std::vector<SetLevel> set = GoodSet();
    std::vector<std::string> misses = TargetFailures(set, kShape);
    // Only two late levels here, so each idea decides two: that is the one miss of each idea.
    for (const std::string& m : misses) EXPECT_NE(m.find("decides 2, fewer than 4"), std::string::npos) << m;
    EXPECT_EQ(misses.size(), 3u);
}

TEST(SetTargets, EachLineIsDrawnWhereTheTargetSaysIt) {
    struct Case {
        const char* name;
        int level;  // 1-based
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(Measures&);
        const char* miss;  // empty: no new miss
    };
    // Rows mostly come in pairs, one just over a line and one on it. The passing rows must not
    // trip another target: a late ratio of 15 uses 900 over 60 moves, since 300 over 20 would fall
    // under half of level 4's 1200, and its 18 traps keep 3 per ten moves.
    const Case cases[] = {
        {"61 moves", 3, [](Measures& m) { m.moves = 61, m.bestFirst = 61 * 50; }, "level 3: 61 moves"},
        {"60 moves", 3, [](Measures& m) { m.moves = 60, m.bestFirst = 1200; }, ""},
        {"a late ratio under 15", 5, [](Measures& m) { m.bestFirst = 299; },
         "level 5: best-first ratio 14.9"},
        {"a late ratio of 15", 5, [](Measures& m) { m.moves = 60, m.bestFirst = 900, m.trapSteps = 18; }, ""},
        {"forced over 0.45", 5, [](Measures& m) { m.forcedShare = 0.46; }, "level 5: forced share 0.46"},
        {"forced at 0.45", 5, [](Measures& m) { m.forcedShare = 0.45; }, ""},
        {"5 traps in 20 moves", 6, [](Measures& m) { m.trapSteps = 5; }, "level 6: 2.5 trap steps"},
        {"6 traps in 20 moves", 6, [](Measures& m) { m.trapSteps = 6; }, ""},
        {"a run of 7", 5, [](Measures& m) { m.longestRun = 7; }, "level 5: a run of 7"},
        {"a run of 6", 5, [](Measures& m) { m.longestRun = 6; }, ""},
        {"under half the level before", 3, [](Measures& m) { m.bestFirst = 749; },
         "level 3: best-first 749, under half of the level before (1500)"},
        {"half the level before", 3, [](Measures& m) { m.bestFirst = 750; }, ""},
        {"easier than the chapter's first", 4, [](Measures& m) { m.bestFirst = 999; },
         "level 3: the chapter's first level is harder by best-first than level 4"},
        {"an early level's ratio is free", 2, [](Measures& m) { m.bestFirst = 20; },
         "level 2: best-first 20, under half"},
    };
    // The unchanged set already misses the idea counts, so a passing row is compared with this
    // number and not with zero.
    const std::size_t base = TargetFailures(GoodSet(), kShape).size();
    for (const Case& c : cases) {
        std::vector<SetLevel> set = GoodSet();
        c.change(set[static_cast<std::size_t>(c.level - 1)].figures.measures);
        const std::vector<std::string> misses = TargetFailures(set, kShape);
        if (*c.miss) {
            // A change may cause further misses, for example when level 3 rises to 3050 and level
            // 4 stays at 1200, so a failing row only looks for its own text.
            EXPECT_TRUE(Names(misses, c.miss)) << c.name;
        } else {
            EXPECT_EQ(misses.size(), base) << c.name << ": " << (misses.empty() ? "" : misses.back());
        }
    }
}

TEST(SetTargets, AThingThatChangesNothingAndAFalseClaimFailTheirLevel) {
    std::vector<SetLevel> set = GoodSet();
    // Index 0 is reported as level 1. Only the effect differs in kind between this removal and the
    // next: `Longer`, 24 moves against 20, means the thing matters and gives no miss.
    set[0].figures.removals.push_back({'^', {3, 1}, solver::Effect::Nothing, 20});
    set[1].figures.removals.push_back({'@', {2, 2}, solver::Effect::Longer, 24});
    set[6].figures.claims.push_back(
        {{solver::ClaimKind::OrderMatters}, {false, "no eating order dead-ends"}});
    const std::vector<std::string> misses = TargetFailures(set, kShape);
    EXPECT_TRUE(Names(misses, "level 1: the ^ at 3,1 changes nothing"));
    EXPECT_FALSE(Names(misses, "level 2: the @"));
    EXPECT_TRUE(Names(misses, "level 7: the claim \"order\" does not hold")) << "the bonus level too";
}

// Compares the digest of the parsed figures with the first digest, so a figure that is written but
// not read back shows up as a different line.
TEST(SetTargets, TheDigestKeepsEveryFigure) {
    SetLevel l = Good("a", 1234);
    l.figures.measures.solution = *solver::MovesFromLetters("RRUL");
    l.figures.measures.reachable = 777;
    l.figures.measures.deadStates = 12;
    l.figures.removals.push_back({'o', {4, 0}, solver::Effect::Unsolvable, 0});
    // The evidence holds spaces and a comma, so the parser must not cut it at either.
    l.figures.claims.push_back(
        {{solver::ClaimKind::Needs, solver::Idea::GearHold}, {true, "without gear-hold, unsolvable"}});
    solver::Level board;
    board.worm = {{1, 1}, {0, 1}};
    const std::string line = DigestLine(board, l.figures);
    std::string fp;
    LevelFigures back;
    ASSERT_TRUE(ParseDigestLine(line, &fp, &back)) << line;
    EXPECT_EQ(fp, BoardFingerprint(board));
    EXPECT_EQ(DigestLine(board, back), line);
    EXPECT_EQ(back.claims.at(0).check.evidence, "without gear-hold, unsolvable");
    // A line with just a fingerprint and moves is refused, not filled in with defaults.
    EXPECT_FALSE(ParseDigestLine("fp=1 moves=3", &fp, &back));
}

}  // namespace
}  // namespace levelgen
