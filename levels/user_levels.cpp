// Reading, writing, importing and exporting the player's own levels.
#include "levels/user_levels.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <unordered_set>

#include "levels/data_map_json.h"
#include "platform/json/files.h"
#include "platform/json/record.h"
#include "platform/log/log.h"
#include "platform/store/prefs.h"
#include "rules/level_text.h"

using platform::Log;
namespace fs = std::filesystem;

namespace {

// NamesText writes these keys and ReadUserRecord reads them, so both sides must share them. Under
// a changed spelling, levels already saved would read as having no id, name, author or proof.
constexpr const char* kKeyLevelId = "levelId";
constexpr const char* kKeyName = "name";
constexpr const char* kKeyAuthor = "author";
constexpr const char* kKeyProof = "proof";
// Also a signal: Load compares an import's error with this text to tell a list emptied by the
// player from a damaged file.
constexpr const char* kNoRecords = "the text holds no level records";

// Whole megabytes, rounded down by the shift: 3500000 bytes gives "3 MB". Below 2^20 the bytes are
// spelled out, so the text never says "0 MB".
std::string Megabytes(size_t bytes) {
    return bytes < (size_t{1} << 20) ? std::to_string(bytes) + " bytes" : std::to_string(bytes >> 20) + " MB";
}

// Moves a damaged file out of the way under a name not taken yet; the new name, or empty.
std::string SetAside(const std::string& path, std::string* why) {
    std::error_code ec;
    std::string aside = path + ".damaged";
    // Tries ".damaged", then ".damaged-1", ".damaged-2" and so on. The free name must be found
    // first, because a rename replaces an existing file on POSIX systems and would destroy a copy
    // kept earlier.
    for (int i = 1; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++i)
        aside = path + ".damaged-" + std::to_string(i);
    fs::rename(path, aside, ec);
    if (!ec) return aside;
    *why = "it could not be kept as " + aside + " (" + ec.message() + ") and is left in place";
    return "";
}

}  // namespace

// The result is a view into the caller's text, which must outlive it.
std::string_view SkipByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

// Callers have to look at both results: an empty text with an empty problem is a file that really
// is empty, while the same text with a problem set is a failed read.
std::optional<std::string> ReadPlayerFile(const std::string& path, std::string* problem, size_t maxBytes) {
    problem->clear();
    std::error_code ec;
    // symlink_status does not follow links, so a link to nowhere is not taken for a missing file,
    // which Load would treat as an empty list ready to be saved over.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return std::nullopt;
    std::string error;
    auto text = platform::ReadTextFile(path, &error);
    if (!text) {
        // The reader's message ends with the path, which the caller names itself.
        std::string suffix = ": " + path;
        // With path "a.json", "cannot open: a.json" becomes "cannot open". The size test comes
        // first because the subtraction is unsigned and would wrap around for a message shorter
        // than the suffix.
        if (error.size() > suffix.size() &&
            error.compare(error.size() - suffix.size(), suffix.size(), suffix) == 0)
            error.resize(error.size() - suffix.size());
        *problem = error;
        return std::string();
    }
    // A text of exactly maxBytes passes, as it does in Commit; the two comparisons must agree, or
    // a list that was saved could be refused at the next start.
    if (text->size() > maxBytes) {
        *problem = "is larger than " + Megabytes(maxBytes);
        return std::string();
    }
    return text;
}

