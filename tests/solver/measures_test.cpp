// Tests of the depth figures (wriggle_solver/measures.h) against slow players written here on the
// rules model: each successor of a solution step solved as a level of its own, a best-first player
// over model copies, and removals and claims read off whole searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <set>
#include <thread>
#include <tuple>

#include "wriggle_solver/measures.h"
#include "wriggle_solver/model.h"
#include "wriggle_solver/search.h"

namespace solver {
namespace {

using Picture = std::vector<std::string>;

Level BoardOf(const Picture& rows) {
    std::string error;
    auto level = LevelFromPicture(rows, &error);
    EXPECT_TRUE(level.has_value()) << error;
    return level.value_or(Level{});
}

// The model's position as a level of its own, from which the same moves play the same.
Level LevelAt(const Level& start, const Model& m) {
    Level l = start;
    l.worm = m.Worm();
    l.stones.clear();
    for (const Stone& s : m.Stones()) l.stones.push_back(s.cell);
    l.apples = m.Apples();
    return l;
}

int Support(const Model& m) {
    return std::min<int>(2, static_cast<int>(m.SupportList().size()));
}

bool Winnable(const Level& start, const Model& m) {
    return Solve(LevelAt(start, m), {.startSupport = Support(m)}).verdict == Verdict::Solvable;
}

// Boards with traps, pits, apples and a stone; each has a solution of a few moves.
const Picture kBoards[][1] = {
    {{"....#...E",  //
      ".....##.#", "#.o....o@", "baH@..##.", "#########"}},
    {{".@..#....E",  //
      "#..@.....#", "#.@@......", "aH........", "##........", "##^^^^^^^#", "##########"}},
    {{"#........#",  //
      "#.@.....E#", "#..@..#..#", "#aH......#", "##########"}},
};

TEST(Measures, ForcedAndTrapStepsAreThoseOfSolvingEverySuccessor) {
    int forcedSeen = 0, trapsSeen = 0;
    for (const auto& board : kBoards) {
        const Level level = BoardOf(board[0]);
        const Measures m = Measure(level);
        ASSERT_EQ(m.verdict, Verdict::Solvable) << board[0][0];
        ASSERT_TRUE(m.complete);
        int forced = 0, traps = 0;
        Model at(level);
        for (Move move : m.solution) {
            int keeping = 0;
            bool trap = false;
            for (Move other : kAllMoves) {
                Model next = at;
                if (!next.Play(other)) continue;
                if (next.GetOutcome() == Outcome::Won) {
                    ++keeping;
                } else if (next.GetOutcome() == Outcome::Playing) {
                    if (Winnable(level, next))
                        ++keeping;
                    else
                        trap = true;
                }
            }
            forced += keeping == 1;
            traps += trap;
            ASSERT_TRUE(at.Play(move));
        }
        EXPECT_EQ(at.GetOutcome(), Outcome::Won);
        EXPECT_EQ(m.forcedSteps, forced) << board[0][0];
        EXPECT_EQ(m.trapSteps, traps) << board[0][0];
        EXPECT_DOUBLE_EQ(m.forcedShare, static_cast<double>(forced) / m.moves);
        EXPECT_EQ(m.moves, static_cast<int>(Solve(level).moves.size()));
        forcedSeen += forced;
        trapsSeen += traps;
    }
    // The boards must show both, or the comparison proves little.
    EXPECT_GT(forcedSeen, 0);
    EXPECT_GT(trapsSeen, 0);
}

// The same player over model copies: positions told apart by everything that moves.
std::uint64_t SlowBestFirst(const Level& level) {
    auto score = [&](const Model& m) {
        const Cell h = m.Worm()[0];
        return 3 * static_cast<int>(m.Apples().size()) + std::abs(h.x - level.exit->x) +
               std::abs(h.y - level.exit->y);
    };
    auto key = [&](const Model& m) {
        std::vector<int> k;
        for (Cell c : m.Worm()) k.insert(k.end(), {c.x, c.y});
        k.push_back(-1);
        for (const Stone& s : m.Stones()) k.insert(k.end(), {s.id, s.cell.x, s.cell.y});
        k.push_back(-1);
        for (Cell c : m.Apples()) k.insert(k.end(), {c.x, c.y});
        return k;
    };
    std::vector<Model> models{Model(level)};
    using Entry = std::tuple<int, int, int>;  // score, order, model index (-1: won)
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    std::set<std::vector<int>> seen{key(models[0])};
    int order = 0;
    queue.emplace(score(models[0]), order++, 0);
    std::uint64_t taken = 0;
    while (!queue.empty()) {
        const auto [s, o, i] = queue.top();
        queue.pop();
        ++taken;
        if (i < 0) return taken;
        const Model from = models[static_cast<std::size_t>(i)];
        for (Move move : kAllMoves) {
            Model next = from;
            if (!next.Play(move)) continue;
            if (next.GetOutcome() == Outcome::Won) {
                queue.emplace(3 * static_cast<int>(next.Apples().size()), order++, -1);
            } else if (next.GetOutcome() == Outcome::Playing && seen.insert(key(next)).second) {
                models.push_back(next);
                queue.emplace(score(next), order++, static_cast<int>(models.size()) - 1);
            }
        }
    }
    return 0;
}

TEST(Measures, BestFirstTakesWhatAGreedyPlayerOverTheModelTakes) {
    // Along a corridor it takes each state once and then the win.
    EXPECT_EQ(BestFirst(BoardOf({"baH...E", "#######"})), 5u);
    for (const auto& board : kBoards) {
        const Level level = BoardOf(board[0]);
        EXPECT_EQ(BestFirst(level), SlowBestFirst(level)) << board[0][0];
        EXPECT_GT(BestFirst(level), Solve(level).moves.size() + 1)
            << "the greedy player errs on these boards";
    }
    // No way to the exit: the queue runs dry.
    EXPECT_EQ(BestFirst(BoardOf({"...#.", "...#.", "aH.#E", "#####"})), 0u);
}

TEST(Measures, LongestRunCountsOneMoveInARow) {
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"R", 1}, {"RRUL", 2}, {"LUUULLLLDR", 4}, {"RRRR", 4}};
    for (const auto& [letters, run] : cases)
        EXPECT_EQ(LongestRun(*MovesFromLetters(letters)), run) << letters;
}

