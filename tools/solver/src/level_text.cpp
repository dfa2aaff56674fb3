// Reading the level text into boards: JSON records, bricks by cell code, the worm's checks.
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "wriggle_solver/model.h"

namespace solver {

namespace {

std::string CellText(Cell c) {
    return "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
}

// The squared distance is 1 only when one coordinate differs by exactly one. A diagonal step gives
// 2 and a repeated cell gives 0, so both are refused.
bool Neighbours(Cell a, Cell b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy == 1;
}

using Json = nlohmann::json;

// Reads key as a whole number within lo..hi. Absent keys are allowed only when optional; the game's
// reader would leave them 0.
bool ReadInt(const Json& object, const char* key, bool optional, int* out, std::string* error,
             std::int64_t lo = std::numeric_limits<int>::min(),
             std::int64_t hi = std::numeric_limits<int>::max()) {
    auto it = object.find(key);
    if (it == object.end()) {
        // An absent optional key leaves *out untouched, so the caller's initial value stands;
        // ReadRecord starts those values at 0.
        if (optional) return true;
        *error = std::string("\"") + key + "\" is missing";
        return false;
    }
    // A number stored as floating point is refused here even when its value is whole, such as 3.0.
    if (!it->is_number_integer()) {
        *error = std::string("\"") + key + "\" is not an integer";
        return false;
    }
    // Values stored as unsigned are compared as unsigned, because a number above the signed 64-bit
    // range would turn negative if read as signed and could slip under hi. That branch does not
    // look at lo, so lo must not be positive and hi must not be negative, which holds for the
    // calls in ReadRecord.
    if (it->is_number_unsigned() ? it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)
                                 : it->get<std::int64_t>() < lo || it->get<std::int64_t>() > hi) {
        *error = std::string("\"") + key + "\" is " + it->dump() + ", outside " + std::to_string(lo) +
                 " to " + std::to_string(hi);
        return false;
    }
    const auto v = it->get<std::int64_t>();
    *out = static_cast<int>(v);
    return true;
}

// malformed starts true and is cleared only once the record's own form has passed. A caller can
// thus tell a record that could not be read from a well-formed one whose bricks BuildLevel
// refuses.
std::optional<Level> ReadRecord(const Json& record, std::string* error, bool* malformed) {
    *malformed = true;
    if (!record.is_object()) {
        *error = "not a JSON object";
        return std::nullopt;
    }
    int id = 0, width = 0, height = 0;
    if (!ReadInt(record, "id", true, &id, error) ||
        !ReadInt(record, "width", true, &width, error, 0, kMaxLevelCells) ||
        !ReadInt(record, "height", true, &height, error, 0, kMaxLevelCells))
        return std::nullopt;
    // Both arrays are confirmed before the const lookups below, since operator[] on a const JSON
    // object requires the key to exist.
    for (const char* key : {"bricks", "hints"}) {
        auto it = record.find(key);
        if (it == record.end() || !it->is_array()) {
            *error = std::string("no \"") + key + "\" array";
            return std::nullopt;
        }
    }
    std::vector<Brick> bricks;
    const Json& jb = record["bricks"];
    for (std::size_t i = 0; i < jb.size(); ++i) {
        Brick b;
        std::string why;
        // The chain stops at the first key that fails, so why names that one. The last ReadInt's
        // result is dropped because why itself is tested next.
        if (!jb[i].is_object())
            why = "not a JSON object";
        else if (ReadInt(jb[i], "x", false, &b.x, &why, -kMaxLevelCells, kMaxLevelCells) &&
                 ReadInt(jb[i], "y", false, &b.y, &why, -kMaxLevelCells, kMaxLevelCells))
            ReadInt(jb[i], "id", false, &b.id, &why);
        if (!why.empty()) {
            *error = "brick " + std::to_string(i) + ": " + why;
            return std::nullopt;
        }
        bricks.push_back(b);
    }
    std::vector<HintStep> hints;
    const Json& jh = record["hints"];
    for (std::size_t i = 0; i < jh.size(); ++i) {
        HintStep h;
        std::string why;
        if (!jh[i].is_object())
            why = "not a JSON object";
        else if (ReadInt(jh[i], "x", false, &h.x, &why, -kMaxLevelCells, kMaxLevelCells) &&
                 ReadInt(jh[i], "y", false, &h.y, &why, -kMaxLevelCells, kMaxLevelCells))
            ReadInt(jh[i], "d", false, &h.d, &why);
        if (!why.empty()) {
            *error = "hint step " + std::to_string(i) + ": " + why;
            return std::nullopt;
        }
        hints.push_back(h);
    }
    // Each apple counts as one future segment: a head, three body cells and four apples give 8. A
    // record past the limit is still reported as malformed.
    std::size_t growth = 0;
    for (const Brick& b : bricks) growth += b.id == kBrickApple || b.id == kBrickHead || b.id == kBrickBody;
    if (growth > static_cast<std::size_t>(kMaxWormLength)) {
        *error = "the worm can grow to " + std::to_string(growth) +
                 " segments (its cells and the apples), more than " + std::to_string(kMaxWormLength);
        return std::nullopt;
    }
    *malformed = false;
    auto level = BuildLevel(bricks, error);
    if (!level) return std::nullopt;
    // BuildLevel sees only bricks, so the record's other fields are filled in afterwards.
    level->id = id;
    level->width = width;
    level->height = height;
    level->hints = std::move(hints);
    return level;
}

}  // namespace