std::string NewLevelId() {
    // Seeded once, at the first call. The clock is mixed in so that runs still differ where
    // random_device yields a fixed sequence.
    static std::mt19937_64 random{
        std::random_device{}() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static const char* kHex = "0123456789abcdef";
    uint64_t v = random();
    std::string id(16, '0');
    // Fills from the last digit backwards, four bits at a time, so leading zeros stay: 0x2f ends
    // in "002f" and the id is always 16 long.
    for (int i = 15; i >= 0; --i, v >>= 4) id[static_cast<size_t>(i)] = kHex[v & 15];
    return id;
}

UserLevels::UserLevels(std::string path, size_t maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {}

// Reading is all or nothing: one refused record condemns the whole file. Commit rewrites the file
// from levels_, so a record skipped quietly here would vanish from disk at the next change. All
// state is reset first, so a reload carries nothing over.
void UserLevels::Load() {
    levels_.clear();
    notice_.clear();
    aside_.clear();
    salvageable_ = 0;
    writable_ = true;
    std::string problem;
    auto text = ReadPlayerFile(path_, &problem, maxBytes_);
    if (!text) return;  // no file yet
    if (problem.empty()) {
        LevelImport in = ReadImportedLevels(*text);
        // A list whose every level was deleted is written as an empty array: an empty list.
        if (!in.error.empty() && in.error != kNoRecords)
            problem = in.error;
        else if (!in.problems.empty())
            problem = in.problems.front();
        else
            levels_ = std::move(in.levels);
        // Ids are what the editor's draft is bound to: each must name one level.
        std::unordered_set<std::string> ids;
        for (size_t i = 0; problem.empty() && i < levels_.size(); ++i) {
            // Of two levels sharing an id the first keeps it, since insert fails only for the
            // later one. New ids and names given here stay in memory until the next Commit writes
            // them.
            while (levels_[i].levelId.empty() || !ids.insert(levels_[i].levelId).second)
                levels_[i].levelId = NewLevelId();
            if (levels_[i].name.empty()) levels_[i].name = "My level " + std::to_string(i + 1);
        }
    }
    if (problem.empty()) return;
    levels_.clear();
    std::string why;
    aside_ = SetAside(path_, &why);
    if (aside_.empty()) {
        // It could not be moved: it stays where it is, and nothing is written over it.
        writable_ = false;
        notice_ = "Your levels file " + path_ + " is damaged (" + problem + "); " + why +
                  ". Nothing will be saved until it is fixed or removed.";
    } else {
        // The player is shown where the text breaks; the reader's whole account goes to the log.
        const std::string where =
            problem.rfind("line ", 0) == 0 ? problem.substr(0, problem.find(": ")) : problem;
        notice_ = "Your levels file was damaged (" + where + "). It is kept as " + aside_ +
                  "; a new list has been started.";
        // Needs aside_ already set, as Salvage reads that file. Just the count is kept; BringBack
        // reads the file again.
        size_t readable = salvageable_ = Salvage().size();
        if (readable > 0)
            notice_ += " " + std::to_string(readable) + (readable == 1 ? " level" : " levels") +
                       " can still be read from it: press Bring back.";
    }
    // The problem is added in brackets when the notice holds only its shortened form.
    Log::Write("my levels: " + notice_ +
               (notice_.find(problem) == std::string::npos ? " (" + problem + ")" : ""));
}

// Reads with the default limit of ReadPlayerFile, not with maxBytes_. Any read problem gives an
// empty list rather than a notice.
std::vector<UserLevel> UserLevels::Salvage() const {
    if (aside_.empty()) return {};
    std::string problem;
    auto text = ReadPlayerFile(aside_, &problem);
    if (!text || !problem.empty()) return {};
    return SalvageLevelText(*text).levels;
}

int UserLevels::BringBack() {
    std::vector<UserLevel> found = salvageable_ > 0 ? Salvage() : std::vector<UserLevel>{};
    if (found.empty()) {
        notice_ = "Nothing can be read from " + aside_ + ".";
        return -1;
    }
    int count = static_cast<int>(found.size());
    // On failure salvageable_ keeps its value, so the player can try again; Commit has then set
    // the notice.
    if (!AddAll(std::move(found))) return -1;
    salvageable_ = 0;  // brought back once: a second press would add them twice
    return count;
}

int UserLevels::IndexOf(const std::string& levelId) const {
    if (levelId.empty()) return -1;
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].levelId == levelId) return static_cast<int>(i);
    return -1;
}

namespace {
// The ids and names in use, to give a new level ones of its own.
struct Taken {
    // A snapshot of the list as it stands; Fill keeps it current, so one Taken can serve a whole
    // batch.
    explicit Taken(const std::vector<UserLevel>& levels) : count(levels.size()) {
        for (const UserLevel& l : levels) {
            ids.insert(l.levelId);
            names.insert(l.name);
        }
    }
    // Gives the level a new id when it has none or another level's, and "My level N" when it has
    // no name, N from the list's size + 1 up; then counts it in.
    void Fill(UserLevel& level) {
        while (level.levelId.empty() || ids.count(level.levelId)) level.levelId = NewLevelId();
        // With three levels, one of them named "My level 4", n starts at 4, finds that name in use
        // and settles on "My level 5". Setting the name ends the loop.
        for (size_t n = count + 1; level.name.empty(); ++n)
            if (std::string name = "My level " + std::to_string(n); !names.count(name)) level.name = name;
        ids.insert(level.levelId);
        names.insert(level.name);
        ++count;
    }
    std::unordered_set<std::string> ids, names;
    size_t count;
};

// Runs a probe through Fill, so the name offered is the one Add would give. The placeholder id
// spares drawing a random one.
std::string FirstFreeName(const std::vector<UserLevel>& levels) {
    UserLevel probe;
    probe.levelId = "-";
    Taken(levels).Fill(probe);
    return probe.name;
}
}  // namespace

