// Reading the level text into boards: JSON records, bricks by cell code, the board's checks.
#include "rules/level_text.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace rules {

namespace {

using Json = nlohmann::json;

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

std::string CellText(Cell c) {
    return "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
}

bool Neighbours(Cell a, Cell b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy == 1;
}

// Where byte i of the text stands, as "line L, column C".
std::string Place(std::string_view text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Reads key as a whole number within lo..hi; an absent key leaves out at 0, as the game's records
// default it. On false, error says what the value is.
bool ReadInt(const Json& object, const char* key, int* out, std::string* error, std::int64_t lo = kIntMin,
             std::int64_t hi = kIntMax) {
    *out = 0;
    auto it = object.find(key);
    if (it == object.end()) return true;
    std::string why;
    if (!it->is_number_integer())
        why = it->dump() + ", not a whole number";
    else if (it->is_number_unsigned() ? it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)
                                      : it->get<std::int64_t>() < lo || it->get<std::int64_t>() > hi)
        why = it->dump() + ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
    if (!why.empty()) {
        *error = std::string("\"") + key + "\" is " + why;
        return false;
    }
    *out = static_cast<int>(it->get<std::int64_t>());
    return true;
}

// The cells of one array ("bricks" or "hints"): each an object of whole numbers in range, x and y
// within the level's cells and the third field (the code) any int.
template <class Item>
bool ReadCells(const Json& list, const char* kind, const char* third, int Item::*thirdField,
               std::vector<Item>* out, std::string* error) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        Item item;
        std::string why;
        const Json& j = list[k];
        if (!j.is_object())
            why = "not a JSON object";
        else if (ReadInt(j, "x", &item.x, &why, -kMaxLevelCells, kMaxLevelCells) &&
                 ReadInt(j, "y", &item.y, &why, -kMaxLevelCells, kMaxLevelCells))
            ReadInt(j, third, &(item.*thirdField), &why);
        if (!why.empty()) {
            *error = std::string(kind) + " " + std::to_string(k) + ": " + why;
            return false;
        }
        out->push_back(item);
    }
    return true;
}

// One record; on a fault, error names it and the return is false.
bool ReadFields(const Json& record, RecordFields* f, std::string* error) {
    if (!record.is_object()) {
        *error = "not a JSON object";
        return false;
    }
    if (!ReadInt(record, "id", &f->id, error) ||
        !ReadInt(record, "width", &f->width, error, 0, kMaxLevelCells) ||
        !ReadInt(record, "height", &f->height, error, 0, kMaxLevelCells))
        return false;
    for (const char* key : {"bricks", "hints"}) {
        auto it = record.find(key);
        if (it == record.end() || !it->is_array()) {
            *error = std::string("no \"") + key + "\" array";
            return false;
        }
    }
    if (!ReadCells(record["bricks"], "brick", "id", &BrickRecord::id, &f->bricks, error) ||
        !ReadCells(record["hints"], "hint step", "d", &HintStep::d, &f->hints, error))
        return false;
    std::size_t growth = 0;
    for (const BrickRecord& b : f->bricks)
        growth += b.id == Code(Brick::Apple) || b.id == Code(Brick::Head) || b.id == Code(Brick::Body);
    if (growth > static_cast<std::size_t>(kMaxWormLength)) {
        *error = "the worm can grow to " + std::to_string(growth) +
                 " segments (its cells and the apples), more than " + std::to_string(kMaxWormLength);
        return false;
    }
    return true;
}

LevelRecord ReadRecord(const Json& json) {
    LevelRecord r;
    if (!ReadFields(json, &r.fields, &r.error)) {
        r.malformed = true;
        return r;
    }
    r.level = BuildLevel(r.fields.bricks, &r.error);
    if (!r.level) return r;
    r.level->id = r.fields.id;
    r.level->width = r.fields.width;
    r.level->height = r.fields.height;
    r.level->hints = r.fields.hints;
    return r;
}

}  // namespace

