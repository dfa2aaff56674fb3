// Level records, the generic JSON array helper, and the checks made where the level text enters.
#pragma once

#include <string>
#include <vector>

#include "platform/json/record.h"

struct DataBricks {
    int x = 0;
    int y = 0;
    int id = 0;
};
WRIGGLE_RECORD(DataBricks, x, y, id)

struct DataHint {
    int x = 0;
    int y = 0;
    int d = 0;
};
WRIGGLE_RECORD(DataHint, x, y, d)

struct DataMap {
    int id = 0;
    int width = 0;
    int height = 0;
    std::vector<DataBricks> bricks;
    std::vector<DataHint> hints;
};
WRIGGLE_RECORD(DataMap, id, width, height, bricks, hints)

// Carries a top-level JSON array through the record reader by wrapping it in {"Items": [...]}.
struct JsonHelper {
    template <class T>
    struct Wrapper {
        std::vector<T> Items;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Wrapper, Items)
    };

    // json must be the wrapped form; throws std::runtime_error naming the position on bad text.
    template <class T>
    static std::vector<T> FromJson(const std::string& json) {
        std::string error;
        auto w = platform::ReadRecord<Wrapper<T>>(json, &error);
        if (!w) throw std::runtime_error(error);
        return w->Items;
    }
    template <class T>
    static std::string ToJson(const std::vector<T>& array) {
        return ToJson(array, false);
    }
    template <class T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint) {
        Wrapper<T> w{array};
        return platform::WriteRecord(w, prettyPrint);
    }
};

// The result of checking a level text where it enters the game.
struct LevelTextCheck {
    bool readable = false;          // false: the text is malformed or not an array of records
    std::string error;              // why it is not readable, naming the place
    int records = 0;                // level records in the text
    std::vector<int> unbuildable;   // indices of records without a head (code 5) or body (code 6)
    std::vector<std::string> problems;  // one line per unbuildable record
};

// Checks the bare level text (a top-level array; a leading byte-order mark is skipped): JSON
// syntax, every record an object with the arrays "bricks" and "hints", every number the game reads
// a whole number within the limits of a level (rules/rules.h), and which records lack a worm.
LevelTextCheck CheckLevelText(const std::string& text);

// Whether a record has the head and the body segment that building a worm needs.
bool HasWorm(const DataMap& map);