std::string UserLevels::DefaultName() const {
    return FirstFreeName(levels_);
}

// Every change to the list passes through here. The callers edit a copy, and levels_ takes it over
// only after the write succeeded, so memory and file stay in step. When writing is off, the notice
// from Load stands.
bool UserLevels::Commit(std::vector<UserLevel> next) {
    if (!writable_) return false;
    std::string text = WriteUserLevelText(next);
    if (text.size() > maxBytes_) {
        notice_ = "That would make your levels file larger than " + Megabytes(maxBytes_) +
                  " (the most it may hold); nothing was changed.";
        return false;
    }
    std::string error;
    if (!platform::DiskPrefFile(path_).Write(text, &error)) {
        notice_ = "Your levels could not be saved: " + error;
        Log::Write("my levels: " + notice_);
        return false;
    }
    levels_ = std::move(next);
    return true;
}

bool UserLevels::Add(UserLevel level, int* index) {
    std::vector<UserLevel> next = levels_;
    // Fill runs before the level joins the list, so that it is not compared with itself.
    Taken(next).Fill(level);
    next.push_back(std::move(level));
    if (!Commit(std::move(next))) return false;
    if (index) *index = static_cast<int>(levels_.size()) - 1;
    return true;
}

bool UserLevels::AddAll(std::vector<UserLevel> levels) {
    std::vector<UserLevel> next = levels_;
    // One Taken for the batch keeps the new levels distinct from each other too: two unnamed ones
    // added to a list of two become "My level 3" and "My level 4".
    Taken taken(next);
    for (UserLevel& l : levels) {
        taken.Fill(l);
        next.push_back(std::move(l));
    }
    return Commit(std::move(next));
}

// The proof is replaced together with the board, because the old verdict was about the old board.
// The author stays, like the id and name.
bool UserLevels::Replace(int index, const DataMap& level, const std::string& proof) {
    if (index < 0 || index >= static_cast<int>(levels_.size())) return false;
    std::vector<UserLevel> next = levels_;
    next[static_cast<size_t>(index)].map = level;
    next[static_cast<size_t>(index)].proof = proof;
    return Commit(std::move(next));
}

bool UserLevels::Rename(int index, const std::string& name) {
    // An empty name is refused because Load would replace it with a numbered one.
    if (index < 0 || index >= static_cast<int>(levels_.size()) || name.empty()) return false;
    std::vector<UserLevel> next = levels_;
    next[static_cast<size_t>(index)].name = name;
    return Commit(std::move(next));
}

bool UserLevels::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(levels_.size())) return false;
    std::vector<UserLevel> next = levels_;
    next.erase(next.begin() + index);
    // Removing the last level writes an empty array, which Load accepts as an empty list.
    return Commit(std::move(next));
}

bool UserLevels::Duplicate(int index, int* copy) {
    if (index < 0 || index >= static_cast<int>(levels_.size())) return false;
    std::vector<UserLevel> next = levels_;
    UserLevel twin = levels_[static_cast<size_t>(index)];
    // Cleared so that Fill gives the copy an id and a name of its own; board, author and proof
    // carry over. The copy goes right behind the original, so a copy of level 2 lands at 3 and the
    // former 3 moves to 4.
    twin.levelId.clear();
    twin.name.clear();
    Taken(next).Fill(twin);
    next.insert(next.begin() + index + 1, std::move(twin));
    if (!Commit(std::move(next))) return false;
    if (copy) *copy = index + 1;
    return true;
}

// ---------------------------------------------------------------- the level text

namespace {

std::string BrickText(const DataBricks& b) {
    return "{\"x\": " + std::to_string(b.x) + ", \"y\": " + std::to_string(b.y) +
           ", \"id\": " + std::to_string(b.id) + "}";
}

std::string HintText(const DataHint& h) {
    return "{\"x\": " + std::to_string(h.x) + ", \"y\": " + std::to_string(h.y) +
           ", \"d\": " + std::to_string(h.d) + "}";
}

// Items three to a line, each line indented; a new line wherever rowOf changes.
template <class T, class Text, class Row>
std::string Lines(const std::vector<T>& items, Text text, Row rowOf) {
    std::string s;
    int onLine = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // Four bricks in row 0 and one in row 1 give lines of 3, 1 and 1. The test for i == 0 must
        // stay first: it keeps items[i - 1] from reading before the start.
        bool newLine = i == 0 || onLine == 3 || rowOf(items[i]) != rowOf(items[i - 1]);
        if (newLine) {
            s += i == 0 ? "\n     " : ",\n     ";
            onLine = 0;
        } else {
            s += ", ";
        }
        s += text(items[i]);
        ++onLine;
    }
    return s;
}