// Accepts a null error when the caller wants only the yes or no. Problems are looked for in
// stages, and the first one found is the one reported.
std::optional<Level> BuildLevel(const std::vector<Brick>& bricks, std::string* error) {
    Level level;
    bool haveHead = false;
    bool haveBody = false;
    std::vector<Cell> heads;
    std::vector<Cell> body;
    for (const Brick& b : bricks) {
        const Cell c{b.x, b.y};
        switch (b.id) {
            case kBrickWall:
                level.walls.push_back(c);
                break;
            case kBrickStone:
                level.stones.push_back(c);
                break;
            case kBrickThorn:
                level.thorns.push_back(c);
                break;
            case kBrickApple:
                level.apples.push_back(c);
                break;
            case kBrickHead:
                // Heads go in at the front, so the last one listed becomes worm[0]. Heads A, B
                // followed by body C, D give the worm B, A, C, D, while body cells keep their
                // listed order.
                heads.insert(heads.begin(), c);
                haveHead = true;
                break;
            case kBrickBody:
                body.push_back(c);
                haveBody = true;
                break;
            case kBrickGear:
                level.gears.push_back(c);
                break;
            case kBrickExit:
                // A later exit replaces an earlier one, and a board without an exit is not refused
                // here.
                level.exit = c;
                break;
            default:
                break;  // builds nothing
        }
    }
    std::string why;
    if (!haveHead)
        why = "no worm head (no brick with code 5)";
    else if (!haveBody)
        why = "no worm body (no brick with code 6)";
    level.worm = heads;
    level.worm.insert(level.worm.end(), body.begin(), body.end());
    // This catches gaps between consecutive segments; a worm that crosses itself further along is
    // caught by the claims below.
    for (std::size_t i = 1; why.empty() && i < level.worm.size(); ++i) {
        if (!Neighbours(level.worm[i - 1], level.worm[i]))
            why = "worm segments " + std::to_string(i - 1) + " " + CellText(level.worm[i - 1]) + " and " +
                  std::to_string(i) + " " + CellText(level.worm[i]) + " are not neighbours";
    }
    if (why.empty()) {
        // Walls, stones, apples and the worm each need a cell of their own for the rules to tell them
        // apart; a second thing in an occupied cell is named with the first.
        std::map<std::pair<int, int>, const char*> taken;
        // emplace keeps the entry already there, so it->second is the earlier claimant. With a
        // wall and a stone at (2,3) the text is "cell (2,3) holds both a wall and a stone". Two
        // things of the same sort in one cell are refused as well. Thorns, gears and the exit make
        // no claim, so they may share a cell.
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

// The result is a view into the caller's text, which must outlive it.
std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    return text;
}

// A fault in the text as a whole sets out.error and leaves records empty. A fault in one record
// stays in that record, and reading goes on with the next.
LevelText ReadLevelText(std::string_view text) {
    LevelText out;
    Json root;
    text = WithoutByteOrderMark(text);
    // The JSON library stops at a NUL byte as at the end of the text; the game refuses such a text.
    if (text.find('\0') != std::string_view::npos) {
        out.error = "JSON error: a NUL byte, which JSON text cannot hold";
        return out;
    }
    // Depth is measured on the raw text, before the parser builds a tree from it.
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
    for (const Json& record : root) {
        LevelRecord r;
        // Refused records are kept too, with their error, so positions in records match those in
        // the JSON array.
        r.level = ReadRecord(record, &r.error, &r.malformed);
        out.records.push_back(std::move(r));
    }
    return out;
}

// A file that cannot be read within the byte limit is reported through the same error field as bad
// JSON, with the path added.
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

}  // namespace solver
