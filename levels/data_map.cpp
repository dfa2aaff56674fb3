// Checks of the level text.
#include "levels/data_map.h"

#include <limits>
#include <mutex>

#include "levels/data_map_json.h"
#include "rules/rules.h"

// Turns the level text into DataMap records, or into an error that names where reading stopped.
// CheckLevelText hands back the remembered result when the same text comes again; otherwise it
// runs Check, which parses the JSON and takes the records in order. For each one the shape and
// number ranges are tested on the raw JSON before conversion, because converting to int would not
// report a value that does not fit. A record without a head and a body is only reported and stays
// in the list, while a failure of the other tests rejects the whole text.
bool HasWorm(const DataMap& map) {
    bool head = false, body = false;
    for (auto& b : map.bricks) {
        head |= b.id == rules::Code(rules::Brick::Head);
        body |= b.id == rules::Code(rules::Brick::Body);
    }
    return head && body;
}

namespace {

using nlohmann::json;

// An integer field the game reads, absent (the record's default, 0) or a whole number in lo..hi.
bool CheckWhole(const json& object, const char* key, int64_t lo, int64_t hi, const std::string& where,
                std::string* error) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    std::string why;
    // A value such as 2.0 is refused here, since JSON numbers with a fraction part are stored as
    // floats. Non-negative integers are stored unsigned and compared that way:
    // 18446744073709551615 read as int64_t would become -1 and could pass. That branch skips lo
    // because the callers pass no lo above zero.
    if (!it->is_number_integer())
        why = it->dump() + ", not a whole number";
    else if (it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(hi)
                                      : it->get<int64_t>() < lo || it->get<int64_t>() > hi)
        why = it->dump() + ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
    if (why.empty()) return true;
    *error = where + ": \"" + key + "\" is " + why;
    return false;
}

// The cells of one array ("bricks" or "hints"), each an object of whole numbers in range.
bool CheckCells(const json& list, const char* kind, const char* third, const std::string& where,
                std::string* error) {
    constexpr int64_t lo32 = std::numeric_limits<int>::min(), hi32 = std::numeric_limits<int>::max();
    for (size_t k = 0; k < list.size(); ++k) {
        std::string at = where + ", " + kind + " " + std::to_string(k);
        if (!list[k].is_object()) {
            *error = at + " is not an object";
            return false;
        }
        // third is the field that differs between the two kinds of cell: "id" for bricks, "d" for
        // hint steps. It may hold any int, so an unknown code is not an error here.
        if (!CheckWhole(list[k], "x", -rules::kMaxLevelCells, rules::kMaxLevelCells, at, error) ||
            !CheckWhole(list[k], "y", -rules::kMaxLevelCells, rules::kMaxLevelCells, at, error) ||
            !CheckWhole(list[k], third, lo32, hi32, at, error))
            return false;
    }
    return true;
}

}  // namespace

bool CheckLevelRecordNumbers(const json& record, const std::string& where, std::string* error) {
    constexpr int64_t lo32 = std::numeric_limits<int>::min(), hi32 = std::numeric_limits<int>::max();
    // The record must already be known to hold both arrays, as indexing a const JSON object by a
    // missing key is undefined. The chain stops at the first bad field, so error describes that
    // one.
    return CheckWhole(record, "id", lo32, hi32, where, error) &&
           CheckWhole(record, "width", 0, rules::kMaxLevelCells, where, error) &&
           CheckWhole(record, "height", 0, rules::kMaxLevelCells, where, error) &&
           CheckCells(record["bricks"], "brick", "id", where, error) &&
           CheckCells(record["hints"], "hint step", "d", where, error);
}

namespace {

LevelTextCheck Check(const std::string& text) {
    LevelTextCheck out;
    auto j = platform::ParseJson(text, &out.error);
    if (!j) return out;
    if (!j->is_array()) {
        out.error = "the level text is not a JSON array of level records";
        return out;
    }
    for (size_t i = 0; i < j->size(); ++i) {
        const auto& r = (*j)[i];
        std::string where = "record " + std::to_string(i);
        if (!r.is_object()) {
            out.error = where + " is not an object";
            return out;
        }
        for (const char* key : {"bricks", "hints"})
            if (!r.contains(key) || !r[key].is_array()) {
                out.error = where + " has no \"" + key + "\" array";
                return out;
            }
        if (!CheckLevelRecordNumbers(r, where, &out.error)) return out;
        try {
            DataMap m = r.get<DataMap>();
            // Each apple counts as one future segment: a head, two body cells and three apples
            // give 6. A total equal to kMaxWormLength still passes.
            size_t growth = 0;
            for (auto& b : m.bricks)
                growth += b.id == rules::Code(rules::Brick::Apple) ||
                          b.id == rules::Code(rules::Brick::Head) || b.id == rules::Code(rules::Brick::Body);
            if (growth > static_cast<size_t>(rules::kMaxWormLength)) {
                out.error = where + ": the worm can grow to " + std::to_string(growth) +
                            " segments (its cells and the apples), more than " +
                            std::to_string(rules::kMaxWormLength);
                return out;
            }
            if (!HasWorm(m)) {
                out.unbuildable.push_back(static_cast<int>(i));
                out.problems.push_back("level record " + std::to_string(i) + " (level " +
                                       std::to_string(i + 1) +
                                       ") has no worm: it needs a head (code 5) and a body segment (code 6)");
            }
            // Records without a worm are added too, so that a position in maps stays the record's
            // index in the text.
            out.maps.push_back(std::move(m));
        } catch (const nlohmann::json::exception& e) {
            out.error = where + ": " + e.what();
            return out;
        }
    }
    // Set only after the last record has passed; each earlier return leaves it false. An empty
    // array is readable, with zero records.
    out.readable = true;
    out.records = static_cast<int>(j->size());
    return out;
}

}  // namespace

LevelTextCheck CheckLevelText(const std::string& text) {
    static std::mutex mutex;
    static std::string lastText;
    static LevelTextCheck lastCheck;
    {
        // The lock is released before the parsing below, so a long check does not block other
        // callers. Two threads may then both parse the same text, and the later one to finish is
        // remembered.
        std::lock_guard<std::mutex> lock(mutex);
        if (lastCheck.readable && text == lastText) return lastCheck;
    }
    LevelTextCheck check = Check(text);
    if (!check.readable) {
        // Drops the records read before the fault. A failed check is not remembered, so the last
        // good result stays available.
        check.maps.clear();
        return check;
    }
    std::lock_guard<std::mutex> lock(mutex);
    lastText = text;
    lastCheck = check;
    return check;
}
