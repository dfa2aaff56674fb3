// The level reader builds its records from the parser's events. Its results are held here against
// a reader over the JSON library's tree, which is what it was before and what the messages were
// written for: every record's fields, fault, board and the text's own error must be the same, on
// the shipped levels, on a table of faulty texts (one for each message and for what the event
// order can confuse: keys in any order, a key given twice, values nested where numbers belong) and
// on the shipped levels cut and mangled at random places.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "rules/level_text.h"

namespace {

using rules::LevelRecord;
using rules::LevelText;
using Json = nlohmann::json;

// ============================================================================ the reader over a tree

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
// Both limits are held in 64 bits so that a value can be compared with them before it is narrowed
// to int.
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// Reads one whole number from an object. A missing key is no fault and gives 0. On a fault the
// output is 0 too, and the error gets the text. The limits must satisfy lo <= 0 <= hi, because a
// value stored as unsigned is compared with hi only.
bool TreeInt(const Json& object, const char* key, int* out, std::string* error, std::int64_t lo = kIntMin,
             std::int64_t hi = kIntMax) {
    *out = 0;
    auto it = object.find(key);
    if (it == object.end()) return true;
    std::string why;
    // The library stores non-negative integers as unsigned and negative ones as signed, so each
    // kind is compared in its own type; a huge unsigned value would otherwise wrap to a negative
    // one. For example 2147483648 is unsigned, exceeds 2147483647 and is reported as outside the
    // range. Numbers such as 1e5, or integers too big for 64 bits, are stored as floating point
    // and so fail as not whole.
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

// Reads a list of cells that differ only in their third number, so the key and the member pointer
// for it are passed in: "id" for bricks, "d" for hint steps. It stops at the first faulty item,
// and the items before it stay in the output, which the comparison of fields then sees.
template <class Item>
bool TreeCells(const Json& list, const char* kind, const char* third, int Item::*thirdField,
               std::vector<Item>* out, std::string* error) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        Item item;
        std::string why;
        const Json& j = list[k];
        // The coordinates are limited to kMaxLevelCells either way, the third number only to the
        // range of int. Reading stops at the first fault, so an item with a bad "x" and a bad "y"
        // reports "x". The last result is not needed, as a filled message already marks the fault.
        if (!j.is_object())
            why = "not a JSON object";
        else if (TreeInt(j, "x", &item.x, &why, -rules::kMaxLevelCells, rules::kMaxLevelCells) &&
                 TreeInt(j, "y", &item.y, &why, -rules::kMaxLevelCells, rules::kMaxLevelCells))
            TreeInt(j, third, &(item.*thirdField), &why);
        if (!why.empty()) {
            *error = std::string(kind) + " " + std::to_string(k) + ": " + why;
            return false;
        }
        // Added only when all three numbers were read, so a faulty item never appears half filled.
        out->push_back(item);
    }
    return true;
}

// Fills the fields of one record and stops at the first fault. The order of the checks decides
// which message a record with several faults gets, and which fields are already filled. The reader
// under test must match both.
bool TreeFields(const Json& record, rules::RecordFields* f, std::string* error) {
    if (!record.is_object()) {
        *error = "not a JSON object";
        return false;
    }
    // The short circuit leaves later fields at their defaults: after a bad "width", "height" is
    // not read at all.
    if (!TreeInt(record, "id", &f->id, error) ||
        !TreeInt(record, "width", &f->width, error, 0, rules::kMaxLevelCells) ||
        !TreeInt(record, "height", &f->height, error, 0, rules::kMaxLevelCells))
        return false;
    // Both arrays are checked before any cell is read, so a missing "hints" is reported ahead of a
    // faulty brick. The check also protects the lookups below: operator[] on a const object
    // requires that the key exists.
    for (const char* key : {"bricks", "hints"}) {
        auto it = record.find(key);
        if (it == record.end() || !it->is_array()) {
            *error = std::string("no \"") + key + "\" array";
            return false;
        }
    }
    if (!TreeCells(record["bricks"], "brick", "id", &rules::BrickRecord::id, &f->bricks, error) ||
        !TreeCells(record["hints"], "hint step", "d", &rules::HintStep::d, &f->hints, error))
        return false;
    std::size_t growth = 0;
    // Adds 1 for each brick that is an apple or part of the worm, since each comparison yields a
    // bool.
    for (const rules::BrickRecord& b : f->bricks)
        growth += b.id == rules::Code(rules::Brick::Apple) || b.id == rules::Code(rules::Brick::Head) ||
                  b.id == rules::Code(rules::Brick::Body);
    // Exactly kMaxWormLength segments are still allowed; one more is a fault.
    if (growth > static_cast<std::size_t>(rules::kMaxWormLength)) {
        *error = "the worm can grow to " + std::to_string(growth) +
                 " segments (its cells and the apples), more than " + std::to_string(rules::kMaxWormLength);
        return false;
    }
    return true;
}

