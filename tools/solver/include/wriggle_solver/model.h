// The board rules of Wriggle once every glide has ended, as a plain step-by-step model on integer
// cells, over the boards the level reader builds (rules/level_text.h).
//
// The model plays exactly what the game plays after a move and its gravity step have settled:
// refused moves, pushes, eating and growth, the exit test, hazards, the stone passes, the worm's
// support scan and rigid drop. It is slow and obvious on purpose; the solver's search runs a
// compact engine of its own that tests check against this model move by move.
//
// Sections: cells and moves | levels | pictures | the model | hint steps
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/board.h"
#include "rules/level_text.h"
#include "rules/rules.h"

namespace solver {

// ============================================================================ cells and moves

// Cells, records and boards are the level reader's (rules/level_text.h).
using rules::Cell;
using rules::HintStep;
using rules::Level;
using Brick = rules::BrickRecord;

// The moves and their names are the rules table's (rules/rules.h).
using rules::kAllMoves;
using rules::Move;

inline Cell Delta(Move move) {  // one cell in the move's direction
    const rules::Step d = rules::Direction(move);
    return {d.x, d.y};
}
inline char MoveLetter(Move move) {
    return rules::Letter(move);
}  // 'L', 'R', 'U', 'D'
using rules::HintCode;          // the hint step's marker code of a move
using rules::MoveFromHintCode;  // nullopt for a code that names no move
using rules::MoveFromLetter;    // accepts upper and lower case
std::string MovesToLetters(const std::vector<Move>& moves);
std::optional<std::vector<Move>> MovesFromLetters(std::string_view letters);

// ============================================================================ levels

// Cell codes of the level text's bricks (rules::Brick); any other code builds nothing.
inline constexpr int kBrickWall = rules::Code(rules::Brick::Wall);
inline constexpr int kBrickStone = rules::Code(rules::Brick::Stone);
inline constexpr int kBrickThorn = rules::Code(rules::Brick::Thorn);
inline constexpr int kBrickApple = rules::Code(rules::Brick::Apple);
inline constexpr int kBrickHead = rules::Code(rules::Brick::Head);
inline constexpr int kBrickBody = rules::Code(rules::Brick::Body);
inline constexpr int kBrickGear = rules::Code(rules::Brick::Gear);
inline constexpr int kBrickExit = rules::Code(rules::Brick::Exit);

// The level text is read, and boards are built, by the one reader (rules/level_text.h).
using rules::BuildLevel;
using rules::kMaxJsonDepth;
using rules::LevelRecord;
using rules::LevelText;
using rules::LoadLevelFile;
using rules::ReadLevelText;
using rules::WithoutByteOrderMark;

// The limits of a level are the rules table's (rules::kMaxLevelCells, rules::kMaxWormLength).
inline constexpr int kMaxLevelCells = rules::kMaxLevelCells;
inline constexpr int kMaxWormLength = rules::kMaxWormLength;

// ============================================================================ pictures

// A small board drawn as text rows, top row first (the bottom row is y = 0, the left column x = 0),
// in the kinds' letters (rules::kKinds):
//   '#' wall  'o' stone  '^' thorn  '@' apple  '*' gear  'E' exit  'H' head
//   'a'..'z' body segments from the neck to the tail  '.' or ' ' empty
// Stones and apples are created in reading order (top row first, left to right). width and height
// are the picture's size. Errors as BuildLevel, or an unknown character.
std::optional<Level> LevelFromPicture(const std::vector<std::string>& rows, std::string* error);

// The bricks a picture stands for, unchecked, in the order a level record lists them: every cell
// but the body in reading order, then the body cells from 'a' on. The game's tests write their
// level records from pictures with it, so both sides read one alphabet. nullopt, with error
// naming it, for an unknown character.
std::optional<std::vector<Brick>> BricksFromPicture(const std::vector<std::string>& rows, std::string* error);

// ============================================================================ the model

enum class Outcome : std::uint8_t {
    Playing,
    Won,      // the head entered the exit and the exit rule held
    Died,     // a segment stood on a thorn or a gear when the gravity step or a landing tested it
    FellOut,  // no segment had a support within 12 cells below
};

const char* OutcomeName(Outcome outcome);  // "playing", "won", "died", "fell out"

// A stone and its creation order: the board engine's (rules/board.h).
using Stone = rules::BoardStone;

// One move on a board as the phases play it back to back: the move step, the gravity step and the
// landing. nullopt, the board unchanged, when the move is refused; otherwise the board after it and
// how the level stands (the first ending in the move counts).
std::optional<Outcome> PlayMove(rules::Board& board, Move move);

// The board engine's phases of a move played back to back (rules/board.h), with the level's
// ending kept.
class Model {
  public:
    // startSupport is the support list of the gravity step before the level's first move. The game
    // carries it over from whatever was played before; the solver assumes it empty.
    explicit Model(Level level, std::vector<int> startSupport = {});

    // One move and its gravity step (and landing). Returns false, changing nothing, when the move is
    // refused or the level has already ended.
    bool Play(Move move);

    Outcome GetOutcome() const { return outcome_; }
    const Level& GetLevel() const { return level_; }
    const rules::Board& GetBoard() const { return board_; }
    const std::vector<Cell>& Worm() const { return board_.worm; }       // head first
    const std::vector<Stone>& Stones() const { return board_.stones; }  // creation order; fallen-out gone
    const std::vector<Cell>& Apples() const { return board_.apples; }   // listed order; eaten gone
    // Entries of the last gravity step's support scan, head to tail: free cells to the support.
    const std::vector<int>& SupportList() const { return board_.support; }
    // The last move's unit step; before any move, the step from the neck to the head.
    Cell Heading() const { return Cell{} + board_.heading; }

    // The board as a picture over the cells x in [0, width), y in [0, height) of the level.
    std::vector<std::string> Draw() const;

    bool IsWall(Cell c) const { return ThingsAt(c) & rules::kWall; }
    bool IsThorn(Cell c) const { return ThingsAt(c) & rules::kThorn; }
    bool IsGear(Cell c) const { return ThingsAt(c) & rules::kGear; }
    bool IsExit(Cell c) const { return ThingsAt(c) & rules::kExit; }
    bool IsWorm(Cell c) const { return ThingsAt(c) & rules::kWorm; }
    int StoneAt(Cell c) const { return board_.StoneIndexAt(c); }  // index into Stones(), or -1
    int AppleAt(Cell c) const { return board_.AppleIndexAt(c); }  // index into Apples(), or -1

    // What stands in a cell now, as the rules table's kinds.
    rules::Things ThingsAt(Cell c) const { return board_.ThingsAt(c); }

  private:
    void End(Outcome outcome);

    Level level_;
    rules::Board board_;
    Outcome outcome_ = Outcome::Playing;
};

// How far below the rules look for support, and how far a worm or stone without it falls.
inline constexpr int kSupportDepth = rules::kScanDepth;

// ============================================================================ hint steps

// The hint steps of a move sequence: the head's cell right after each move and the move's code.
// Moves that the model refuses are skipped, as the game drops them.
std::vector<HintStep> HintsFor(const Level& level, const std::vector<Move>& moves,
                               std::vector<int> startSupport = {});

// Plays a level's hint steps (each step's marker code as the move) and returns an empty string when
// every move is accepted, the head stands on each step's cell right after its move, and the last
// move, and only it, wins. Otherwise says which step goes wrong.
std::string CheckHints(const Level& level, const std::vector<HintStep>& hints,
                       std::vector<int> startSupport = {});

}  // namespace solver
