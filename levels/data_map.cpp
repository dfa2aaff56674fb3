// Checks of the level text, by the one level reader.
#include "levels/data_map.h"

#include <mutex>

#include "rules/level_text.h"

namespace {

std::vector<rules::BrickRecord> BricksOf(const DataMap& map) {
    std::vector<rules::BrickRecord> bricks;
    bricks.reserve(map.bricks.size());
    for (const DataBricks& b : map.bricks) bricks.push_back({b.x, b.y, b.id});
    return bricks;
}

LevelTextCheck Check(const std::string& text) {
    LevelTextCheck out;
    rules::LevelText read = rules::ReadLevelText(text);
    if (!read.error.empty()) {
        out.error = read.error;
        return out;
    }
    // A malformed record ends the whole check, while one that is well formed but builds no level
    // is only listed in unbuildable and problems. Its map is still added, so maps[i] stays record
    // i.
    for (size_t i = 0; i < read.records.size(); ++i) {
        const rules::LevelRecord& r = read.records[i];
        std::string line = "record " + std::to_string(i) + ": " + r.error;
        if (r.malformed) {
            out.error = line;
            return out;
        }
        if (!r.level) {
            out.unbuildable.push_back(static_cast<int>(i));
            out.problems.push_back(line);
        }
        out.maps.push_back(DataMapOf(r.fields));
    }
    out.readable = true;
    out.records = static_cast<int>(read.records.size());
    return out;
}

}  // namespace

DataMap DataMapOf(const rules::RecordFields& f) {
    DataMap m;
    m.id = f.id;
    m.width = f.width;
    m.height = f.height;
    m.bricks.reserve(f.bricks.size());
    m.hints.reserve(f.hints.size());
    for (const rules::BrickRecord& b : f.bricks) m.bricks.push_back({b.x, b.y, b.id});
    for (const rules::HintStep& h : f.hints) m.hints.push_back({h.x, h.y, h.d});
    return m;
}

std::string BoardFault(const DataMap& map) {
    std::string why;
    // An empty string means the board can be built; callers test for that.
    if (rules::BuildLevel(BricksOf(map), &why)) return {};
    return why;
}

// Remembers the last readable text and its result, so asking again about the same text costs a
// comparison and a copy.
LevelTextCheck CheckLevelText(const std::string& text) {
    static std::mutex mutex;
    static std::string lastText;
    static LevelTextCheck lastCheck;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (lastCheck.readable && text == lastText) return lastCheck;
    }
    // Parsed outside the lock, so a long text does not hold up other threads; two threads may both
    // parse, and the later one's result is kept.
    LevelTextCheck check = Check(text);
    if (!check.readable) {
        // Drops the maps read before the malformed record, so a failed check hands out no partial
        // list. Failures are not remembered.
        check.maps.clear();
        return check;
    }
    std::lock_guard<std::mutex> lock(mutex);
    lastText = text;
    lastCheck = check;
    return check;
}
