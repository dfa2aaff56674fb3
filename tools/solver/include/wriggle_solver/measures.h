// How deep a level is: figures of its whole state space, of a greedy player, and of each object.
//
// The level set's report (wriggle-levelgen report) and the generator's score are made of these, and
// any other tool that judges boards (a daily puzzle, the editor) can call them the same way. All of
// them play the real rules through the solver's packed engine, with an empty carried support list
// unless the options say otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wriggle_solver/model.h"
#include "wriggle_solver/search.h"

namespace solver {

struct MeasureOptions {
    // Distinct states the full exploration may store; past it the figures are unknown (complete is
    // false) and only the shortest solution and the best-first count are given.
    std::uint64_t maxStates = 3'000'000;
    // Seconds after which an exploration gives up; 0: no limit.
    double maxSeconds = 0;
    std::vector<Idea> forbid = {};
};

// Kinds of insight a level can turn on, each found by machine (Measure sets them):
enum InsightKind : std::uint8_t {
    kLedgeApple = 1,     // "ledge-apple": the solution rests the worm on an apple it eats later
    kLongLiability = 2,  // "too-long": an apple that no win eats, though the worm can reach it
    kFallToShape = 4,    // "fall-to-shape": the solution drops the worm and it lands bent, straight before
    kMutualHold = 8,     // "mutual-hold": a stone rests on the worm while the worm rests on that stone
    kOneTrap = 16,       // "one-trap": a board of at most 64 cells, a third of them things or walls,
                         // whose solution has exactly one step with a deep trap: a move into a
                         // losing state from which 20 states or more can still be played
};
inline constexpr std::uint8_t kAllInsightKinds[] = {kLedgeApple, kLongLiability, kFallToShape, kMutualHold,
                                                    kOneTrap};
const char* InsightKindName(std::uint8_t kind);

// The figures of one board. A step is the position before one move of the shortest solution.
struct Measures {
    Verdict verdict = Verdict::Unknown;
    std::vector<Move> solution;  // the solver's shortest solution (the level's hints)
    int moves = 0;
    // Every state reachable from the start, won ones not counted; complete when all were stored.
    std::uint64_t reachable = 0;
    bool complete = false;
    // Steps with exactly one move that keeps the level solvable, and their share of the moves.
    int forcedSteps = 0;
    double forcedShare = 0;
    // Steps where a move that neither kills the worm nor drops it out leads to an unsolvable state.
    int trapSteps = 0;
    double TrapsPerTenMoves() const { return moves ? 10.0 * trapSteps / moves : 0; }
    // States a best-first player takes from its queue until it takes a winning one (BestFirst).
    std::uint64_t bestFirst = 0;
    double BestFirstRatio() const { return moves ? static_cast<double>(bestFirst) / moves : 0; }
    int longestRun = 0;  // the most moves in a row of one direction in the solution
    // Reachable states from which the level can no longer be won, the worm alive.
    std::uint64_t deadStates = 0;
    std::uint8_t kinds = 0;  // InsightKind bits
};

// Explores every reachable state (up to the options' limit), marks the ones from which the level can
// still be won, and measures the shortest solution's steps against them.
Measures Measure(const Level& level, const MeasureOptions& options = {});

// Measure in slices, for a thread that must do other work between them (the editor's, where the page
// has one thread): the same figures, the work cut into pieces of a fraction of a millisecond.
// options.maxSeconds counts only the time spent in Run. shortest, when given, is the board's answer
// from Solve under the same rules (the editor's proof), so that it is not searched again.
class MeasureSlices {
  public:
    explicit MeasureSlices(const Level& level, const MeasureOptions& options = {},
                           const SearchResult* shortest = nullptr);
    ~MeasureSlices();
    MeasureSlices(MeasureSlices&&) noexcept;
    MeasureSlices& operator=(MeasureSlices&&) noexcept;