// The text's own checks (byte-order mark, NUL, nesting) come before the parse in both readers and
// are the same code; here only the parse and the records differ.
LevelText ReadByTree(std::string_view whole) {
    LevelText out;
    const std::string_view text = rules::WithoutByteOrderMark(whole);
    // The original text is passed on, byte-order mark included, because the other reader strips it
    // itself.
    if (text.find('\0') != std::string_view::npos ||
        limits::NestingBeyond(text, rules::kMaxJsonDepth) != std::string_view::npos)
        return rules::ReadLevelText(whole);
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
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
    for (const Json& json : root) {
        LevelRecord r;
        // Two kinds of failure are kept apart: a record whose fields cannot be read is malformed,
        // while one that reads well but that BuildLevel refuses has an error, no level, and
        // malformed left unset.
        if (!TreeFields(json, &r.fields, &r.error)) {
            r.malformed = true;
        } else if ((r.level = rules::BuildLevel(r.fields.bricks, &r.error))) {
            // BuildLevel gets only the bricks, so the other fields have to be copied into the
            // level afterwards.
            r.level->id = r.fields.id;
            r.level->width = r.fields.width;
            r.level->height = r.fields.height;
            r.level->hints = r.fields.hints;
        }
        out.records.push_back(std::move(r));
    }
    return out;
}

// ============================================================================ agreement

std::string CellsText(const std::vector<rules::Cell>& cells) {
    // Writes the cells in list order, for instance "(0,0)(1,0)", so a failed check prints readable
    // coordinates and a changed order counts as a difference.
    std::string s;
    for (rules::Cell c : cells) s += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    return s;
}

// Compares two results field by field. The ASSERT checks guard what follows them: record counts
// before indexing, and presence of a level before it is read. They leave only this function, so a
// caller with more to do has to look for failures itself.
void ExpectSame(const LevelText& events, const LevelText& tree, const std::string& text) {
    // A failure shows the text that caused it, cut to 400 characters so that a long one does not
    // flood the log.
    SCOPED_TRACE(text.size() < 400 ? text : text.substr(0, 400) + "...");
    ASSERT_EQ(events.error, tree.error);
    ASSERT_EQ(events.records.size(), tree.records.size());
    for (std::size_t i = 0; i < tree.records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const LevelRecord& a = events.records[i];
        const LevelRecord& b = tree.records[i];
        EXPECT_EQ(a.error, b.error);
        EXPECT_EQ(a.malformed, b.malformed);
        EXPECT_EQ(a.fields.id, b.fields.id);
        EXPECT_EQ(a.fields.width, b.fields.width);
        EXPECT_EQ(a.fields.height, b.fields.height);
        EXPECT_EQ(a.fields.bricks, b.fields.bricks);
        EXPECT_EQ(a.fields.hints, b.fields.hints);
        ASSERT_EQ(a.level.has_value(), b.level.has_value());
        // The check above has shown that both sides agree, so here neither has a level and there
        // is nothing more to compare.
        if (!a.level) continue;
        EXPECT_EQ(a.level->id, b.level->id);
        // The bars keep the lists apart, so a cell that moved from one list to the next is seen as
        // a difference.
        EXPECT_EQ(CellsText(a.level->walls) + "|" + CellsText(a.level->stones) + "|" +
                      CellsText(a.level->thorns) + "|" + CellsText(a.level->apples) + "|" +
                      CellsText(a.level->gears) + "|" + CellsText(a.level->worm),
                  CellsText(b.level->walls) + "|" + CellsText(b.level->stones) + "|" +
                      CellsText(b.level->thorns) + "|" + CellsText(b.level->apples) + "|" +
                      CellsText(b.level->gears) + "|" + CellsText(b.level->worm));
        EXPECT_EQ(a.level->exit, b.level->exit);
        EXPECT_EQ(a.level->hints, b.level->hints);
    }
}

void ExpectAgree(const std::string& text) {
    ExpectSame(rules::ReadLevelText(text), ReadByTree(text), text);
}

