// The player's own levels: one level text (the format of the shipped level file) in the data
// folder, read when the editor opens and written atomically after every change. A file that
// cannot be read is kept aside under another name and never written over.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "levels/data_map.h"

// The largest board the gameplay screen shows at a readable size.
inline constexpr int kUserLevelMaxWidth = 12;
inline constexpr int kUserLevelMaxHeight = 16;

class UserLevels {
  public:
    static constexpr const char* kFileName = "mylevels.json";

    explicit UserLevels(std::string path);

    // Reads the file; a missing file is an empty list. A damaged one is moved aside, the list
    // starts empty and Notice() says where the old file went.
    void Load();
    const std::vector<DataMap>& Levels() const { return levels_; }
    const std::string& Path() const { return path_; }
    // What the player should know about the file: that it was damaged and kept aside, or that a
    // write failed. Empty when all is well.
    const std::string& Notice() const { return notice_; }

    // Each change is written at once; false (with Notice() set) when the write failed.
    bool Add(const DataMap& level, int* index = nullptr);
    bool Replace(int index, const DataMap& level);
    bool Remove(int index);
    bool Duplicate(int index, int* copy = nullptr);

  private:
    bool Save();
    std::string path_;
    std::vector<DataMap> levels_;
    std::string notice_;
    bool writable_ = true;  // false while a damaged file could not be moved aside
};

// A list of level records as a level text: one group of lines per record, one line per row of
// bricks, as the shipped level file is laid out.
std::string WriteLevelText(const std::vector<DataMap>& levels);

// The outcome of reading a level text that a player brings in.
struct LevelImport {
    std::vector<DataMap> levels;        // the records that can be edited
    std::vector<std::string> problems;  // one line per record left out, naming it ("record 2: ...")
    std::string error;                  // set when the text is not a level text at all
};

// Reads every record that the editor can take: it must be readable by the game, have both arrays,
// fit the editor's largest board and keep its cells inside its own width and height.
LevelImport ReadImportedLevels(const std::string& text);

// The board the editor had open with changes not yet saved, kept beside the list when the editor
// is left or the game is sent to the background, so that quitting does not lose it. slot is its
// place in the list (-1 for a level not saved yet).
struct EditorDraft {
    static constexpr const char* kFileName = "editor-draft.json";
    DataMap level;
    int slot = -1;
};
// Writes the draft atomically; false with error set when the write failed.
bool WriteEditorDraft(const std::string& path, const EditorDraft& draft, std::string* error);
// The draft in path; nothing when there is none, or (with problem set) when it cannot be read
// as a draft of one level the editor can take.
std::optional<EditorDraft> ReadEditorDraft(const std::string& path, std::string* problem);
