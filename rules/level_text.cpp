// Reading the level text into boards: JSON records, bricks by cell code, the board's checks.
#include "rules/level_text.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <type_traits>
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

// A number field of a record or of one of its cells, as the text last gave it (a later key of the same
// name replaces an earlier one). Anything but a whole number keeps its JSON text, for the message.
struct Number {
    enum class Kind { Absent, Signed, Unsigned, Other } kind = Kind::Absent;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    std::string text;
};

// Reads a field as a whole number within lo..hi; an absent field leaves out at 0, as the game's
// records default it. On false, error says what the value is.
bool ReadInt(const Number& v, const char* key, int* out, std::string* error, std::int64_t lo = kIntMin,
             std::int64_t hi = kIntMax) {
    *out = 0;
    std::string why;
    switch (v.kind) {
        case Number::Kind::Absent:
            return true;
        case Number::Kind::Other:
            why = v.text + ", not a whole number";
            break;
        case Number::Kind::Unsigned:
            if (v.u > static_cast<std::uint64_t>(hi))
                why = std::to_string(v.u) + ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
            else
                *out = static_cast<int>(v.u);
            break;
        case Number::Kind::Signed:
            if (v.s < lo || v.s > hi)
                why = std::to_string(v.s) + ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
            else
                *out = static_cast<int>(v.s);
            break;
    }
    if (why.empty()) return true;
    *error = std::string("\"") + key + "\" is " + why;
    return false;
}

// The cells of one array ("bricks" or "hints") as they stream in: each an object of whole numbers in
// range, x and y within the level's cells and the third field (the code) any int. Only the cells
// before the first fault are kept, and the fault names its index.
struct CellList {
    bool isArray = false;
    std::size_t count = 0;  // elements seen, the faulty ones too
    std::vector<BrickRecord> bricks;
    std::vector<HintStep> hints;
    std::string error;
};

// One record's fields as they stream in, checked at its end in the order the checks are written
// (id, width, height, the two arrays, their cells, the worm's growth), whatever order the keys came in.
struct RecordDraft {
    Number id, width, height;
    CellList bricks, hints;
};

