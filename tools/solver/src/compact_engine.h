// Internal to the solver: the board rules over packed states, for the breadth-first search.
//
// A state is a fixed-length key of 64-bit words per level:
//   head cell (16 bits) | support flag (8 bits) | neck-to-tail steps (2 bits each) |
//   each stone's place in creation order (a number of the bits its tier needs, or 16 bits; 0 once it
//   fell out) | apples still there (1 bit each)
// On a grid of at most 2^14 cells the head takes 14 bits and the support flag the other 2 of its
// 16. Only the first KeyBytes() bytes carry anything; the rest of the last word is 0. With the
// layouts interned (InternLayouts) the stones' numbers live in a table of layouts instead, and the
// key ends with the apples and the layout's index.
//
// A stone's place is its number among the cells a stone can stand in around the level (less walls
// and gears), in grid order: the box of the level and one cell around it (StoneKeys::Near: a byte
// for a 12 x 16 level), or as far around it as the worm is long (Far), where that takes at most 8
// bits (Near) or 12 (Far), else the grid index as for Cells. A stone carried beyond them
// (on a worm hanging off an open edge) cannot be written so; the move that puts it there says
// NeedsWideKeys, and a search starts again with the next tier, up to StoneKeys::Cells, which writes
// every stone's grid index in 16 bits. The stones' creation order is part of the rules (the stones
// of a pass fall in that order, so which of two stacked stones came first decides whether they fall
// together), so a stone's identity stays in the key: a set of occupied cells would not do.
// Cells are indices into a padded grid around the level, column by column, so that the cells below
// a cell are the bytes just before it; only the moving things live in the key, the walls, thorns,
// gears and exit live in the grid. The worm's length follows from the apples eaten.
//
// The support flag is the number of entries of the previous support list, capped at 2. It only
// matters to the exit test of the next gravity step, which needs the next move to put the head on
// the exit; so the key keeps it only while the head is next to the exit, and 0 otherwise. States
// that differ only there play the same from then on.
//
// While a state is expanded the grid's stone, apple and worm bits mark exactly its cells. A move changes the
// grid only through an undo log, so the next move starts from the parent's grid again.
//
// The stone passes test only the stones that may fall: those without support in the parent state
// and those whose cell below has been vacated since (by the tail, the worm's drop or a falling
// stone), plus a pushed stone. A stone resting on something keeps resting until that cell empties,
// so skipping the others changes nothing, and the creation order within each pass is kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state_store.h"
#include "wriggle_solver/model.h"

namespace solver::internal {

// Rules a search may switch off, to show that a level needs them (SearchOptions::forbid).
struct EngineRules {
    bool push = true;        // false: a move into a stone is refused
    bool stonesFall = true;  // false: stones stay where they are pushed
    bool exitRule = true;    // false: the exit takes the head from every side, the straight climb too
};

enum class StepKind : std::uint8_t {
    Refused,
    Next,  // the move was played and the level goes on; the successor key is written
    Won,
    Died,
    FellOut,
    Outside,  // something left the padded grid; the successor is not modelled
    // A stone stands where a numbered key cannot say (see above); the successor is not written.
    NeedsWideKeys,
};

// How a key holds the stones' places.
enum class StoneKeys : std::uint8_t {
    Near,   // numbers of the cells of the level's box and one cell around it
    Far,    // numbers of the cells as far around the box as the worm is long, and one more
    Cells,  // the grid index, 16 bits each: any place in the grid
};

// A key unpacked into level cells, for tests and path checks.
struct Snapshot {
    std::vector<Cell> worm;
    std::vector<std::optional<Cell>> stones;  // by creation index; empty once fallen out
    std::vector<bool> apples;                 // by listed index; true while still there
    int support = 0;
};

class CompactEngine {
  public:
    static constexpr int kMaxWorm = 256;
    static constexpr int kMaxStones = 255;
    static constexpr int kMaxApples = 256;

    // Whether every kind of cell the level holds has a bit in the packed grid.
    static bool KnowsEveryKind(const Level& level);

    // Returns nullopt with a reason when the level is too large for packed states, or holds a kind
    // the packed grid does not know.
    static std::optional<CompactEngine> Build(const Level& level, std::string* why, EngineRules rules = {},
                                              StoneKeys stoneKeys = StoneKeys::Near);

    // Keeps the stones' places in a table of layouts, each stored once, and in the key their
    // layout's index in idBytes bytes instead: most moves move no stone, so many states share a
    // layout. Worth it when the stones take more bytes than the index. Call before any key is made,
    // then UseLayouts with an empty table of LayoutWords() words and LayoutBytes() bytes a record,
    // which then holds this engine's layouts only.
    bool WorthInterning(int idBytes) const;
    void InternLayouts(int idBytes);
    void UseLayouts(StateStore* table) { layouts_ = table; }
    int LayoutWords() const { return (layoutBytes_ + 7) / 8; }
    int LayoutBytes() const { return layoutBytes_; }

    int KeyWords() const { return keyWords_; }
    int KeyBytes() const { return keyBytes_; }
    void StartKey(int startSupport, std::uint64_t* key) const;

    // Plays the four moves from one state, in the order of kAllMoves. keys receives 4 * KeyWords()
    // words; successor i is valid when kinds[i] is Next.
    void Expand(const std::uint64_t* key, StepKind kinds[4], std::uint64_t* keys);

    // One move from one state.
    StepKind Step(const std::uint64_t* key, Move move, std::uint64_t* out);

    Snapshot Unpack(const std::uint64_t* key) const;

  private:
    static constexpr int kStoneWords = (kMaxStones + 63) / 64;
    using StoneSet = std::array<std::uint64_t, kStoneWords>;  // bits by creation index