// One record; names holds its own keys (already written as text) or is empty.
std::string RecordText(const DataMap& m, const std::string& names) {
    // names must begin with a space and end with a comma, as NamesText builds it, since it is set
    // between the height's comma and the bricks key.
    std::string s = "  {\"id\": " + std::to_string(m.id) + ", \"width\": " + std::to_string(m.width) +
                    ", \"height\": " + std::to_string(m.height) + "," + names + "\n   \"bricks\": [";
    s += Lines(m.bricks, BrickText, [](const DataBricks& b) { return b.y; });
    s += "],\n   \"hints\": [";
    // A constant row means that hints break only after every third item.
    s += Lines(m.hints, HintText, [](const DataHint&) { return 0; });
    return s + "]}";
}

template <class T, class Record>
std::string ListText(const std::vector<T>& items, Record record) {
    std::string s = "[\n";
    // The comma goes only between records, as JSON allows none after the last.
    for (size_t i = 0; i < items.size(); ++i) s += record(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
    return s + "]\n";
}

std::string NamesText(const UserLevel& l) {
    auto quoted = [](const std::string& v) {
        // The replace handler swaps invalid UTF-8 for the replacement character; the default
        // handler would throw, and a stray byte in a name would stop the save.
        return nlohmann::json(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string s = " \"" + std::string(kKeyLevelId) + "\": " + quoted(l.levelId) + ", \"" + kKeyName +
                    "\": " + quoted(l.name);
    // Left out when empty; TextKey reads an absent key as empty, so nothing is lost on the way
    // back.
    if (!l.author.empty()) s += ", \"" + std::string(kKeyAuthor) + "\": " + quoted(l.author);
    if (!l.proof.empty()) s += ", \"" + std::string(kKeyProof) + "\": " + quoted(l.proof);
    return s + ",";
}

// A text key of a record's own, or empty when it is absent or not a string.
std::string TextKey(const nlohmann::json& r, const char* key) {
    auto it = r.find(key);
    return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string WriteLevelText(const std::vector<DataMap>& levels) {
    return ListText(levels, [](const DataMap& m) { return RecordText(m, ""); });
}

std::string WriteUserLevelText(const std::vector<UserLevel>& levels) {
    return ListText(levels, [](const UserLevel& l) { return RecordText(l.map, NamesText(l)); });
}

namespace {

// One record as the editor takes it, or (with why set) the reason it is left out.
// read: the level reader's reading of this record, when the whole text was read at once.
std::optional<UserLevel> ReadUserRecord(const nlohmann::json& r, const rules::LevelRecord* read,
                                        const std::string& where, std::string* why) {
    auto leaveOut = [&](const std::string& reason) -> std::optional<UserLevel> {
        *why = where + ": " + reason;
        return std::nullopt;
    };
    // The one level reader says what is malformed; the editor adds its bounds and keeps its own keys.
    // A board that cannot be played yet (no worm, say) is taken: the editor is where it is finished.
    rules::LevelText one;
    // Without a shared reading the record is wrapped in an array of its own and read alone. one is
    // declared outside this block because read points into it until the function ends.
    if (!read) {
        one = rules::ReadLevelText("[" + r.dump() + "]");
        if (!one.error.empty()) return leaveOut(one.error);
        read = &one.records.front();
    }
    if (read->malformed) return leaveOut(read->error);
    UserLevel level;
    level.map = DataMapOf(read->fields);
    const DataMap& m = level.map;
    if (m.width < 1 || m.height < 1 || m.width > kUserLevelMaxWidth || m.height > kUserLevelMaxHeight)
        return leaveOut("a board of " + std::to_string(m.width) + " x " + std::to_string(m.height) +
                        " cells; the editor takes 1 x 1 to " + std::to_string(kUserLevelMaxWidth) + " x " +
                        std::to_string(kUserLevelMaxHeight));
    for (size_t b = 0; b < m.bricks.size(); ++b) {
        const DataBricks& k = m.bricks[b];
        // Cells count from 0, so on a board 5 wide the last valid x is 4.
        if (k.x < 0 || k.y < 0 || k.x >= m.width || k.y >= m.height)
            return leaveOut("brick " + std::to_string(b) + " at (" + std::to_string(k.x) + ", " +
                            std::to_string(k.y) + ") lies outside its " + std::to_string(m.width) + " x " +
                            std::to_string(m.height) + " board");
        if (!rules::BrickFromCode(k.id))
            return leaveOut("brick " + std::to_string(b) + " has the unknown cell code " +
                            std::to_string(k.id));
    }
    // Missing keys are no reason to refuse a record: the list fills in an empty id or name when it
    // takes the level.
    level.levelId = TextKey(r, kKeyLevelId);
    level.name = TextKey(r, kKeyName);
    level.author = TextKey(r, kKeyAuthor);
    level.proof = TextKey(r, kKeyProof);
    return level;
}

}  // namespace

LevelImport ReadImportedLevels(std::string_view text) {
    LevelImport out;
    auto j = platform::ParseJson(SkipByteOrderMark(text), &out.error);
    if (!j) return out;
    if (!j->is_array()) {
        out.error = "the text is not a level text: it must be a JSON array of level records";
        return out;
    }
    // The level reader reads the whole text once; record by record only if it reads it otherwise.
    rules::LevelText all = rules::ReadLevelText(SkipByteOrderMark(text));
    // Records are paired by index, which holds only if both readers count the same number.
    // Otherwise each record is read alone, so that one bad record does not take the others with
    // it.
    bool whole = all.error.empty() && all.records.size() == j->size();
    for (size_t i = 0; i < j->size(); ++i) {
        std::string why;
        if (auto level = ReadUserRecord((*j)[i], whole ? &all.records[i] : nullptr,
                                        "record " + std::to_string(i + 1), &why)) {
            out.levels.push_back(std::move(*level));
            // Kept parallel to levels: if record 2 of 3 is left out, numbers holds 1 and 3.
            out.numbers.push_back(static_cast<int>(i + 1));
        } else
            out.problems.push_back(why);
    }
    // Reached with an empty array only; when every record was refused, problems tells why and
    // error stays empty.
    if (out.levels.empty() && out.problems.empty()) out.error = kNoRecords;
    return out;
}

LevelImport SalvageLevelText(std::string_view text) {
    text = SkipByteOrderMark(text);
    // Every object that opens and closes at depth 1 of the array, strings skipped over.
    std::string complete = "[";
    // In [{A}, {B}, {C cut short, the bracket raises depth to 1 and each record's brace to 2. A
    // and B return to 1 and are copied; C never closes and is dropped.
    int depth = 0;
    bool inString = false, escaped = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Brackets inside a string must not count, or a level named "a}b" would end its record
        // early. The escaped flag keeps \" from ending the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Only a brace met at depth 1 marks a record's start; those of bricks and hints open
            // deeper and must not move it.
            if (depth == 1 && c == '{') start = i;
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
            if (depth == 1 && c == '}') {
                std::string_view object = text.substr(start, i + 1 - start);
                std::string ignored;
                // An object can balance its braces and still be broken inside. Each is parsed
                // alone first, because one bad object would make the joined array unreadable.
                if (platform::ParseJson(object, &ignored)) {
                    if (complete.size() > 1) complete += ",";
                    complete += object;
                }
            }
            // The array has closed, or a closing bracket came before any opening one; whatever
            // follows is ignored.
            if (depth <= 0) break;
        }
    }
    LevelImport in = ReadImportedLevels(complete + "]");
    // With nothing complete the import reads "[]" and reports an error; here an empty levels list
    // already says so.
    in.error.clear();
    return in;
}

// ---------------------------------------------------------------- the editor's draft

bool WriteEditorDraft(const std::string& path, const EditorDraft& draft, std::string* error) {
    // The draft is stored as a list of one, so the level text's writer and reader serve it too.
    std::string text = "{\"levels\": " + WriteUserLevelText({draft.level}) + "}\n";
    return platform::DiskPrefFile(path).Write(text, error);
}

std::optional<EditorDraft> ReadEditorDraft(const std::string& path, std::string* problem) {
    auto text = ReadPlayerFile(path, problem);
    // Both cases return nothing; the caller tells a missing draft from an unreadable one by
    // whether problem is empty.
    if (!text || !problem->empty()) return std::nullopt;
    auto j = platform::ParseJson(SkipByteOrderMark(*text), problem);
    if (!j) return std::nullopt;
    if (!j->is_object() || !j->contains("levels")) {
        *problem = "not an editor draft";
        return std::nullopt;
    }
    // Turned back into text so that a draft passes the same checks as an import.
    LevelImport in = ReadImportedLevels((*j)["levels"].dump());
    if (!in.error.empty() || in.levels.size() != 1) {
        *problem = !in.error.empty()      ? in.error
                   : !in.problems.empty() ? in.problems.front()
                                          : "not one level";
        return std::nullopt;
    }
    return EditorDraft{in.levels.front()};
}
