// The level solver: a breadth-first search for a shortest winning move sequence.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wriggle_solver/model.h"

namespace solver {

// A rule of the game that a search can take away, to prove that a level needs it: with the idea
// forbidden a level that is about it should be unsolvable, or, for a danger, need fewer moves.
enum class Idea : std::uint8_t {
    Push,       // "push": a move into a stone is refused
    Eat,        // "eat": apples cannot be eaten; they stand like walls
    StoneFall,  // "stone-fall": stones never fall; a pushed stone stays where it is pushed
    GearHold,   // "gear-hold": gears hold no stone and stop no push (they are thorns)
    ExitRule,   // "exit-rule": the worm may climb straight up into the exit
    Thorns,     // "thorns": the thorns are gone
};
inline constexpr Idea kAllIdeas[] = {Idea::Push,     Idea::Eat,      Idea::StoneFall,
                                     Idea::GearHold, Idea::ExitRule, Idea::Thorns};
const char* IdeaName(Idea idea);
std::optional<Idea> IdeaFromName(std::string_view name);

// The board with the ideas that are a matter of the board (eat, gear-hold, thorns) taken away.
Level WithoutIdeas(Level level, const std::vector<Idea>& forbid);

struct SearchOptions {
    // Distinct states the search may store, the start included; reaching it makes the answer unknown.
    std::uint64_t maxStates = 2'000'000;
    // Entries of the support list before the first move: 0, 1 or 2 (two or more).
    int startSupport = 0;
    // Seconds of searching after which the answer is unknown; 0: no limit.
    double maxSeconds = 0;
    // In slices: once this many states are stored, the next slice begins by making room in the
    // set for maxStates, so that it never grows again in one step that takes many slices' time
    // (the set grows by doubling, placing every state again). 0: it grows as it fills.
    std::uint64_t roomFrom = 0;
    // Set from another thread to stop the search early; the answer is then unknown.
    const std::atomic<bool>* cancel = nullptr;
    // Rules taken away for this search; the solution found is then one of the changed game.
    std::vector<Idea> forbid = {};
    // Search the board engine's own boards (rules/board.h) rather than the packed states: slower by
    // far, the same answers. A level holding a kind of cell the packed engine does not know is
    // searched so anyway; there, only the ideas of the board (eat, gear-hold, thorns) may be forbidden.
    bool referenceEngine = false;
    // Keep each distinct layout of the stones once, in a table, and in a state its index (where the
    // stones take more bytes than the index): the same answers in less memory. false: every state
    // holds its stones' places, as a check of the table.
    bool internLayouts = true;
};

enum class Verdict : std::uint8_t { Solvable, Unsolvable, Unknown };

const char* VerdictName(Verdict verdict);  // "solvable", "unsolvable", "unknown"

struct SearchResult {
    Verdict verdict = Verdict::Unknown;
    std::vector<Move> moves;     // a shortest solution when solvable
    std::uint64_t states = 0;    // distinct states stored
    std::uint64_t expanded = 0;  // states whose four moves were tried
    // Among those: states where every move is refused or loses, and moves that die or fall out.
    std::uint64_t deadEnds = 0;
    std::uint64_t losingMoves = 0;
    bool stateLimitReached = false;
    bool timeLimitReached = false;
    bool cancelled = false;
    // Some move led the worm or a stone past the padding around the level, where the search does not
    // follow; "unsolvable" is then never claimed, and a solution is the shortest that stays inside.
    bool leftGrid = false;
    std::string note;  // why the level could not be searched at all
    double seconds = 0;
};

SearchResult Solve(const Level& level, const SearchOptions& options = {});

// A search run in slices, for a thread that must do other work between them: the answer is the one
// Solve gives. options.cancel, if set, must outlive the search.
class Search {
  public:
    explicit Search(const Level& level, const SearchOptions& options = {});
    ~Search();
    Search(Search&&) noexcept;
    Search& operator=(Search&&) noexcept;

    // Searches on for about this many seconds (0: until the answer); true once the answer is there.
    // The clock is read every 1024 states, so a slice may run over by their time.
    bool Run(double seconds = 0);
    bool Done() const;
    // The answer once Done; seconds counts only the time spent in Run.
    const SearchResult& Result() const;

    // Work a slice does besides expanding states, in steps between looks at the clock, so that it
    // spreads over slices: rebuilding a win's path passes up to kWalkStep stored states a step; the
    // set's buffer for maxStates (options.roomFrom) and the buffer of a set that grows are taken and
    // zeroed up to kRoomStep bytes a slice in all, fresh memory costing a page fault a page; a set
    // that grows places up to kWalkStep states again a slice. MostInOneSlice is the most of each
    // that one slice did (a slice ended at its first look at the clock does one step).
    static constexpr std::size_t kWalkStep = 16384;
    static constexpr std::size_t kRoomStep = std::size_t{2} << 20;
    struct SliceWork {
        std::size_t walked = 0;    // stored states passed rebuilding the path
        std::size_t zeroed = 0;    // bytes of the sets' buffers taken and zeroed
        std::size_t rehashed = 0;  // states (and layouts) placed again in a set that grew
    };
    SliceWork MostInOneSlice() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace solver
