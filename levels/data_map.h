// Level records and the checks made where the level text enters (their JSON form and the generic
// JSON array helper are in levels/data_map_json.h).
#pragma once

#include <string>
#include <vector>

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

// The result of checking a level text where it enters the game.
struct LevelTextCheck {
    bool readable = false;              // false: the text is malformed or not an array of records
    std::string error;                  // why it is not readable, naming the place
    int records = 0;                    // level records in the text
    std::vector<int> unbuildable;       // indices of records without a head (code 5) or body (code 6)
    std::vector<std::string> problems;  // one line per unbuildable record
    std::vector<DataMap> maps;          // every record as read, when readable
};

// Checks the bare level text (a top-level array; a leading byte-order mark is skipped): JSON
// syntax, every record an object with the arrays "bricks" and "hints", every number the game reads
// a whole number within the limits of a level (rules/rules.h), and which records lack a worm.
// The last text checked is remembered with its result: the game checks its level text when it
// starts and again when the board manager reads it, and reading it is most of a start-up's work.
LevelTextCheck CheckLevelText(const std::string& text);

// Whether a record has the head and the body segment that building a worm needs.
bool HasWorm(const DataMap& map);
