// The player's own levels: one level text (the format of the shipped level file) in the data
// folder, read when the editor opens and written atomically after every change. A file that
// cannot be read is kept aside under another name and never written over; what can still be read
// from it can be brought back into the list.
//
// Each record carries keys of its own beside the game's: "levelId" (stable, never reused, never
// a place in the list), "name", "author" and "proof". The game's level reader does not read them, so the
// file stays a level pack that `wriggle --levels` plays and `wriggle-solve` proves.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "levels/data_map.h"
#include "rules/file_limits.h"

// The largest board the gameplay screen shows at a readable size.
inline constexpr int kUserLevelMaxWidth = 12;
inline constexpr int kUserLevelMaxHeight = 16;

// The most the levels file may hold. The same bound is checked before every write and on every
// read (of the list, an import, the editor's draft), so a list that could be written can always be
// read back.
inline constexpr size_t kUserLevelsMaxBytes = limits::kUserLevelsBytes;

// One of the player's levels: the record the game plays and what names it.
struct UserLevel {
    DataMap map;
    std::string levelId;  // empty until the list gives it one
    std::string name;
    std::string author;
    // What the solver said when it was saved: "solvable", "unsolvable", "unknown" (too big to
    // prove), empty when it was saved before an answer.
    std::string proof;
};

class UserLevels {
  public:
    static constexpr const char* kFileName = "mylevels.json";

    // maxBytes: the most the file may hold (smaller only in tests).
    explicit UserLevels(std::string path, size_t maxBytes = kUserLevelsMaxBytes);

    // Reads the file; a missing file is an empty list. A damaged one is moved aside, the list
    // starts empty, Notice() says where the old file went and Salvage() what can be read from it.
    void Load();
    const std::vector<UserLevel>& Levels() const { return levels_; }
    const std::string& Path() const { return path_; }
    // What the player should know about the file: that it was damaged and kept aside, or that a
    // write failed. Empty when all is well.
    const std::string& Notice() const { return notice_; }
    // The place of the level with this id; -1 when no level has it (or the id is empty).
    int IndexOf(const std::string& levelId) const;

    // Each change is written at once, or not made: on false the list is as it was and Notice()
    // says why. A level without an id or a name gets a new id and "My level N".
    bool Add(UserLevel level, int* index = nullptr);
    // Adds every level with one write; refused whole when the list would grow past its limit.
    bool AddAll(std::vector<UserLevel> levels);
    bool Replace(int index, const DataMap& level, const std::string& proof);  // keeps its id and name
    bool Rename(int index, const std::string& name);
    bool Remove(int index);
    bool Duplicate(int index, int* copy = nullptr);

    // The file set aside at the last Load (empty when none), and the levels still readable in it.
    const std::string& AsidePath() const { return aside_; }
    std::vector<UserLevel> Salvage() const;
    // How many levels Salvage() found when the file was set aside (0 once they are brought back).
    size_t Salvageable() const { return salvageable_; }
    // Adds what can be read from the file set aside; the number brought back, or -1 on failure.
    int BringBack();

    // "My level N" with the smallest N from the list's size + 1 up that no level is named.
    std::string DefaultName() const;

  private:
    bool Commit(std::vector<UserLevel> next);
    std::string path_;
    std::vector<UserLevel> levels_;
    std::string notice_;
    std::string aside_;
    size_t maxBytes_;
    size_t salvageable_ = 0;
    bool writable_ = true;  // false while a damaged file could not be moved aside
};

// A new level id: 16 hex digits, random.
std::string NewLevelId();

// The text without a leading UTF-8 byte-order mark.
std::string_view SkipByteOrderMark(std::string_view text);

// A list of level records as a level text: one group of lines per record, one line per row of
// bricks, as the shipped level file is laid out.
std::string WriteLevelText(const std::vector<DataMap>& levels);
// The same with each level's id, name and author in keys of their own.
std::string WriteUserLevelText(const std::vector<UserLevel>& levels);

// The outcome of reading a level text that a player brings in.
struct LevelImport {
    std::vector<UserLevel> levels;      // the records that can be edited
    std::vector<int> numbers;           // each one's record number in the text, from 1
    std::vector<std::string> problems;  // one line per record left out, naming it ("record 2: ...")
    std::string error;                  // set when the text is not a level text at all
};

// Reads every record that the editor can take: it must be readable by the game, have both arrays,
// fit the editor's largest board and keep its cells inside its own width and height. Records are
// counted from 1, as the list counts its levels.
LevelImport ReadImportedLevels(std::string_view text);
// The records that can still be read from a damaged level text: every complete object at the top
// level of the array up to where the text breaks off, read as an import reads them.
LevelImport SalvageLevelText(std::string_view text);

// The board the editor has open with changes not yet saved, kept beside the list within a second
// of every change, so that neither a quit nor a crash loses it. It names its level by id, never by
// place: the list may change under it.
struct EditorDraft {
    static constexpr const char* kFileName = "editor-draft.json";
    UserLevel level;  // level.levelId: the level it edits, empty for one not saved yet
};
// Writes the draft atomically; false with error set when the write failed.
bool WriteEditorDraft(const std::string& path, const EditorDraft& draft, std::string* error);
// The draft in path; nothing when there is none, or (with problem set) when it cannot be read
// as a draft of one level the editor can take.
std::optional<EditorDraft> ReadEditorDraft(const std::string& path, std::string* problem);

// Reads a file of the player's within the levels file's limit: nullopt when there is no file,
// else its text, or an empty text with problem set (not a regular file, too large, unreadable).
std::optional<std::string> ReadPlayerFile(const std::string& path, std::string* problem,
                                          size_t maxBytes = kUserLevelsMaxBytes);
