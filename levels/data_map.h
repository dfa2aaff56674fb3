// Level records and the checks made where the level text enters (their JSON form and the generic
// JSON array helper are in levels/data_map_json.h).
#pragma once

#include <string>
#include <vector>

namespace rules {
struct RecordFields;
}

struct DataBricks {
    int x = 0;
    int y = 0;
    int id = 0;
};

struct DataHint {
    int x = 0;
    int y = 0;
    int d = 0;
};

struct DataMap {
    int id = 0;
    int width = 0;
    int height = 0;
    std::vector<DataBricks> bricks;
    std::vector<DataHint> hints;
};

// The result of checking a level text where it enters the game, as the one level reader
// (rules/level_text.h) reads it: the solver, the editor and the tools read the same records.
struct LevelTextCheck {
    bool readable = false;              // false: the text is malformed or not an array of records
    std::string error;                  // why it is not readable, naming the place ("record 2: ...")
    int records = 0;                    // level records in the text
    std::vector<int> unbuildable;       // indices of records whose board cannot be played
    std::vector<std::string> problems;  // one line per unbuildable record: "record N: why"
    std::vector<DataMap> maps;          // every record as read, when readable
};

// Checks the bare level text (a top-level array; a leading byte-order mark is skipped): JSON
// syntax, every record an object with the arrays "bricks" and "hints", every number the game reads
// a whole number within the limits of a level (rules/rules.h), and which records draw a board that
// cannot be played (no worm head or body, worm cells that are not neighbours, two solid things in
// one cell). The last text checked is remembered with its result: the game checks its level text
// when it starts and again when the board manager reads it, and reading it is most of a start-up's
// work.
LevelTextCheck CheckLevelText(const std::string& text);

// A record as the level reader read it.
DataMap DataMapOf(const rules::RecordFields& fields);

// Why a record's board cannot be played (as the level reader says it), or empty when it can.
std::string BoardFault(const DataMap& map);
