// The one reader of the level text: JSON records into boards on integer cells. The game's start-up
// check and board builder, the solver, the editor's import, the level generator and the fuzz targets
// all read level text here, so a record means the same board, and a fault the same line, everywhere.
//
// Sections: cells and records | building a board | reading the level text
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/file_limits.h"
#include "rules/rules.h"

namespace rules {

// ============================================================================ cells and records

// One cell of the board. Rows count up: things fall toward smaller y. The board is unbounded.
struct Cell {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(Cell, Cell) = default;
    constexpr Cell operator+(Cell o) const { return {x + o.x, y + o.y}; }
    constexpr Cell operator+(Step s) const { return {x + s.x, y + s.y}; }
};

// One brick of a record: a cell and its code (Brick); any other code builds nothing.
struct BrickRecord {
    int x = 0;
    int y = 0;
    int id = 0;
    friend bool operator==(const BrickRecord&, const BrickRecord&) = default;
};

// One hint step: the head's cell right after a move, before any fall, and the move's marker code.
struct HintStep {
    int x = 0;
    int y = 0;
    int d = 0;
    friend bool operator==(const HintStep&, const HintStep&) = default;
};

// A record's fields as the text holds them (an absent number is 0).
struct RecordFields {
    int id = 0;
    int width = 0;  // only centres the board in the game; the rules ignore it
    int height = 0;
    std::vector<BrickRecord> bricks;  // listed order
    std::vector<HintStep> hints;
};

// A cell of a fixed kind that has no list of its own in Level and Board: kinds added to the table
// live here, and every part that goes over all kinds (the builder, the engine's cells, the scene's
// pieces, the pictures, the share code) reads them by their kind.
struct KindCell {
    Brick kind = Brick::Wall;
    Cell cell;
    friend bool operator==(const KindCell&, const KindCell&) = default;
};

// Whether a kind has a list of its own in Level and Board (walls, thorns, gears; the stones, apples,
// worm and exit have their own places); a fixed kind without one is kept in `others`.
constexpr bool HasOwnList(Brick b) {
    return b == Brick::Wall || b == Brick::Thorn || b == Brick::Gear || KindOf(b).role != Role::Fixed;
}

// A board as the game builds it from a level record.
struct Level {
    int id = 0;
    int width = 0;
    int height = 0;
    std::vector<Cell> walls;
    std::vector<Cell> stones;  // creation order, which is the order the stones fall in a pass
    std::vector<Cell> thorns;
    std::vector<Cell> apples;
    std::vector<Cell> gears;
    std::vector<Cell> worm;        // head first, then neck to tail; at least two segments
    std::optional<Cell> exit;      // the last exit listed; a level may have none and be unwinnable
    std::vector<KindCell> others;  // the fixed kinds without a list of their own, in listed order
    std::vector<HintStep> hints;
};

// ============================================================================ building a board

// Builds a board from bricks in their listed order, as the game's builder places them: a later head
// goes in front of earlier ones, body cells are appended, the last exit counts, an unknown code
// builds nothing. Returns nullopt and says why when the board cannot be played as the rules are
// written: no worm head (code 5) or no body segment (code 6), worm segments that are not grid
// neighbours in listed order, or two solid things (walls, stones, apples and worm segments: the
// kinds the table marks solid) in one cell. Thorns, gears and the exit may share cells freely.
std::optional<Level> BuildLevel(const std::vector<BrickRecord>& bricks, std::string* error);

// The bricks of a record that builds this board: walls, the worm from its head, the stones,
// thorns, apples, gears and the other kinds each in their order, then the exit.
std::vector<BrickRecord> BricksOf(const Level& level);

// ============================================================================ reading the level text

// Deeper JSON nesting than this is refused: the readers and the level text writer recurse.
inline constexpr int kMaxJsonDepth = limits::kJsonDepth;

// One record of the level text. level is empty when the record cannot be played; error says why.
// malformed: the record breaks the level format (a missing array, a value of the wrong type or out
// of the limits); fields are then partly read. Otherwise fields hold the whole record, also when
// the board it draws cannot be played.
struct LevelRecord {
    RecordFields fields;
    std::optional<Level> level;
    std::string error;
    bool malformed = false;
};

// A whole level text. error is non-empty when the text is not a level text at all (not JSON, with
// its line and column, or not a top-level array); records then is empty.
struct LevelText {
    std::string error;
    std::vector<LevelRecord> records;

    // Whether every record can be played. When not, the first fault as a line "record N: why".
    bool Playable(std::string* fault = nullptr) const;
};

// Reads the level text: a JSON array of records {"id","width","height","bricks","hints"}, with a
// leading byte-order mark skipped. Every number is absent (0) or a whole number within the limits of
// a level (rules.h); a record that lacks "bricks" or "hints", breaks a limit or cannot be played is
// reported in its own entry, and the other records are read on.
LevelText ReadLevelText(std::string_view text);

// The text without a leading UTF-8 byte-order mark.
std::string_view WithoutByteOrderMark(std::string_view text);

// Reads a level file; a file that cannot be opened gives error "cannot open <path>".
LevelText LoadLevelFile(const std::string& path);

}  // namespace rules
