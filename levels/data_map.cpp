// Checks of the level text.
#include "levels/data_map.h"

#include "rules/rules.h"

bool HasWorm(const DataMap& map) {
    bool head = false, body = false;
    for (auto& b : map.bricks) {
        head |= b.id == rules::Code(rules::Brick::Head);
        body |= b.id == rules::Code(rules::Brick::Body);
    }
    return head && body;
}

LevelTextCheck CheckLevelText(const std::string& text) {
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
        try {
            DataMap m = r.get<DataMap>();
            if (!HasWorm(m)) {
                out.unbuildable.push_back(static_cast<int>(i));
                out.problems.push_back("level record " + std::to_string(i) + " (level " + std::to_string(i + 1) +
                                       ") has no worm: it needs a head (code 5) and a body segment (code 6)");
            }
        } catch (const nlohmann::json::exception& e) {
            out.error = where + ": " + e.what();
            return out;
        }
    }
    out.readable = true;
    return out;
}