    // Works on for at most about this many seconds (0: until the figures are there), stopping
    // before a piece as long as the longest of the last few slices' would go past them (a search
    // inside the work keeps to the slice's end by itself); true once they are there.
    bool Run(double seconds = 0);
    bool Done() const;
    const Measures& Result() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The memory the measures of this thread keep for the next ones, in bytes: an exploration's large
// vectors are not freed when it ends or stops (that would take a slice of its own) but kept, up to
// a bound, and taken again by the next.
std::size_t KeptMeasureBytes();

// The best-first player: its queue is ordered by score, 3 per apple left plus the head's Manhattan
// distance to the exit, lowest first, ties first in first out; a state is queued once, the first time
// it is met; a move that wins queues a won state with its score. Returns the states taken from the
// queue, the winning one included; 0 when the queue runs dry or maxStates states were queued.
std::uint64_t BestFirst(const Level& level, std::uint64_t maxStates = 3'000'000,
                        const std::vector<Idea>& forbid = {});

// The longest run of one move in a row.
int LongestRun(const std::vector<Move>& moves);

// What taking one thing off the board does to the shortest solution.
enum class Effect : std::uint8_t { Unsolvable, Longer, Shorter, Nothing, Unknown };
const char* EffectName(Effect effect);  // "unsolvable", "longer", "shorter", "nothing", "unknown"
// The solver's verdict with the thing taken away, against the shortest solution's moves.
Effect EffectOf(const SearchResult& without, int moves);

// One stone, apple, thorn or gear of the board ('o', '@', '^', '*') and what removing it does.
struct Removal {
    char kind = 0;
    Cell cell{};
    Effect effect = Effect::Unknown;
    int moves = 0;  // the shortest solution without it, when solvable
};
std::vector<Removal> Removals(const Level& level, int moves, std::uint64_t maxStates = 3'000'000);
// What the searches of all the things together may take; 0: no bound.
struct RemovalBudget {
    std::uint64_t states = 0;
    double seconds = 0;
};
// Removals in slices, one search per thing with the options' bounds (its cancel flag included),
// all of them within total: a search is given no more than what the total has left, and once it
// runs out (or a search stops at what was left rather than at its own bound) the things not yet
// answered are left out of Result and Stopped says so.
class RemovalSlices {
  public:
    RemovalSlices(const Level& level, int moves, const SearchOptions& options = {}, RemovalBudget total = {});
    ~RemovalSlices();
    RemovalSlices(RemovalSlices&&) noexcept;
    RemovalSlices& operator=(RemovalSlices&&) noexcept;

    bool Run(double seconds = 0);  // as MeasureSlices::Run
    bool Done() const;
    const std::vector<Removal>& Result() const;
    int Things() const;    // the stones, apples, thorns and gears, answered or not
    bool Stopped() const;  // the total ran out before every thing was answered

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The level without the thing at cell (of kind 'o', '@', '^' or '*').
Level Without(Level level, char kind, Cell cell);

// A rule or a part of the board decides a level when the level is unsolvable without it or its
// length changes by at least 30 %: an ability (push, eat, stone-fall, gear-hold) makes the level
// possible or at least 30 % shorter, a danger (thorns, the exit rule) at least 30 % longer.
inline constexpr double kDecidingShare = 0.30;
bool Decides(const SearchResult& without, int moves, Idea idea);

// A claim an insight line makes, which the report checks by machine.
enum class ClaimKind : std::uint8_t {
    Needs,         // "needs IDEA": the idea decides the level
    OrderMatters,  // "order": eating some apple, the worm alive and apples left, loses the level
    StonesHelp,    // "stones-help": unsolvable or longer with every stone taken away
    Kind,          // an insight kind's name: Measure finds that kind in the level
};
struct Claim {
    ClaimKind kind = ClaimKind::Needs;
    Idea idea = Idea::Push;    // for Needs
    std::uint8_t insight = 0;  // for Kind: one InsightKind bit
};
std::string ClaimName(const Claim& claim);  // "needs push", "order", "stones-help"
// An idea's name, "order", "stones-help" or an insight kind's name.
std::optional<Claim> ClaimFromName(const std::string& word);

struct ClaimCheck {
    bool holds = false;
    std::string evidence;  // what the solver found, for the report
};
ClaimCheck CheckClaim(const Level& level, const Claim& claim, int moves, std::uint64_t maxStates = 3'000'000);

// For "order": an eating move from a winnable state that leaves the worm alive with apples still on
// the board, in a state from which the level is lost. Needs a complete exploration.
bool SomeEatingOrderDeadEnds(const Level& level, std::uint64_t maxStates = 3'000'000);

}  // namespace solver
