// The board engine: the board as integer state and one function per phase of a move, each taking
// a board and giving the next one with the events the scene plays for it, in their order. The
// game's board components call these at their own times (the move at the press, the gravity step
// when the glide ends, the landing when the drop ends, each crawl step into the exit), and the
// solver's model plays a move as the same phases back to back; the packed engine is checked
// against them.
//
// The road of one move:
//   MoveStep     refused, or: the stone pushed (before the body shifts), the body shift, the apple
//                eaten and the new tail, the head's cell (the hint guide reads it before any fall)
//   GravityStep  the exit test (a win ends the step), the hazard test, a stones pass, the support
//                scan, then the worm stands (a stones pass) or drops or falls out (a stones pass,
//                and a landing is due)
//   LandingStep  the hazard test where the worm came down: a second death in one move is allowed
//   CrawlStep    after a win, one cell of the crawl into the exit: no push, no eating
//
// Sections: the board | events | the phases
#pragma once

#include <optional>
#include <vector>

#include "rules/level_text.h"
#include "rules/rules.h"

namespace rules {

// ============================================================================ the board

struct BoardStone {
    int id = 0;  // creation order: the order of the level's stones, kept while others fall out
    Cell cell;
    friend bool operator==(const BoardStone&, const BoardStone&) = default;
};

struct Board {
    // What never moves.
    std::vector<Cell> walls;
    std::vector<Cell> thorns;
    std::vector<Cell> gears;
    std::vector<KindCell> others;  // the fixed kinds without a list of their own (Level::others)
    std::optional<Cell> exit;
    // What the moves change.
    std::vector<Cell> worm;          // head first; at least two segments
    std::vector<BoardStone> stones;  // creation order; a stone that falls out is gone
    std::vector<Cell> apples;        // listed order; an eaten one is gone
    // The support list of the latest gravity step (free cells below each segment that has a
    // support, head to tail). It is carried from whatever was played before, also from another
    // level: the exit rule reads it. Empty before any gravity step.
    std::vector<int> support;
    // The latest move's step; before any move, the step from the neck to the head.
    Step heading;

    // The board a level builds, with the support list carried in.
    static Board FromLevel(const Level& level, std::vector<int> support = {});

    // What stands in a cell, as the rules table's kinds.
    Things ThingsAt(Cell c) const;
    // Free cells below c before the first one holding one of holds (rules::FreeCellsBelow).
    std::optional<int> FreeCellsBelow(Cell c, Things holds) const;
    int StoneIndexAt(Cell c) const;  // index into stones, or -1
    int AppleIndexAt(Cell c) const;  // index into apples, or -1
    bool OnHazard() const;           // a segment stands on a thorn or a gear
};

// ============================================================================ events

// The board after a phase and what happened in it.
template <class Events>
struct Phase {
    Board board;
    Events events;
};

struct MoveEvents {
    bool accepted = false;  // false: the move is refused and the board is as it was
    // The stone the head pushes, by index into stones (the same before and after), and its cells;
    // it moves before the body shifts, so its way is tested against the worm as it stood.
    std::optional<int> pushedStone;
    Cell stoneFrom, stoneTo;
    Cell oldTail;  // the cell the tail left in the shift
    // The apple eaten at the head's new cell, by its index into apples before the move; the worm
    // then grew a new tail segment on oldTail.
    std::optional<int> eatenApple;
    Cell head;  // the head's cell right after the move, before any fall
    // The head's cells in the phase, in order, one per cell it went: the step's target (head) first,
    // then each further cell a kind's rule carried it on (the body follows the head cell by cell).
    // The scene glides the worm on to the board's cells and draws it along this path, so a rule of
    // that sort needs nothing of the scene.
    std::vector<Cell> headPath;
};

// One stone's fall in a stones pass. A stone with nothing below within kScanDepth falls that far
// and leaves the board at once (it is no longer in stones after the pass).
struct StoneFall {
    int id = 0;
    Cell from, to;
    bool fellOut = false;
    friend bool operator==(const StoneFall&, const StoneFall&) = default;
};

enum class WormFall : std::uint8_t { Stands, Drops, FallsOut };

struct GravityEvents {
    bool won = false;     // the head is in the exit and the exit rule holds: nothing else happens
    bool hazard = false;  // a segment stood on a thorn or a gear when the step began
    std::vector<StoneFall> firstPass;  // the stones that fell in the pass before the support scan
    WormFall worm = WormFall::Stands;
    int drop = 0;                       // cells the worm came down (kScanDepth when it falls out)
    std::vector<StoneFall> secondPass;  // the pass after the stand, the drop or the fall-out
    bool landingDue = false;            // the worm dropped or fell out: LandingStep follows
};

struct LandingEvents {
    bool hazard = false;  // a segment stands on a thorn or a gear where the worm came down
};

// ============================================================================ the phases

Phase<MoveEvents> MoveStep(const Board& board, Move move);
Phase<GravityEvents> GravityStep(const Board& board);
Phase<LandingEvents> LandingStep(const Board& board);
// One cell of the crawl into the exit along the latest move's heading.
Board CrawlStep(const Board& board);

// The exit rule: whether a head standing in the exit wins. It refuses one case only: the worm has
// just moved up, stands in one column, and the support list of the previous gravity step had no
// entries, or two or more with no segment resting directly on a wall, apple or stone.
bool ExitRuleHolds(const Board& board);

}  // namespace rules