// Opened in binary so the bytes arrive without newline translation. A file that cannot be opened
// gives an empty string, not an error.
std::string ShippedLevels() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(LevelTextEvents, TheShippedLevelsReadAsByTheTree) {
    const std::string text = ShippedLevels();
    // Catches a missing file: on an empty text the two readers could agree without any level
    // having been read.
    ASSERT_GT(text.size(), 1000u);
    const LevelText read = rules::ReadLevelText(text);
    // Agreement alone would also hold if both readers refused the text, so the shipped levels must
    // first read without error and be playable.
    ASSERT_EQ(read.error, "");
    ASSERT_TRUE(read.Playable());
    ExpectSame(read, ReadByTree(text), "the shipped levels");
}

// A playable record to put each fault next to, so that a fault never stops the records after it.
constexpr const char* kGood =
    R"({"id": 9, "width": 4, "height": 3, "bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}],
        "hints": [{"x": 1, "y": 0, "d": 1}]})";

TEST(LevelTextEvents, EveryFaultReadsAsByTheTree) {
    // Every entry has to be valid JSON by itself. A syntax error would fail the whole text at the
    // parse, and no record would be compared.
    const char* records[] = {
        // Each message of a record.
        R"(17)",
        R"("a record")",
        R"(null)",
        R"([1, 2])",
        R"([])",
        R"({"bricks": [], "hints": []})",
        R"({})",
        R"({"bricks": 3, "hints": 4})",
        R"({"hints": []})",
        R"({"bricks": []})",
        R"({"bricks": {}, "hints": []})",
        R"({"bricks": [], "hints": 4})",
        R"({"id": 1.5, "bricks": [], "hints": []})",
        R"({"id": "7", "bricks": [], "hints": []})",
        R"({"id": true, "bricks": [], "hints": []})",
        R"({"id": null, "bricks": [], "hints": []})",
        R"({"id": 2147483648, "bricks": [], "hints": []})",
        R"({"id": -2147483649, "bricks": [], "hints": []})",
        R"({"id": 18446744073709551616, "bricks": [], "hints": []})",
        R"({"id": -0, "bricks": [], "hints": []})",
        R"({"id": 1e5, "bricks": [], "hints": []})",
        R"({"id": -1E-400, "bricks": [], "hints": []})",
        R"({"width": -1, "bricks": [], "hints": []})",
        R"({"width": 1001, "bricks": [], "hints": []})",
        R"({"height": 1001, "width": 2.5, "bricks": [], "hints": []})",
        R"({"id": {"a": [1, {"b": null}], "c": "\u00e9\n"}, "bricks": [], "hints": []})",
        R"({"id": [[], {}, [3.25, false]], "bricks": [], "hints": []})",
        R"({"bricks": [{"x": 0, "y": "1", "id": 5}], "hints": []})",
        R"({"bricks": [7, {"x": 0, "y": 0, "id": 5}], "hints": []})",
        R"({"bricks": [{"x": 0, "y": 0, "id": 5}, [1]], "hints": []})",
        R"({"bricks": [{"x": 1001, "y": 0, "id": 5}], "hints": []})",
        R"({"bricks": [{"x": 0, "y": -1001, "id": 5}], "hints": []})",
        R"({"bricks": [{"x": 0, "y": 0, "id": 4294967296}], "hints": []})",
        R"({"bricks": [{"x": {"y": 1}, "y": 0, "id": 5}], "hints": []})",
        R"({"bricks": [{"id": [5], "x": 0, "y": 0}], "hints": []})",
        R"({"bricks": [], "hints": [{"x": 0, "y": 1, "d": 1.5}]})",
        R"({"bricks": [], "hints": [{"x": 0, "y": 1, "id": 1.5, "d": 2}, "step"]})",
        R"({"bricks": [{"x": "a"}], "hints": [{"x": "b"}]})",
        R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 2, "y": 0, "id": 6}], "hints": []})",
        R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}, {"x": 1, "y": 0, "id": 2}],
            "hints": []})",
        R"({"bricks": [{"x": 0, "y": 0, "id": 6}], "hints": []})",
        R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 0, "y": 0, "id": 99}, {"x": 5, "y": 5}], "hints": []})",
        // The order of the checks, not of the keys.
        R"({"hints": [{"x": "b"}], "bricks": [{"x": "a"}], "height": 2.5, "width": 1.5, "id": 0.5})",
        R"({"hints": [{"x": "b"}], "bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}]})",
        R"({"bricks": [{"d": 1, "y": 0, "x": 1, "id": 6}, {"id": 5, "y": 0, "x": 0}], "hints": [], "id": 3})",
        // A key given twice: the later value counts.
        R"({"id": 1.5, "id": 4, "bricks": [], "hints": []})",
        R"({"id": 4, "id": "x", "bricks": [], "hints": []})",
        R"({"bricks": [{"x": "a"}], "bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}], "hints": []})",
        R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}], "bricks": 3, "hints": []})",
        R"({"bricks": [{"x": 0, "x": 1, "y": 0, "id": 5, "id": 6}, {"x": 0, "y": 0, "id": 5}], "hints": []})",
        // Keys no check reads, holding anything.
        R"({"name": {"bricks": 1, "id": "x", "hints": [[{"x": "q"}]]}, "bricks": [{"x": 0, "y": 0, "id": 5,
            "tag": [{"x": "z"}]}, {"x": 1, "y": 0, "id": 6}], "hints": [], "extra": [1, [2, [3]]]})",
    };
    for (const char* record : records) {
        // With the fault first, the good record shows that nothing of the faulty one carries over
        // into the next. With the fault last, the good record's data must not fill in what the
        // faulty one lacks.
        ExpectAgree(std::string("[") + record + ", " + kGood + "]");
        ExpectAgree(std::string("[") + kGood + ", " + record + "]");
    }
    // The worm's growth limit: cells plus apples.
    std::string apples = R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6})";
    // These bricks come on top of the two already in the list, so it ends up two longer than the
    // limit, whatever the limit is.
    for (int i = 0; i < rules::kMaxWormLength; ++i) apples += R"(, {"x": 0, "y": 1, "id": 4})";
    ExpectAgree("[" + apples + "], \"hints\": []}]");
}