TEST(Measures, RemovingEachThingSaysWhatItDoes) {
    // The apple lets the worm reach the ledge; the thorn by the ledge's foot costs a detour; the
    // thorn under the wall is never reached.
    const Level level = BoardOf({"......E",  //
                                 "....###", "aH@.^..", "#######", "^......"});
    const SearchResult shortest = Solve(level);
    ASSERT_EQ(shortest.verdict, Verdict::Solvable);
    const int moves = static_cast<int>(shortest.moves.size());
    using At = std::pair<int, int>;
    std::map<At, Effect> effects;
    for (const Removal& r : Removals(level, moves)) {
        effects[{r.cell.x, r.cell.y}] = r.effect;
        const SearchResult without = Solve(Without(level, r.kind, r.cell));
        EXPECT_EQ(r.effect, EffectOf(without, moves));
        EXPECT_EQ(r.moves, static_cast<int>(without.moves.size()));
    }
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[At(2, 2)], Effect::Unsolvable);
    EXPECT_EQ(effects[At(0, 0)], Effect::Nothing);
    EXPECT_NE(effects[At(4, 2)], Effect::Unsolvable);
}

void ExpectSameMeasures(const Measures& a, const Measures& b, const std::string& board) {
    EXPECT_EQ(VerdictName(a.verdict), VerdictName(b.verdict)) << board;
    EXPECT_EQ(MovesToLetters(a.solution), MovesToLetters(b.solution)) << board;
    EXPECT_EQ(a.reachable, b.reachable) << board;
    EXPECT_EQ(a.complete, b.complete) << board;
    EXPECT_EQ(a.forcedSteps, b.forcedSteps) << board;
    EXPECT_EQ(a.trapSteps, b.trapSteps) << board;
    EXPECT_EQ(a.bestFirst, b.bestFirst) << board;
    EXPECT_EQ(a.deadStates, b.deadStates) << board;
    EXPECT_EQ(a.kinds, b.kinds) << board;
}

// In slices, a run as short as can be does one piece of the work: the figures are those of the
// whole run, and a board of some thousands of states takes many pieces, in every part of the work.
TEST(Measures, InSlicesTheFiguresAndRemovalsAreThoseOfOneGo) {
    for (const auto& board : kBoards) {
        const Level level = BoardOf(board[0]);
        const Measures whole = Measure(level);
        const SearchResult shortest = Solve(level);
        for (const SearchResult* known : {static_cast<const SearchResult*>(nullptr), &shortest}) {
            MeasureSlices sliced(level, {}, known);
            int runs = 1;
            while (!sliced.Run(1e-9)) ++runs;
            EXPECT_TRUE(sliced.Done());
            ExpectSameMeasures(sliced.Result(), whole, board[0][0]);
            // A pause at least every 512 states explored.
            EXPECT_GT(runs, static_cast<int>(whole.reachable / 512)) << board[0][0] << ": too few pauses";
        }
        RemovalSlices removing(level, whole.moves);
        int runs = 1;
        while (!removing.Run(1e-9)) ++runs;
        const std::vector<Removal> removals = Removals(level, whole.moves);
        ASSERT_EQ(removing.Result().size(), removals.size());
        for (std::size_t i = 0; i < removals.size(); ++i) {
            EXPECT_EQ(removing.Result()[i].cell, removals[i].cell);
            EXPECT_EQ(removing.Result()[i].effect, removals[i].effect);
            EXPECT_EQ(removing.Result()[i].moves, removals[i].moves);
        }
    }
}

