// Reading, writing, importing and exporting the player's own levels.
#include "levels/user_levels.h"

#include <nlohmann/json.hpp>

#include "levels/data_map_json.h"
#include "platform/json/files.h"
#include "platform/json/record.h"
#include "platform/log/log.h"
#include "platform/store/prefs.h"
#include "rules/level_text.h"

using platform::Log;

UserLevels::UserLevels(std::string path) : path_(std::move(path)) {}

void UserLevels::Load() {
    levels_.clear();
    notice_.clear();
    writable_ = true;
    // The preference store's file: regular files only, size-capped, written atomically.
    platform::DiskPrefFile file(path_);
    std::string problem;
    auto text = file.Read(&problem);
    if (!text) return;  // no file yet
    if (problem.empty()) {
        LevelTextCheck check = CheckLevelText(*text);
        if (!check.readable) {
            problem = check.error;
        } else {
            levels_ = std::move(check.maps);
        }
    }
    if (problem.empty()) return;
    levels_.clear();
    std::string aside = file.SetAside();
    if (platform::FileExists(path_)) {
        // It could not be moved: it stays where it is, and nothing is written over it.
        writable_ = false;
        notice_ = "Your levels file " + path_ + " is damaged (" + problem + "); " + aside +
                  ". Nothing will be saved until it is fixed or removed.";
    } else {
        notice_ = "Your levels file was damaged (" + problem + "). It is " + aside +
                  "; a new list has been started.";
    }
    Log::Write("my levels: " + notice_);
}

bool UserLevels::Save() {
    if (!writable_) return false;
    std::string error;
    if (platform::DiskPrefFile(path_).Write(WriteLevelText(levels_), &error)) return true;
    notice_ = "Your levels could not be saved: " + error;
    Log::Write("my levels: " + notice_);
    return false;
}

bool UserLevels::Add(const DataMap& level, int* index) {
    levels_.push_back(level);
    if (index) *index = static_cast<int>(levels_.size()) - 1;
    return Save();
}

bool UserLevels::Replace(int index, const DataMap& level) {
    if (index < 0 || index >= static_cast<int>(levels_.size())) return false;
    levels_[static_cast<size_t>(index)] = level;
    return Save();
}

bool UserLevels::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(levels_.size())) return false;
    levels_.erase(levels_.begin() + index);
    return Save();
}

bool UserLevels::Duplicate(int index, int* copy) {
    if (index < 0 || index >= static_cast<int>(levels_.size())) return false;
    levels_.insert(levels_.begin() + index + 1, levels_[static_cast<size_t>(index)]);
    if (copy) *copy = index + 1;
    return Save();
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

}  // namespace

std::string WriteLevelText(const std::vector<DataMap>& levels) {
    std::string s = "[\n";
    for (size_t i = 0; i < levels.size(); ++i) {
        const DataMap& m = levels[i];
        s += "  {\"id\": " + std::to_string(m.id) + ", \"width\": " + std::to_string(m.width) +
             ", \"height\": " + std::to_string(m.height) + ",\n   \"bricks\": [";
        s += Lines(m.bricks, BrickText, [](const DataBricks& b) { return b.y; });
        s += "],\n   \"hints\": [";
        s += Lines(m.hints, HintText, [](const DataHint&) { return 0; });
        s += i + 1 < levels.size() ? "]},\n" : "]}\n";
    }
    return s + "]\n";
}

LevelImport ReadImportedLevels(const std::string& text) {
    LevelImport out;
    // The one level reader says what is malformed; the editor adds its own board bounds. A board
    // that cannot be played yet (no worm, say) is taken: the editor is where it is finished.
    rules::LevelText read = rules::ReadLevelText(text);
    if (!read.error.empty()) {
        out.error = read.error;
        return out;
    }
    for (size_t i = 0; i < read.records.size(); ++i) {
        const rules::LevelRecord& r = read.records[i];
        std::string where = "record " + std::to_string(i);
        auto leaveOut = [&](const std::string& why) { out.problems.push_back(where + ": " + why); };
        if (r.malformed) {
            leaveOut(r.error);
            continue;
        }
        const rules::RecordFields& m = r.fields;
        if (m.width < 1 || m.height < 1 || m.width > kUserLevelMaxWidth || m.height > kUserLevelMaxHeight) {
            leaveOut("a board of " + std::to_string(m.width) + " x " + std::to_string(m.height) +
                     " cells; the editor takes 1 x 1 to " + std::to_string(kUserLevelMaxWidth) + " x " +
                     std::to_string(kUserLevelMaxHeight));
            continue;
        }
        bool inside = true;
        for (size_t b = 0; b < m.bricks.size() && inside; ++b) {
            const rules::BrickRecord& k = m.bricks[b];
            if (k.x < 0 || k.y < 0 || k.x >= m.width || k.y >= m.height) {
                leaveOut("brick " + std::to_string(b) + " at (" + std::to_string(k.x) + ", " +
                         std::to_string(k.y) + ") lies outside its " + std::to_string(m.width) + " x " +
                         std::to_string(m.height) + " board");
                inside = false;
            } else if (!rules::BrickFromCode(k.id)) {
                leaveOut("brick " + std::to_string(b) + " has the unknown cell code " + std::to_string(k.id));
                inside = false;
            }
        }
        if (inside) out.levels.push_back(DataMapOf(m));
    }
    if (out.levels.empty() && out.problems.empty()) out.error = "the level text holds no level records";
    return out;
}

// ---------------------------------------------------------------- the editor's draft

bool WriteEditorDraft(const std::string& path, const EditorDraft& draft, std::string* error) {
    std::string text = "{\"slot\": " + std::to_string(draft.slot) +
                       ",\n \"levels\": " + WriteLevelText({draft.level}) + "}\n";
    return platform::DiskPrefFile(path).Write(text, error);
}

std::optional<EditorDraft> ReadEditorDraft(const std::string& path, std::string* problem) {
    problem->clear();
    auto text = platform::DiskPrefFile(path).Read(problem);
    if (!text || !problem->empty()) return std::nullopt;
    auto j = platform::ParseJson(*text, problem);
    if (!j) return std::nullopt;
    if (!j->is_object() || !j->contains("slot") || !(*j)["slot"].is_number_integer() ||
        !j->contains("levels")) {
        *problem = "not an editor draft";
        return std::nullopt;
    }
    LevelImport in = ReadImportedLevels((*j)["levels"].dump());
    if (!in.error.empty() || in.levels.size() != 1) {
        *problem = !in.error.empty()      ? in.error
                   : !in.problems.empty() ? in.problems.front()
                                          : "not one level";
        return std::nullopt;
    }
    EditorDraft draft;
    draft.level = in.levels.front();
    long long slot = (*j)["slot"].get<long long>();
    draft.slot = slot >= 0 && slot <= (1 << 30) ? static_cast<int>(slot) : -1;
    return draft;
}