    struct Work {
        int len = 0;
        int support = 0;
        std::array<std::uint16_t, kMaxWorm> worm;
        std::array<std::uint16_t, kMaxStones + 1> stones;  // copied four at a time: room for the last four
        std::array<std::uint64_t, kMaxApples / 64> apples;
        std::array<std::uint64_t, (2 * (kMaxWorm - 1) + 63) / 64> dirs;  // neck to tail, as in the key
        std::uint32_t layout = 0;    // its layout's index, when layouts are interned
        bool layoutChanged = false;  // a stone moved
    };
    // A layout: the stones' numbers, up to 12 bits each.
    static constexpr int kLayoutWords = (12 * kMaxStones + 63) / 64;
    using Layout = std::array<std::uint64_t, kLayoutWords>;

    CompactEngine() = default;

    std::uint16_t CellIndex(Cell c) const;
    Cell CellOf(std::uint16_t index) const;
    bool Live(std::uint16_t index) const { return live_[index] != 0; }
    bool Holds(std::uint16_t cell, std::uint8_t mask) const { return grid_[cell] & mask; }
    // The apples of one word of Work::apples that have been eaten.
    std::uint64_t Eaten(const Work& w, int word) const {
        return allApples_[static_cast<std::size_t>(word)] & ~w.apples[static_cast<std::size_t>(word)];
    }
    // Free cells below cell before the first with a bit of mask; kSupportDepth when none is near.
    int FreeBelow(std::uint16_t cell, std::uint8_t mask) const;

    // same: a state decoded before, whose layout is taken as it is when it is the key's too.
    void Decode(const std::uint64_t* key, Work& w, const Work* same = nullptr) const;
    // False when a stone stands on a cell that a numbered key has no number for.
    bool Encode(const Work& w, std::uint64_t* key) const;
    // The numbers from out on, with room bytes there that may be written (past the numbers: 0).
    bool PutNumbers(const Work& w, std::uint8_t* out, int room) const;
    // The numbers from in on, with room bytes there that may be read.
    void GetNumbers(const std::uint8_t* in, int room, Work& w) const;
    void Copy(Work& dst, const Work& src) const;
    void Remark(const Work& from, const Work& to);  // the grid marked for from is marked for to
    void BeginParent(const std::uint64_t* key);     // decode and mark, with the stones that may fall
    const Work& Parent() const { return parents_[static_cast<std::size_t>(current_)]; }

    void Set(std::uint16_t cell, std::uint8_t bits) {
        undo_[static_cast<std::size_t>(undoCount_++)] =
            cell | (static_cast<std::uint32_t>(grid_[cell]) << 16);
        grid_[cell] = bits;
    }
    void Undo();
    void Vacated(const Work& w, std::uint16_t cell, int current);  // a stone above may now fall

    bool Refuses(Move move) const;  // from the parent state, before anything changed
    StepKind Simulate(Work& w, Move move);
    void ShiftSteps(Work& w, std::uint64_t code, bool grows) const;
    bool ExitRuleHolds(const Work& w, Move move) const;
    bool OnHazard(const Work& w) const;
    bool StonesPass(Work& w);  // false when a stone left the grid

    int gridW_ = 0;
    int gridH_ = 0;
    Cell origin_;  // level cell of grid index 0
    std::vector<std::uint8_t> grid_;
    std::vector<std::uint8_t> live_;  // moving things may stand here; scans from here stay in the grid
    std::vector<std::int16_t> appleIndex_;
    std::vector<std::uint16_t> appleCells_;                   // by listed index
    std::array<std::uint64_t, kMaxApples / 64> allApples_{};  // one bit per listed apple
    std::uint16_t exit_ = 0;                                  // 0: no exit (index 0 is never live)
    bool hazards_ = false;

    int initialLen_ = 0;
    int stoneCount_ = 0;
    int appleCount_ = 0;
    int appleWords_ = 0;  // words of Work::apples in use
    int stoneWords_ = 0;  // words of a StoneSet in use
    int dirBytes_ = 0;
    int dirWords_ = 0;   // words of Work::dirs in use; the ones after stay 0 and are not copied
    int dirOffset_ = 3;  // where the steps begin: after the head and the flag
    int stoneOffset_ = 0;
    int stoneBits_ = 16;                       // per stone: a number, or 16 for the grid index
    std::vector<std::uint16_t> stoneNumber_;   // by grid index; 0: no number (numbered keys only)
    std::vector<std::uint16_t> numberedCell_;  // by number; 0 for a stone that fell out
    int appleOffset_ = 0;
    StateStore* layouts_ = nullptr;  // when the stones' layouts are interned
    int idOffset_ = 0;
    int idBytes_ = 0;
    int layoutBytes_ = 0;
    int keyWords_ = 0;
    int keyBytes_ = 0;
    int delta_[4] = {};  // per Move: grid index step
    Level level_;
    EngineRules rules_;

    // The state being expanded, whose stones, apples and worm the grid marks between moves, and the
    // one before it.
    std::array<Work, 2> parents_;
    int current_ = 0;
    Work scratch_;
    StoneSet parentUnsettled_{};            // the marked stones that stand on nothing
    std::vector<std::uint8_t> stoneIndex_;  // where the grid marks a stone between moves: its index
    bool parentOnHazard_ = false;           // only a start state can be; every successor was tested
    StoneSet mayFall_{};                    // stones to test in the current pass
    StoneSet mayFallNext_{};                // stones to test in the next pass
    // Each step writes at most: push 2, shift 2, drop 2 per segment, two passes of 2 per stone.
    std::array<std::uint32_t, 8 + 2 * kMaxWorm + 4 * kMaxStones> undo_{};
    int undoCount_ = 0;
};

}  // namespace solver::internal