// An exploration's memory is kept for the next one on its thread, not freed when it ends or is
// dropped half-way (freeing tens of megabytes at once takes a millisecond, longer than a slice of
// the page may run over): what is kept holds at least the graph's moves, and measuring again, or
// dropping a measure half-way, takes little more (the small vectors' sizes shift a little).
TEST(Measures, TheMemoryOfAnExplorationIsKeptForTheNext) {
    std::thread([] {  // a thread of its own, whose pool starts empty
        const Level level = BoardOf(kBoards[1][0]);
        EXPECT_EQ(KeptMeasureBytes(), 0u);
        const Measures first = Measure(level);
        ASSERT_TRUE(first.complete);
        const std::size_t kept = KeptMeasureBytes();
        EXPECT_GE(kept, first.reachable * 16) << "four 4-byte moves a state at least";
        Measure(level);
        EXPECT_LE(KeptMeasureBytes(), kept + kept / 100);
        {
            MeasureSlices dropped(level);
            for (int i = 0; i < 40; ++i) dropped.Run(1e-9);
            EXPECT_FALSE(dropped.Done());
        }
        EXPECT_GE(KeptMeasureBytes(), kept);
        EXPECT_LE(KeptMeasureBytes(), kept + kept / 50);
    })
        .join();
}

// The removals' searches share a total: each is given at most what is left of it, and the things
// past it are left out, the ones before answered as without a total.
TEST(Measures, RemovalsStopAtTheirTotalWithTheFirstThingsAnswered) {
    const Level level = BoardOf(kBoards[1][0]);
    const int moves = static_cast<int>(Solve(level).moves.size());
    const std::vector<Removal> all = Removals(level, moves);
    ASSERT_GE(all.size(), 4u);
    std::uint64_t firstTwo = 0;
    for (std::size_t i = 0; i < 2; ++i) firstTwo += Solve(Without(level, all[i].kind, all[i].cell)).states;
    // Room for the first two and not the third, which needs more than the one state left.
    RemovalSlices removing(level, moves, {}, {.states = firstTwo + 1});
    removing.Run();
    EXPECT_TRUE(removing.Stopped());
    EXPECT_EQ(removing.Things(), static_cast<int>(all.size()));
    ASSERT_EQ(removing.Result().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(removing.Result()[i].cell, all[i].cell);
        EXPECT_EQ(removing.Result()[i].effect, all[i].effect);
    }
    RemovalSlices roomy(level, moves, {}, {.states = 100 * firstTwo});
    roomy.Run();
    EXPECT_FALSE(roomy.Stopped());
    EXPECT_EQ(roomy.Result().size(), all.size());
}

TEST(Measures, AClaimHoldsOnlyWhenTheSolverShowsIt) {
    // A stone to climb on: without it or without pushing, no way up.
    const Level stair = BoardOf({"......E",  //
                                 ".....##", "aH.o...", "#######"});
    const int moves = static_cast<int>(Solve(stair).moves.size());
    EXPECT_TRUE(CheckClaim(stair, {ClaimKind::StonesHelp}, moves).holds);
    EXPECT_TRUE(CheckClaim(stair, {ClaimKind::Needs, Idea::Push}, moves).holds);
    EXPECT_FALSE(CheckClaim(stair, {ClaimKind::Needs, Idea::Eat}, moves).holds) << "there is nothing to eat";
    // A single apple never leaves others behind, so no eating order is one.
    const Level one = BoardOf({"aH@..E", "######"});
    EXPECT_FALSE(CheckClaim(one, {ClaimKind::OrderMatters}, 3).holds);
    for (const char* name : {"push", "order", "stones-help"})
        EXPECT_EQ(ClaimName(*ClaimFromName(name)).find(name) != std::string::npos, true);
    EXPECT_FALSE(ClaimFromName("ordre").has_value());
}

TEST(Measures, ARuleDecidesWhenItChangesTheLengthByAThirdOrMore) {
    SearchResult solvable;
    solvable.verdict = Verdict::Solvable;
    solvable.moves.assign(13, Move::Left);
    SearchResult unsolvable;
    unsolvable.verdict = Verdict::Unsolvable;
    // An ability: 10 moves with it, 13 without is 30 % longer.
    EXPECT_TRUE(Decides(solvable, 10, Idea::Push));
    EXPECT_FALSE(Decides(solvable, 11, Idea::Push));
    EXPECT_TRUE(Decides(unsolvable, 10, Idea::StoneFall));
    // A danger: 17 moves with it, 13 without.
    EXPECT_TRUE(Decides(solvable, 17, Idea::ExitRule));
    EXPECT_FALSE(Decides(solvable, 16, Idea::ExitRule));
    EXPECT_FALSE(Decides(SearchResult{}, 10, Idea::Push)) << "unknown decides nothing";
}

}  // namespace
}  // namespace solver