// The record's checks over its draft; on a fault, error names it, the fields read before it are kept
// and the return is false.
bool ReadFields(RecordDraft& d, RecordFields* f, std::string* error) {
    if (!ReadInt(d.id, "id", &f->id, error) ||
        !ReadInt(d.width, "width", &f->width, error, 0, kMaxLevelCells) ||
        !ReadInt(d.height, "height", &f->height, error, 0, kMaxLevelCells))
        return false;
    if (!d.bricks.isArray) {
        *error = "no \"bricks\" array";
        return false;
    }
    if (!d.hints.isArray) {
        *error = "no \"hints\" array";
        return false;
    }
    f->bricks = std::move(d.bricks.bricks);
    if (!d.bricks.error.empty()) {
        *error = std::move(d.bricks.error);
        return false;
    }
    f->hints = std::move(d.hints.hints);
    if (!d.hints.error.empty()) {
        *error = std::move(d.hints.error);
        return false;
    }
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

LevelRecord MalformedRecord(std::string why) {
    LevelRecord r;
    r.error = std::move(why);
    r.malformed = true;
    return r;
}

LevelRecord ReadRecord(RecordDraft& draft) {
    LevelRecord r;
    if (!ReadFields(draft, &r.fields, &r.error)) {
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

// Builds the records straight from the parser's events, with no tree of the whole text: the text's
// values are mostly hint steps, and a tree costs several allocations for each. What the checks need
// of a value that is not a whole number is its JSON text, so only such a value is built as a tree.
class RecordReader {
  public:
    explicit RecordReader(std::vector<LevelRecord>* records) : records_(records) {}

    bool notArray = false;
    std::string error;

    bool null() { return Scalar(Json(nullptr)); }
    bool boolean(bool v) { return Scalar(Json(v)); }
    bool number_float(double v, const std::string&) { return Scalar(Json(v)); }
    bool string(std::string& v) { return Scalar(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return true; }  // not in JSON text
    bool number_integer(Json::number_integer_t v) { return WholeNumber(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return WholeNumber(v); }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& k) {
        switch (stack_.empty() ? Frame::Skip : stack_.back()) {
            case Frame::Record:
                field_ = k == "id"       ? Field::Id
                         : k == "width"  ? Field::Width
                         : k == "height" ? Field::Height
                         : k == "bricks" ? Field::Bricks
                         : k == "hints"  ? Field::Hints
                                         : Field::Other;
                break;
            case Frame::Cell:
                cellField_ = k == "x"      ? Field::X
                             : k == "y"    ? Field::Y
                             : k == third_ ? Field::Third
                                           : Field::Other;
                break;
            case Frame::Tree:
                treeKey_ = std::move(k);
                break;
            default:
                break;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
        // The library's message already names the line and column; keep it without its own tags.
        std::string what = e.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        if (what.rfind("parse error ", 0) == 0) what = what.substr(12);
        error = "JSON error " + what;
        return false;
    }

  private:
    // What an open array or object is to the reader: the list of records, a record, one of its cell
    // lists, one cell, a value kept as a tree for its text, or a value no check reads.
    enum class Frame { Records, Record, List, Cell, Tree, Skip };
    enum class Field { Other, Id, Width, Height, Bricks, Hints, X, Y, Third };

    // The number field the next value fills, if any.
    Number* NumberSlot() {
        if (stack_.empty()) return nullptr;
        if (stack_.back() == Frame::Record) {
            switch (field_) {
                case Field::Id:
                    return &draft_.id;
                case Field::Width:
                    return &draft_.width;
                case Field::Height:
                    return &draft_.height;
                default:
                    return nullptr;
            }
        }
        if (stack_.back() == Frame::Cell) {
            switch (cellField_) {
                case Field::X:
                    return &cell_[0];
                case Field::Y:
                    return &cell_[1];
                case Field::Third:
                    return &cell_[2];
                default:
                    return nullptr;
            }
        }
        return nullptr;
    }

    // A whole number: kept as it is when a check reads it (negative ones come signed).
    template <class N>
    bool WholeNumber(N v) {
        Number* n = NumberSlot();
        if (!n) return Scalar(Json(v));
        if constexpr (std::is_signed_v<N>) {
            n->kind = Number::Kind::Signed;
            n->s = v;
        } else {
            n->kind = Number::Kind::Unsigned;
            n->u = v;
        }
        return true;
    }

    CellList& List() { return listIsHints_ ? draft_.hints : draft_.bricks; }

    // A list element that is not an object: the list's fault, unless an earlier element is.
    void NotACell() {
        CellList& list = List();
        if (list.error.empty())
            list.error = std::string(listIsHints_ ? "hint step " : "brick ") + std::to_string(list.count) +
                         ": not a JSON object";
        ++list.count;
    }

    // A value that is not a whole number, or the whole of a tree kept for its text.
    bool Value(Json v) {
        if (Number* n = NumberSlot()) {
            n->kind = Number::Kind::Other;
            n->text = v.dump();
            return true;
        }
        if (stack_.empty()) {
            notArray = true;
        } else if (stack_.back() == Frame::Records) {
            records_->push_back(MalformedRecord("not a JSON object"));
        } else if (stack_.back() == Frame::Record && (field_ == Field::Bricks || field_ == Field::Hints)) {
            (field_ == Field::Hints ? draft_.hints : draft_.bricks) = CellList{};
        } else if (stack_.back() == Frame::List) {
            NotACell();
        }
        return true;
    }

    bool Scalar(Json v) {
        if (!stack_.empty() && stack_.back() == Frame::Tree) {
            Add(std::move(v));
            return true;
        }
        return Value(std::move(v));
    }

    void Add(Json v) {
        Json& parent = *trees_.back();
        if (parent.is_array()) {
            const bool structured = v.is_structured();
            parent.push_back(std::move(v));
            if (structured) trees_.push_back(&parent.back());
        } else {
            Json& slot = parent[treeKey_];
            slot = std::move(v);
            if (slot.is_structured()) trees_.push_back(&slot);
        }
    }

    bool Open(Json empty) {
        const bool array = empty.is_array();
        Frame frame = Frame::Skip;
        if (stack_.empty()) {
            if (array)
                frame = Frame::Records;
            else
                notArray = true;
        } else {
            switch (stack_.back()) {
                case Frame::Records:
                    if (array) {
                        records_->push_back(MalformedRecord("not a JSON object"));
                    } else {
                        frame = Frame::Record;
                        draft_ = RecordDraft{};
                        field_ = Field::Other;
                    }
                    break;
                case Frame::Record:
                    if (NumberSlot()) {
                        frame = Frame::Tree;
                        tree_ = std::move(empty);
                        trees_.assign(1, &tree_);
                    } else if (field_ == Field::Bricks || field_ == Field::Hints) {
                        listIsHints_ = field_ == Field::Hints;
                        List() = CellList{};
                        List().isArray = array;
                        if (array) frame = Frame::List;
                    }
                    break;
                case Frame::List:
                    if (array) {
                        NotACell();
                    } else {
                        frame = Frame::Cell;
                        cell_[0] = cell_[1] = cell_[2] = Number{};
                        cellField_ = Field::Other;
                        third_ = listIsHints_ ? "d" : "id";
                    }
                    break;
                case Frame::Cell:
                    if (NumberSlot()) {
                        frame = Frame::Tree;
                        tree_ = std::move(empty);
                        trees_.assign(1, &tree_);
                    }
                    break;
                case Frame::Tree:
                    frame = Frame::Tree;
                    Add(std::move(empty));
                    break;
                case Frame::Skip:
                    break;
            }
        }
        stack_.push_back(frame);
        return true;
    }

    bool Close() {
        const Frame frame = stack_.back();
        stack_.pop_back();
        switch (frame) {
            case Frame::Record:
                records_->push_back(ReadRecord(draft_));
                break;
            case Frame::Cell:
                CloseCell();
                break;
            case Frame::Tree:
                trees_.pop_back();
                if (trees_.empty()) Value(std::move(tree_));
                break;
            default:
                break;
        }
        return true;
    }

    void CloseCell() {
        CellList& list = List();
        const std::size_t k = list.count++;
        if (!list.error.empty()) return;
        int x = 0, y = 0, code = 0;
        std::string why;
        if (ReadInt(cell_[0], "x", &x, &why, -kMaxLevelCells, kMaxLevelCells) &&
            ReadInt(cell_[1], "y", &y, &why, -kMaxLevelCells, kMaxLevelCells))
            ReadInt(cell_[2], third_, &code, &why);
        if (!why.empty()) {
            list.error = std::string(listIsHints_ ? "hint step " : "brick ") + std::to_string(k) + ": " + why;
            return;
        }
        if (listIsHints_)
            list.hints.push_back({x, y, code});
        else
            list.bricks.push_back({x, y, code});
    }

    std::vector<LevelRecord>* records_;
    std::vector<Frame> stack_;
    RecordDraft draft_;
    Field field_ = Field::Other;
    bool listIsHints_ = false;
    Number cell_[3];
    Field cellField_ = Field::Other;
    const char* third_ = "id";
    Json tree_;
    std::vector<Json*> trees_;
    std::string treeKey_;
};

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
            default:  // a fixed kind without a list of its own
                level.others.push_back({*kind, c});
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
        std::map<std::pair<int, int>, std::string_view> taken;
        auto claim = [&](const std::vector<Cell>& cells, Brick kind) {
            for (Cell c : cells) {
                auto [it, fresh] = taken.emplace(std::make_pair(c.x, c.y), KindOf(kind).what);
                if (!fresh && why.empty())
                    why = "cell " + CellText(c) + " holds both " + std::string(it->second) + " and " +
                          std::string(KindOf(kind).what);
            }
        };
        // In code order, but the worm last, so that a thing on the worm is named first.
        for (const Kind& k : kKinds) {
            if (!k.solid) continue;
            switch (k.role) {
                case Role::Stone:
                    claim(level.stones, k.brick);
                    break;
                case Role::Apple:
                    claim(level.apples, k.brick);
                    break;
                case Role::Fixed:
                    if (k.brick == Brick::Wall) {
                        claim(level.walls, k.brick);
                    } else {
                        std::vector<Cell> cells;
                        for (const KindCell& o : level.others)
                            if (o.kind == k.brick) cells.push_back(o.cell);
                        claim(cells, k.brick);
                    }
                    break;
                default:
                    break;
            }
        }
        claim(level.worm, Brick::Head);
    }
    if (!why.empty()) {
        if (error) *error = why;
        return std::nullopt;
    }
    return level;
}

std::vector<BrickRecord> BricksOf(const Level& level) {
    std::vector<BrickRecord> bricks;
    auto add = [&](const std::vector<Cell>& cells, Brick kind) {
        for (Cell c : cells) bricks.push_back({c.x, c.y, Code(kind)});
    };
    add(level.walls, Brick::Wall);
    for (std::size_t k = 0; k < level.worm.size(); ++k)
        bricks.push_back({level.worm[k].x, level.worm[k].y, Code(k == 0 ? Brick::Head : Brick::Body)});
    add(level.stones, Brick::Stone);
    add(level.thorns, Brick::Thorn);
    add(level.apples, Brick::Apple);
    add(level.gears, Brick::Gear);
    for (const KindCell& o : level.others) bricks.push_back({o.cell.x, o.cell.y, Code(o.kind)});
    if (level.exit) add({*level.exit}, Brick::Exit);
    return bricks;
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
    RecordReader reader(&out.records);
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
        out.error = reader.error;
        out.records.clear();
        return out;
    }
    if (reader.notArray) {
        out.error = "the level text is not a JSON array of level records";
        out.records.clear();
        return out;
    }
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