TEST(LevelTextEvents, TextsThatAreNoLevelTextReadAsByTheTree) {
    const std::string good = kGood;
    // The strings with a NUL byte are built with an explicit length, because a plain literal would
    // end at that byte. The two bracket texts differ by a single level of nesting.
    const std::string texts[] = {
        "",
        " ",
        "[",
        "]",
        "[" + good,
        "[" + good + ",]",
        "[" + good + "] x",
        "[" + good + "][]",
        R"({"Items": []})",
        "17",
        "\"levels\"",
        "null",
        "[]",
        "\xEF\xBB\xBF[" + good + "]",
        "[\n  {\"id\": 1,\n   \"bricks\": [}\n]",
        "[{\"id\": 1e400, \"bricks\": [], \"hints\": []}]",
        "[{\"id\": \"\xFF\"}]",
        "[{\"id\": 01}]",
        "[{\"id\": 1} // note\n]",
        "[{\"id\": tru}]",
        std::string(65, '[') + std::string(65, ']'),
        std::string(64, '[') + std::string(64, ']'),
        std::string("[") + std::string("\0", 1) + "]",
        "\xEF\xBB\xBF\xEF\xBB\xBF[]",
        "\xEF\xBB\xBF[" + std::string("\0", 1) + "]",
    };
    for (const std::string& text : texts) ExpectAgree(text);
}

TEST(LevelTextEvents, MangledShippedLevelsReadAsByTheTree) {
    // A few records of the shipped text, cut, with bytes replaced, dropped or put in at random.
    const std::string shipped = ShippedLevels();
    const std::string base = shipped.substr(0, std::min<std::size_t>(shipped.size(), 3000));
    // Characters that JSON itself is made of: punctuation, digits, and the letters of true, false
    // and null. Edits with these often leave text that gets some way into the parser before it
    // fails, or still parses.
    const char kBytes[] = "[]{},:\"0123456789-.eE \\xtrufalsn";
    // The seed is fixed and the standard defines this generator's output, so every run makes the
    // same texts and a failure can be repeated.
    std::mt19937 random(20270103);
    for (int n = 0; n < 1500; ++n) {
        std::string text = base;
        // One to three edits, each applied to the result of the one before.
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
            const std::size_t at = random() % text.size();
            // The size of the array includes the terminating NUL; subtracting 1 keeps it from
            // being picked.
            const char byte = kBytes[random() % (sizeof kBytes - 1)];
            switch (random() % 4) {
                case 0:
                    text[at] = byte;
                    break;
                case 1:
                    text.erase(at, 1);
                    break;
                case 2:
                    text.insert(at, 1, byte);
                    break;
                default:
                    // Cuts the text at the chosen place. Position 0 leaves nothing, which the
                    // check below the switch handles.
                    text.resize(at);
                    break;
            }
            // A cut or an erase can empty the text, and the next edit takes a remainder by its
            // size, which must not be zero.
            if (text.empty()) text = "[";
        }
        ExpectAgree(text);
        // Stops at the first text the readers disagree on, so the log shows one case instead of
        // hundreds.
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

}  // namespace