std::optional<Level> BuildLevel(const std::vector<BrickRecord>& bricks, std::string* error) {
    Level level;
    bool haveHead = false;
    bool haveBody = false;
    std::vector<Cell> heads;
    std::vector<Cell> body;
    for (const BrickRecord& b : bricks) {
        const Cell c{b.x, b.y};
        const std::optional<Brick> kind = BrickFromCode(b.id);
        if (!kind) continue;  // builds nothing
        switch (*kind) {
            case Brick::Wall:
                level.walls.push_back(c);
                break;
            case Brick::Stone:
                level.stones.push_back(c);
                break;
            case Brick::Thorn:
                level.thorns.push_back(c);
                break;
            case Brick::Apple:
                level.apples.push_back(c);
                break;
            case Brick::Head:
                heads.insert(heads.begin(), c);
                haveHead = true;
                break;
            case Brick::Body:
                body.push_back(c);
                haveBody = true;
                break;
            case Brick::Gear:
                level.gears.push_back(c);
                break;
            case Brick::Exit:
                level.exit = c;
                break;
        }
    }
    std::string why;
    if (!haveHead)
        why = "no worm head (no brick with code 5)";
    else if (!haveBody)
        why = "no worm body (no brick with code 6)";
    level.worm = heads;
    level.worm.insert(level.worm.end(), body.begin(), body.end());
    for (std::size_t i = 1; why.empty() && i < level.worm.size(); ++i) {
        if (!Neighbours(level.worm[i - 1], level.worm[i]))
            why = "worm segments " + std::to_string(i - 1) + " " + CellText(level.worm[i - 1]) + " and " +
                  std::to_string(i) + " " + CellText(level.worm[i]) + " are not neighbours";
    }
    if (why.empty()) {
        // Walls, stones, apples and the worm each need a cell of their own for the rules to tell them
        // apart; a second thing in an occupied cell is named with the first.
        std::map<std::pair<int, int>, const char*> taken;
        auto claim = [&](const std::vector<Cell>& cells, const char* what) {
            for (Cell c : cells) {
                auto [it, fresh] = taken.emplace(std::make_pair(c.x, c.y), what);
                if (!fresh && why.empty())
                    why = "cell " + CellText(c) + " holds both " + it->second + " and " + what;
            }
        };
        claim(level.walls, "a wall");
        claim(level.stones, "a stone");
        claim(level.apples, "an apple");
        claim(level.worm, "a worm segment");
    }
    if (!why.empty()) {
        if (error) *error = why;
        return std::nullopt;
    }
    return level;
}

bool LevelText::Playable(std::string* fault) const {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!records[i].level) {
            if (fault) *fault = "record " + std::to_string(i) + ": " + records[i].error;
            return false;
        }
    return true;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    return text;
}

LevelText ReadLevelText(std::string_view text) {
    LevelText out;
    Json root;
    text = WithoutByteOrderMark(text);
    // The JSON library stops at a NUL byte as at the end of the text, so whatever follows one would be
    // read by nobody here and by any other reader differently: JSON text holds none.
    if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        out.error = "JSON error at " + Place(text, nul) + ": a NUL byte, which JSON text cannot hold";
        return out;
    }
    if (limits::NestingBeyond(text, kMaxJsonDepth) != std::string_view::npos) {
        out.error = "JSON error: " + limits::TooDeepMessage(kMaxJsonDepth);
        return out;
    }
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // The library's message already names the line and column; keep it without its own tags.
        std::string what = e.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        if (what.rfind("parse error ", 0) == 0) what = what.substr(12);
        out.error = "JSON error " + what;
        return out;
    }
    if (!root.is_array()) {
        out.error = "the level text is not a JSON array of level records";
        return out;
    }
    for (const Json& record : root) out.records.push_back(ReadRecord(record));
    return out;
}

LevelText LoadLevelFile(const std::string& path) {
    std::string why;
    std::optional<std::string> text = limits::ReadBoundedFile(path, limits::kDataFileBytes, &why);
    if (!text) {
        LevelText out;
        out.error = why + ": " + path;
        return out;
    }
    return ReadLevelText(*text);
}
}  // namespace rules
