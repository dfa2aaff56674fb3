// The level records' JSON fields and the generic JSON array helper, apart from the records
// themselves so that the JSON library is compiled only where level text is read or written.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "levels/data_map.h"
#include "platform/json/record.h"

WRIGGLE_RECORD(DataBricks, x, y, id)
WRIGGLE_RECORD(DataHint, x, y, d)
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
