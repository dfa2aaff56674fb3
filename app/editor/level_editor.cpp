// The editor, its grid, the list of the player's levels and the test play.
//
// Sections: the session | drawing | editing | the solver | the list | test play
#include "app/editor/level_editor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/editor/level_code.h"
#include "app/game/board_view.h"
#include "app/game/layout/kit.h"
#include "levels/map_manager.h"
#include "platform/ads/ads.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/json/files.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/clipboard.h"
#include "services/manager_ads.h"

using namespace platform;
namespace fs = std::filesystem;

// ============================================================================ the session

namespace {
// One session for the whole program, outside any scene object, so the board, its history and the
// test play's data outlive the scenes: the editor scene is left for a test play and loaded again
// afterwards. Start reads its open flag to tell a first opening from a return.
EditorSession g_session;
}  // namespace

EditorSession& Session() {
    return g_session;
}
void ResetEditorSession() {
    g_session = EditorSession{};
}

// Greedy wrapping at spaces; width counts bytes of a line. With width 4, "a bb ccc" becomes "a
// bb", which is exactly 4, and then "ccc". A word longer than the width is not cut but gets a line
// to itself. An empty text gives an empty result.
std::string WrapText(const std::string& text, size_t width) {
    std::string out, line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        // A cell's coordinates, "(5, 1)", stay on one line.
        if (size_t open = text.find('(', start); open < end && text.find(')', open) > end) {
            // The word is stretched to the first space after the closing bracket. For "(5, 1) is"
            // the first space is at 3 and the bracket closes at 5, so the word ends at 6. A
            // bracket that is not closed takes the rest of the text with it, since both searches
            // then find nothing.
            end = text.find(' ', text.find(')', open));
            if (end == std::string::npos) end = text.size();
        }
        std::string word = text.substr(start, end - start);
        // The 1 is the space that would join the word to the line. An empty line takes its word
        // whatever the length, or a long word would leave an empty line before it.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += (out.empty() ? "" : "\n") + line;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
    return out;
}

// ============================================================================ drawing

namespace {

// "1 move", "3 moves", "1,250,000 states".
std::string Count(size_t n, const char* one, const char* many) {
    // The commas go in from the right, so an insertion does not shift the places still to come:
    // 1250000 has 7 digits, gets one at 4 ("1250,000"), then one at 1 ("1,250,000"), and stops at
    // 1. Zero takes the plural.
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits + " " + (n == 1 ? one : many);
}

#if defined(__EMSCRIPTEN__)
// The browser searches a quarter of each frame on the page's one thread, and its memory is the
// page's: a first search of a million states (about 32 MB, some 15 seconds of frames), and at most
// 16 million (about 512 MB) however often it is asked to keep searching.
constexpr std::uint64_t kFirstStates = 1'000'000;
// KeepSearching multiplies the budget by four, so in the page the searches run with 1, 4 and 16
// million states, and after the third the button stays away.
constexpr std::uint64_t kMostStates = 16'000'000;
#else
// The most a search asked to keep searching may store: about 2 GB of states.
constexpr std::uint64_t kFirstStates = 100'000'000;
constexpr std::uint64_t kMostStates = 64'000'000;
#endif
// Where the search shares the frame's thread, the most of a frame it takes.
constexpr double kSliceSeconds = 0.004;
// The most states the measures' exploration of a solved board keeps (about 60 bytes each, every
// move between them): on the desktop the level report's own bound, so that the figures are the
// report's; in the page a sixth of it.
#if defined(__EMSCRIPTEN__)
constexpr std::uint64_t kMeasureStates = 500'000;
#else
constexpr std::uint64_t kMeasureStates = 3'000'000;
#endif
// The mark of a thing that changes nothing, in a corner of its cell.
constexpr const char* kMarkPicture = "art/editor/mark_nothing.svg";
constexpr float kMarkShare = 0.42f;  // of the cell's side

constexpr const char* kFirstSteps = "Pick a thing below, then tap or drag on the board.";
// The size of the blank board, both when the editor first opens and when the list asks for a new
// level.
constexpr int kDefaultWidth = 8;
constexpr int kDefaultHeight = 6;

std::string CellName(int x, int y) {
    return "cell" + std::to_string(x) + "_" + std::to_string(y);
}

// Degrees counter-clockwise from the right, in the range of atan2, with y growing upward as on the
// board: from (2, 1) to (2, 2) is 90, and to (1, 1) is 180.
float AngleTo(EditorCell from, EditorCell to) {
    return std::atan2(static_cast<float>(to.y - from.y), static_cast<float>(to.x - from.x)) * 180.0f /
           3.14159265f;
}

// The picture and turn of one worm segment: the head looks away from its neck, the tail toward
// its neighbour, straight pieces lie along the body, corners join their two neighbours.
std::pair<std::string, float> SegmentPicture(const std::vector<EditorCell>& worm, size_t i) {
    // Shades alternate by the index from the head, so neighbouring pieces differ in shade however
    // the worm bends.
    const char* shade = i % 2 ? "dark" : "light";
    if (worm.size() == 1) return {"skins/default/head_idle.svg", 0};
    if (i == 0) return {"skins/default/head_idle.svg", AngleTo(worm[1], worm[0])};
    // The last index is tested before the body cases, because they read worm[i + 1], which the
    // tail does not have. The single cell was dealt with first for the same reason: the head reads
    // worm[1].
    if (i + 1 == worm.size())
        return {std::string("skins/default/tail_") + shade + ".svg", AngleTo(worm[i], worm[i - 1])};
    EditorCell a = worm[i - 1], b = worm[i + 1], c = worm[i];
    if (a.x == b.x || a.y == b.y)
        return {std::string("skins/default/body_straight_") + shade + ".svg", a.x == b.x ? 90.0f : 0.0f};
    // The corner picture joins left and up; each quarter turn counter-clockwise moves both on.
    auto side = [c](EditorCell n) { return n.x < c.x ? 0 : n.y < c.y ? 1 : n.x > c.x ? 2 : 3; };  // L D R U
    // Sides are numbered counter-clockwise from the left, 0 left, 1 down, 2 right, 3 up, so a turn
    // of the picture adds one to both sides it joins. Neighbours below and to the left give 1 and
    // 0; turn 1 joins sides 1 and 0, so the picture is turned by 90 degrees. Both orders are
    // tried, as the body may run through the corner either way.
    int s1 = side(a), s2 = side(b);
    for (int turn = 0; turn < 4; ++turn) {
        int left = turn % 4, up = (3 + turn) % 4;
        if ((s1 == left && s2 == up) || (s2 == left && s1 == up))
            return {std::string("skins/default/body_corner_") + shade + ".svg",
                    90.0f * static_cast<float>(turn)};
    }
    // Reached when the two neighbours do not lie on adjoining sides, as can happen with cells that
    // do not touch; a straight piece stands there so that the caller still has a picture.
    return {std::string("skins/default/body_straight_") + shade + ".svg", 0};
}

// An empty name means that the cell's own picture is switched off: for a code that is no brick,
// and for the worm's parts, which Draw puts in by their order along the body. A wall shows its top
// surface unless there is ground in the cell above it.
std::string PictureOf(int code, bool groundAbove) {
    const std::optional<rules::Brick> kind = rules::BrickFromCode(code);
    if (!kind) return "";
    if (*kind == rules::Brick::Wall)
        return groundAbove ? "art/board/ground_fill.svg" : "art/board/ground_top.svg";
    const rules::Role role = rules::KindOf(*kind).role;
    if (role == rules::Role::Head || role == rules::Role::Body) return "";  // the worm is drawn whole
    return std::string(rules::KindOf(*kind).art);
}

}  // namespace

// Set in Awake and cleared in OnDestroy, so it is null while no editor scene is up; the list
// checks it before it hands over a board or reports a deletion.
LevelEditor* LevelEditor::instance = nullptr;

LevelEditor::LevelEditor() {
    limits.maxStates = 6'000'000;
    limits.maxSeconds = 4;
}

void LevelEditor::Awake() {
    instance = this;
    // The lower bound wins: in the page the constructor's 6 million come down to 1 million, while
    // on the desktop they stay, being under 100 million. The tests for the button that keeps
    // searching multiply this same value, so it has to be settled before the solver is made.
    limits.maxStates = std::min(limits.maxStates, kFirstStates);
    solver_ = std::make_unique<LiveSolver>(limits, LiveSolver::kDefaultMode, kMeasureStates);
}

// The pointer is cleared only if it is still this editor's, so that an editor that woke in the
// meantime keeps its own. The draft is written last, as a change made within the last moments may
// still be waiting for Update.
void LevelEditor::OnDestroy() {
    if (instance == this) instance = nullptr;
    solver_.reset();
    KeepDraft();
}

// The draft lives in the list's folder, which MyLevels fills in its Awake. Without a list the path
// stays empty, and KeepDraft and RestoreDraft then do nothing with files.
void LevelEditor::Start() {
    if (MyLevels* list = MyLevels::instance; list && !list->exportFolder.empty())
        draftPath_ = (fs::path(list->exportFolder) / EditorDraft::kFileName).string();
    // A paused app can be ended by the system without another frame, so waiting changes are
    // written at once.
    pauseListener_ = engine().ListenPause([this](bool paused) {
        if (paused) KeepDraft();
    });
    EditorSession& s = Session();
    // On the way back from a test play the session is already open, and its board, history and
    // tool are taken as they are. Only a fresh session starts from a blank board, which the draft
    // then replaces if there is one.
    bool fresh = !s.open;
    bool restored = false;
    if (fresh) {
        s.open = true;
        s.board = EditorBoard::Blank(kDefaultWidth, kDefaultHeight);
        restored = RestoreDraft();
    }
    // The scene's objects are new even when the session is not, so the palette's marker, the grid
    // and the search are set up on both paths.
    ChooseTool(s.tool);
    BoardChanged();
    if (restored)
        Message("Your board from last time is back. It is not saved yet.");
    else if (fresh)
        Message(kFirstSteps);
}

// Keeps the time of the first and of the last change not yet written; a negative time means that
// nothing waits. With a change every 0.2 seconds from 10.0 on, the pause of 0.3 in Update does not
// come, but the first time is 0.9 old at 10.9 and the draft is written then.
void LevelEditor::DraftChanged() {
    double now = engine().clock.unscaledTime;
    if (draftFirst_ < 0) draftFirst_ = now;
    draftLast_ = now;
}

// Keeps the file in step with the session: there is a draft while the open board has unsaved
// changes, and otherwise the file is removed, so that an old board does not come back at the next
// start. The waiting times are cleared first, even without a path or when the write fails, or
// Update would call this in every frame.
void LevelEditor::KeepDraft() {
    draftFirst_ = draftLast_ = -1;
    if (draftPath_.empty()) return;
    const EditorSession& s = Session();
    if (s.open && s.unsaved) {
        std::string error;
        if (!WriteEditorDraft(draftPath_, {{s.board.Map(), s.levelId, s.name, "", ""}}, &error))
            Log::Write("editor: the board not saved could not be kept: " + error);
    } else if (FileExists(draftPath_)) {
        // With an error code a failed removal does not throw; the file just stays.
        std::error_code ec;
        fs::remove(draftPath_, ec);
    }
}

// Called by the list when the level open here has been removed from it. The board now exists in
// the session alone, so it loses its id and name, counts as unsaved and is written to the draft
// without the usual wait.
void LevelEditor::LevelLeftTheList() {
    EditorSession& s = Session();
    s.levelId.clear();
    s.name.clear();
    s.unsaved = true;
    KeepDraft();
    Redraw();
    Message("This board's level was deleted; Save keeps the board as a new level.");
}

// False means that the caller's blank board stays, both when there is no draft and when it cannot
// be read; the second case leaves a line in the log. The undo history is not part of a draft, so a
// restored board starts without one.
bool LevelEditor::RestoreDraft() {
    if (draftPath_.empty()) return false;
    std::string problem;
    auto draft = ReadEditorDraft(draftPath_, &problem);
    if (!draft) {
        if (!problem.empty())
            Log::Write("editor: the board kept in " + draftPath_ + " is left out: " + problem);
        return false;
    }
    EditorSession& s = Session();
    s.board = EditorBoard(draft->level.map);
    // Its level may have left the list since: then it comes back as a new level.
    int index = MyLevels::instance ? MyLevels::instance->Store().IndexOf(draft->level.levelId) : -1;
    s.levelId = index >= 0 ? draft->level.levelId : "";
    // The name is the list's (it may have been renamed since); one chosen before the first save
    // stays with the board.
    s.name = index >= 0 ? MyLevels::instance->Store().Levels()[static_cast<size_t>(index)].name
             : draft->level.levelId.empty() ? draft->level.name
                                            : "";
    // The board is still in the draft alone. Were this false, the next KeepDraft would delete the
    // file.
    s.unsaved = true;
    return true;
}

// Replaces the board together with its history, id and name. A running solution is stopped first,
// because StopSolution redraws the session's board and must not do so halfway through the change.
void LevelEditor::Open(const EditorBoard& board, const std::string& levelId, const std::string& name) {
    StopSolution();
    EditorSession& s = Session();
    s.open = true;
    s.board = board;
    s.undo.clear();
    s.redo.clear();
    s.levelId = levelId;
    s.name = name;
    s.unsaved = false;
    // BoardChanged below raises the revision by one, so this is the number the opened board will
    // have: from revision 7 both become 8. When the answer comes, Update sees that the stored
    // level is this very board and can add the hint steps to it.
    savedRevision_ = revision_ + 1;
    KeepDraft();  // nothing unsaved now: what was kept goes
    BoardChanged();
    Message(levelId.empty() ? kFirstSteps : "");
}

// Looked up by id at each call and not kept, since removing a level moves the indexes of those
// behind it. The result is -1 without a list and for a board that is not in it.
int LevelEditor::Slot() {
    return MyLevels::instance ? MyLevels::instance->Store().IndexOf(Session().levelId) : -1;
}

// Makes the grid anew for the size of the session's board. The lists of things, gears and marks
// are filled in the same order, row by row from the bottom, so that y * width + x finds a cell in
// each of them.
void LevelEditor::BuildCells() {
    GameObject* area = grid.get();
    if (!area) return;
    const EditorBoard& b = Session().board;
    // A copy of the children, since destroying them may change the list that is being walked.
    auto old = area->Children();
    for (auto& ch : old) engine().Destroy(ch.get());
    cellThings_.clear();
    cellMarks_.clear();
    cellGears_.clear();
    builtWidth_ = b.Width();
    builtHeight_ = b.Height();
    // The largest whole-number cell that fits both ways, up to maxCell. An area of 700 by 500 with
    // a board of 8 by 6 gives 87 across and 83 up, so 83 if maxCell allows it. The grid then
    // shrinks to the cells' exact extent, which CellAt relies on.
    cell_ = std::min({maxCell, std::floor(gridArea.x / static_cast<float>(builtWidth_)),
                      std::floor(gridArea.y / static_cast<float>(builtHeight_))});
    area->size = {cell_ * static_cast<float>(builtWidth_), cell_ * static_cast<float>(builtHeight_)};
    if (GameObject* f = gridFrame.get()) f->size = area->size.Value() + Vec2{16, 16};
    Sprite light = SpriteCache::Load("art/editor/cell_light.svg");
    Sprite dark = SpriteCache::Load("art/editor/cell_dark.svg");
    for (int y = 0; y < builtHeight_; ++y)
        for (int x = 0; x < builtWidth_; ++x) {
            GameObject* c = engine().CreateObject(CellName(x, y), area);
            // Places count from the grid's middle to the cell's middle, hence the half cell and
            // the half size; cell (0, 0) is at the bottom left.
            c->SetLocalPosition(Vec2{(static_cast<float>(x) + 0.5f) * cell_ - area->size->x * 0.5f,
                                     (static_cast<float>(y) + 0.5f) * cell_ - area->size->y * 0.5f});
            c->size = {cell_, cell_};
            c->AddComponent<Image>()->sprite = (x + y) % 2 ? light : dark;
            // The picture is a child of the checkered square so that Draw can turn it without
            // turning the square.
            GameObject* thing = engine().CreateObject("thing", c);
            thing->size = {cell_, cell_};
            thing->AddComponent<Image>();
            cellThings_.emplace_back(thing);
        }
    // Over every cell, since a gear's mount stands up into the cell above: each cell's gear, then
    // its mark, which the gear below must not hide.
    const float mark = cell_ * kMarkShare;
    // The thing's parent is its cell, and the gear and the mark take over that cell's place as
    // children of the grid itself.
    for (auto& thing : cellThings_) {
        const Vec2 at = thing.get()->Parent()->LocalPosition().xy();
        GameObject* gear = layout::Node(engine(), "gear", area, at, {cell_, cell_});
        layout::AddGearPicture(engine(), gear, cell_);
        gear->SetActive(false);
        cellGears_.emplace_back(gear);
        GameObject* m =
            layout::Node(engine(), "mark", area, at + Vec2{(cell_ - mark) * 0.5f, (cell_ - mark) * 0.5f},
                         {mark, mark});  // the top right corner
        m->AddComponent<Image>()->sprite = SpriteCache::Load(kMarkPicture);
        m->SetActive(false);
        cellMarks_.emplace_back(m);
    }
}

// Works out the whole set each time, so marks of an earlier board go out as well. Marks need
// figures whose checks have run, and they stay hidden during the shown solution, when the things
// are no longer where they were checked.
void LevelEditor::ShowMarks() {
    std::vector<bool> marked(cellMarks_.size(), false);
    if (figures_ && figures_->checked && !playing_)
        for (const solver::Removal& r : figures_->removals)
            if (r.effect == solver::Effect::Nothing && r.cell.x >= 0 && r.cell.y >= 0 &&
                r.cell.x < builtWidth_ && r.cell.y < builtHeight_)
                marked[static_cast<size_t>(r.cell.y * builtWidth_ + r.cell.x)] = true;
    for (size_t i = 0; i < cellMarks_.size(); ++i)
        if (GameObject* m = cellMarks_[i].get()) m->SetActive(marked[i]);
}

// Turns the list index back into a cell: on a board 8 wide, index 19 is x 3, y 2. Marks inside a
// hidden panel do not count, as the whole hierarchy has to be active.
std::vector<EditorCell> LevelEditor::MarkedCells() const {
    std::vector<EditorCell> cells;
    for (size_t i = 0; i < cellMarks_.size(); ++i)
        if (GameObject* m = cellMarks_[i].get(); m && m->ActiveInHierarchy())
            cells.push_back({static_cast<int>(i) % builtWidth_, static_cast<int>(i) / builtWidth_});
    return cells;
}

// Draws a given map, which need not be the session's board: the shown solution passes its own
// positions. With wormPath the worm is drawn along those cells in that order; without it the worm
// is read from the map.
void LevelEditor::Draw(const DataMap& view, const std::vector<EditorCell>* wormPath) {
    if (view.width != builtWidth_ || view.height != builtHeight_) BuildCells();
    // BuildCells leaves early when the grid object is gone, so the lists are checked against the
    // size before they are indexed by it.
    if (cellThings_.size() != static_cast<size_t>(builtWidth_ * builtHeight_)) return;
    std::vector<int> top(cellThings_.size(), 0);
    std::vector<int> count(cellThings_.size(), 0);
    auto at = [&](int x, int y) { return static_cast<size_t>(y * builtWidth_ + x); };
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < builtWidth_ && y < builtHeight_; };
    for (auto& b : view.bricks)
        if (inside(b.x, b.y)) {
            // When several things share a cell the last one in the map is the one shown, and the
            // count turns it red below.
            top[at(b.x, b.y)] = b.id;
            ++count[at(b.x, b.y)];
        }
    EditorBoard board(view);
    std::vector<EditorCell> worm = wormPath ? *wormPath : board.Worm();
    if (wormPath)
        for (auto& b : view.bricks)
            if ((b.id == 5 || b.id == 6) && inside(b.x, b.y)) top[at(b.x, b.y)] = 0;  // the old worm goes
    for (int y = 0; y < builtHeight_; ++y)
        for (int x = 0; x < builtWidth_; ++x) {
            GameObject* thing = cellThings_[at(x, y)].get();
            if (!thing) continue;
            auto* img = thing->GetComponent<Image>();
            int code = top[at(x, y)];
            // The row with the larger y lies above. The top row has nothing over it, so its walls
            // show their surface.
            bool above = y + 1 < builtHeight_ && top[at(x, y + 1)] == 1;
            const bool gear = code == rules::Code(rules::Brick::Gear);
            std::string pic = gear ? "" : PictureOf(code, above);
            thing->SetActive(!pic.empty());
            img->sprite = pic.empty() ? nullptr : SpriteCache::Load(pic);
            img->color = count[at(x, y)] > 1 ? Color::Hex(0xE8453C) : Color{};  // two things: shown in red
            if (GameObject* g = cellGears_[at(x, y)].get()) {
                g->SetActive(gear);
                for (auto& part : g->Children())
                    if (auto* partImg = part->GetComponent<Image>()) partImg->color = img->color;
            }
            // The cell may have held a piece of the worm at the last drawing; its turn would
            // otherwise stay on the thing that is there now.
            img->keepUpright = false;
            thing->SetLocalEuler({0, 0, 0});
        }
    // The worm comes second because its pictures depend on the neighbours along the body and not
    // on the cell. The colour from the first pass stays, so a segment that shares its cell with
    // something is still red.
    for (size_t i = 0; i < worm.size(); ++i) {
        if (!inside(worm[i].x, worm[i].y)) continue;
        GameObject* thing = cellThings_[at(worm[i].x, worm[i].y)].get();
        if (!thing) continue;
        if (GameObject* g = cellGears_[at(worm[i].x, worm[i].y)].get()) g->SetActive(false);
        auto [pic, angle] = SegmentPicture(worm, i);
        auto* img = thing->GetComponent<Image>();
        thing->SetActive(true);
        img->sprite = SpriteCache::Load(pic);
        // The head alone is kept upright; the other pieces have to turn fully to join their
        // neighbours.
        img->keepUpright = i == 0;
        thing->SetLocalEuler({0, 0, angle});
    }
}

// While a worm is being drawn the board still holds the old one, so the path under the finger is
// shown in its place. The marks come last, because Draw may have rebuilt the grid, and new marks
// start hidden.
void LevelEditor::Redraw() {
    const EditorBoard& b = Session().board;
    if (stroking_ && tool_ == EditorTool::Worm)
        Draw(b.Map(), &path_.Cells());
    else
        Draw(b.Map());
    if (auto* t = txtWidth.get()) t->text = std::to_string(b.Width()) + " wide";
    if (auto* t = txtHeight.get()) t->text = std::to_string(b.Height()) + " high";
    if (auto* t = txtTitle.get()) {
        t->text = Session().name.empty() ? "New level" : Session().name;
        if (Session().unsaved) t->text += "*";
    }
    ShowMarks();
}

void LevelEditor::Message(const std::string& text) {
    if (auto* t = txtMessage.get()) t->text = WrapText(text, 56);
}

// Measures from the grid's bottom left corner. Floor is needed rather than a plain cast: a point
// just left of the grid, at -0.2 cells, must give -1 and not 0. The result can lie outside the
// board, and callers test it with Inside.
EditorCell LevelEditor::CellAt(Vec2 p) const {
    GameObject* area = grid.get();
    if (!area || cell_ <= 0) return {-1, -1};
    Vec2 local = p - area->WorldPosition().xy() + area->size.Value() * 0.5f;
    return {static_cast<int>(std::floor(local.x / cell_)), static_cast<int>(std::floor(local.y / cell_))};
}

// ============================================================================ editing

void LevelEditor::ChooseTool(EditorTool tool) {
    tool_ = tool;
    Session().tool = tool;
    // The tool's place in kEditorTools is also its index in the palette's tiles and pages. A tool
    // not found gives an index past the end, which the size checks below turn away.
    size_t i = static_cast<size_t>(std::find(std::begin(kEditorTools), std::end(kEditorTools), tool) -
                                   std::begin(kEditorTools));
    // The page is turned first, so that a tool chosen by key does not get its marker on a hidden
    // tile.
    if (i < palettePageOf.size() && palettePageOf[i] >= 0) ShowPalettePage(palettePageOf[i]);
    GameObject* marker = selection.get();
    if (marker && i < paletteTiles.size())
        if (GameObject* tile = paletteTiles[i].get()) {
            marker->SetParent(tile, false);
            marker->SetLocalPosition(Vec2{0, 0});
        }
}

// Pages count from 0, and a tile with a negative page is shown on all of them. Pages 0, 0, 1 and
// -1 make two pages, so page 1 is followed by 0. If all were -1 the count would be 0, and the
// lower bound of 1 keeps the remainder from dividing by zero.
void LevelEditor::TurnPalette() {
    const int pages =
        palettePageOf.empty() ? 1 : *std::max_element(palettePageOf.begin(), palettePageOf.end()) + 1;
    ShowPalettePage((palettePage_ + 1) % std::max(pages, 1));
}

void LevelEditor::ShowPalettePage(int page) {
    palettePage_ = page;
    for (size_t i = 0; i < paletteTiles.size() && i < palettePageOf.size(); ++i)
        if (GameObject* tile = paletteTiles[i].get())
            tile->SetActive(palettePageOf[i] < 0 || palettePageOf[i] == page);
}

// Starts a stroke, which ends as a single step of the history: the board is copied here and
// compared at release. A press outside the board starts none, and the drag and release after it
// then do nothing. The worm's tool leaves the board alone until the release.
void LevelEditor::PressCell(EditorCell c) {
    StopSolution();
    EditorSession& s = Session();
    if (!s.board.Inside(c)) return;
    stroking_ = true;
    strokeBefore_ = s.board;
    if (tool_ == EditorTool::Worm) {
        path_.Begin(c);
        Redraw();
        return;
    }
    s.board.Paint(tool_, c);
    strokeLast_ = c;
    Redraw();
}

void LevelEditor::DragCell(EditorCell c) {
    if (!stroking_) return;
    EditorSession& s = Session();
    if (tool_ == EditorTool::Worm) {
        path_.Extend(c, s.board);
        Redraw();
        return;
    }
    // Every cell on the line from the last one, so that a quick drag leaves no gaps.
    EditorCell from = strokeLast_;
    // The longer of the two distances gives the number of steps, so the line has no gap. From (1,
    // 1) to (4, 2) it takes 3 and visits (2, 1), (3, 2) and (4, 2). When the finger is still in
    // the same cell there are 0 steps, and the division below is not reached.
    int steps = std::max(std::abs(c.x - from.x), std::abs(c.y - from.y));
    bool changed = false;
    for (int k = 1; k <= steps; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(steps);
        EditorCell on{from.x + static_cast<int>(std::lround(static_cast<float>(c.x - from.x) * t)),
                      from.y + static_cast<int>(std::lround(static_cast<float>(c.y - from.y) * t))};
        // Cells outside are skipped one by one, so a drag that leaves the board and returns still
        // paints the part of its line that lies inside.
        if (s.board.Inside(on)) changed |= s.board.Paint(tool_, on);
    }
    strokeLast_ = c;
    if (changed) Redraw();
}

// Ends the stroke in one of three ways: a worm path that went wrong is dropped with a message, a
// board that came out as it was is only redrawn, and a real change goes to Commit with the copy
// from before the stroke.
void LevelEditor::ReleaseCell() {
    if (!stroking_) return;
    stroking_ = false;
    EditorSession& s = Session();
    EditorBoard before = *strokeBefore_;
    strokeBefore_.reset();
    if (tool_ == EditorTool::Worm) {
        if (path_.GetState() == WormPath::State::Crossed) {
            Message("The worm's path crossed itself, so it was not drawn. Draw it again without crossing.");
            Redraw();
            return;
        }
        if (path_.GetState() == WormPath::State::LeftBoard) {
            Message("The worm's path left the board, so it was not drawn. Keep it on the board.");
            Redraw();
            return;
        }
        s.board.SetWorm(path_.Cells());
    }
    // The sizes are compared first, since std::equal with one end given reads as many bricks from
    // the second list as the first one has. A stroke that changed nothing adds no undo step and
    // keeps the solver's answer.
    if (s.board.Map().bricks.size() == before.Map().bricks.size() &&
        std::equal(s.board.Map().bricks.begin(), s.board.Map().bricks.end(), before.Map().bricks.begin(),
                   [](const DataBricks& a, const DataBricks& b) {
                       return a.x == b.x && a.y == b.y && a.id == b.id;
                   })) {
        Redraw();
        return;
    }
    Commit(before);
}

// Takes the board as it was; the session must already hold the changed one. The steps to redo are
// dropped because they led on from a board that has just been left.
void LevelEditor::Commit(const EditorBoard& before) {
    EditorSession& s = Session();
    s.undo.push_back(before.Map());
    s.redo.clear();
    s.unsaved = true;
    DraftChanged();
    Message("");
    BoardChanged();
}

void LevelEditor::Undo() {
    StepHistory(Session().undo, Session().redo, "Undone.", "Nothing to undo.");
}
void LevelEditor::Redo() {
    StepHistory(Session().redo, Session().undo, "Redone.", "Nothing to redo.");
}

// Undo and redo are the same walk with the two lists exchanged. With A and B in the first list and
// C on the board, B comes to the board, A stays behind and C goes to the other list. The present
// board is stored before it is replaced, or there would be no way back.
void LevelEditor::StepHistory(std::vector<DataMap>& from, std::vector<DataMap>& to, const char* done,
                              const char* none) {
    if (from.empty()) return Message(none);
    StopSolution();
    EditorSession& s = Session();
    to.push_back(s.board.Map());
    s.board = EditorBoard(from.back());
    from.pop_back();
    s.unsaved = true;
    DraftChanged();
    Message(done);
    BoardChanged();
}

// Runs the change on the session's board itself. A change that returns false must have left the
// board as it was, because the copy is not put back; the callers then say why nothing happened.
bool LevelEditor::Change(const std::function<bool(EditorBoard&)>& change) {
    StopSolution();
    EditorBoard before = Session().board;
    if (!change(Session().board)) return false;
    Commit(before);
    return true;
}

void LevelEditor::ChangeWidth(int by) {
    int width = Session().board.Width();
    if (!Change([&](EditorBoard& b) { return b.Resize(width + by, b.Height()); }))
        Message("The board is " + Count(static_cast<size_t>(width), "cell", "cells") +
                " wide; it can be 1 to " + std::to_string(kUserLevelMaxWidth) + ".");
}

void LevelEditor::ChangeHeight(int by) {
    int height = Session().board.Height();
    if (!Change([&](EditorBoard& b) { return b.Resize(b.Width(), height + by); }))
        Message("The board is " + Count(static_cast<size_t>(height), "cell", "cells") +
                " high; it can be 1 to " + std::to_string(kUserLevelMaxHeight) + ".");
}

// The size is read before the attempt, and the side decides which size and which limit the refusal
// names.
void LevelEditor::Grow(EditorBoard::Side side, int by) {
    bool across = side == EditorBoard::Side::Left || side == EditorBoard::Side::Right;
    int now = across ? Session().board.Width() : Session().board.Height();
    if (!Change([&](EditorBoard& b) { return b.Grow(side, by); }))
        Message("The board is " + Count(static_cast<size_t>(now), "cell", "cells") +
                (across ? " wide" : " high") + "; it can be 1 to " +
                std::to_string(across ? kUserLevelMaxWidth : kUserLevelMaxHeight) + ".");
}

void LevelEditor::Shift(int dx, int dy) {
    if (!Change([&](EditorBoard& b) { return b.Shift(dx, dy); })) Message("There is nothing to move.");
}

void LevelEditor::Mirror() {
    if (!Change([](EditorBoard& b) { return b.MirrorLeftRight(); }))
        Message("It looks the same the other way round.");
}

void LevelEditor::ShowEdges(bool shown) {
    if (GameObject* card = edges.get()) card->SetActive(shown);
}

// ---- the name

namespace {
constexpr size_t kMaxNameLength = 24;
}

// Each opening starts from the level's present name, so text left from a cancelled entry is gone.
// An empty name begins with a capital. The underscore stands for the cursor and is not part of the
// name.
void LevelEditor::ShowRename(bool shown) {
    if (GameObject* card = renameCard.get()) card->SetActive(shown);
    if (!shown) return;
    typed_ = Session().name;
    lowerCase_ = !typed_.empty();
    if (auto* t = txtRename.get()) t->text = typed_ + "_";
}

// "erase" and "shift" are commands, and other keys are text to add. A letter typed switches to
// lower case, so W, O, R, M on an empty name give "Worm"; erasing back to nothing returns to
// capitals. At the longest length further text is ignored, while erasing still works.
void LevelEditor::TypeName(const std::string& key) {
    if (key == "erase") {
        if (!typed_.empty()) typed_.pop_back();
        lowerCase_ = !typed_.empty();
    } else if (key == "shift") {
        lowerCase_ = !lowerCase_;
    } else if (typed_.size() < kMaxNameLength) {
        std::string k = key;
        if (lowerCase_)
            for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        typed_ += k;
        lowerCase_ = true;
    }
    if (auto* t = txtRename.get()) t->text = typed_ + "_";
}

void LevelEditor::Rename() {
    std::string name = typed_;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (name.empty()) return Message("A level needs a name: type one, or Cancel.");
    ShowRename(false);
    EditorSession& s = Session();
    // A level in the list is renamed in the store at once, and if the store refuses, the session
    // keeps the old name. Saving the board is a separate step, so its unsaved changes stay
    // unsaved.
    if (int slot = Slot(); slot >= 0 && MyLevels::instance) {
        if (!MyLevels::instance->Store().Rename(slot, name))
            return Message(MyLevels::instance->Store().Notice());
    } else {
        DraftChanged();  // a level not saved yet keeps its name with its board
    }
    s.name = name;
    Message("The level is called " + name + " now.");
    Redraw();
}

// ============================================================================ the solver

void LevelEditor::BoardChanged() {
    // The number ties answers to boards: a search already under way reports with the old one, and
    // Update drops its result. The budget also returns to the first size, as the larger one was
    // asked for another board.
    ++revision_;
    budget_ = 1;
    answer_.reset();
    figures_.reset();
    const EditorBoard& b = Session().board;
    std::vector<std::string> problems = b.Problems();
    std::string status;
    if (!problems.empty()) {
        solver_->Cancel();
        status = problems.front();
    } else {
        // ToLevel is dereferenced without a test, which rests on its giving a level whenever
        // Problems lists nothing. A new condition in one of them has to be matched in the other.
        solver_->Request(revision_, *b.ToLevel());
        status = "searching...";
    }
    SetStatus(status);
    ShowFigures();
    // Both buttons belong to an answer, and it has just been dropped; Update shows them again when
    // the new one is in.
    if (GameObject* bs = btnSolution.get()) bs->SetActive(false);
    if (GameObject* bk = btnKeepSearching.get()) bk->SetActive(false);
    Redraw();
}

// The checks report one removal for each thing they got to, so fewer removals than things means
// that they ended early: 5 of 8, for example. Before the checks have run this is false.
bool LevelEditor::ChecksStopped() const {
    return figures_ && figures_->checked && static_cast<int>(figures_->removals.size()) < figures_->things;
}

// Repeats the search of the same board with a larger budget, for a proof that was not reached or
// for object checks that stopped early. At the upper bound it does nothing.
void LevelEditor::KeepSearching() {
    if (!answer_ || (answer_->verdict != solver::Verdict::Unknown && !ChecksStopped())) return;
    std::optional<solver::Level> level = Session().board.ToLevel();
    if (!level || limits.maxStates * static_cast<std::uint64_t>(budget_) >= kMostStates) return;
    budget_ *= 4;
    answer_.reset();
    figures_.reset();
    // The revision stays as it is, since the board has not changed. A level saved in the meantime
    // therefore still matches, and Update can store the new answer with it.
    solver_->Request(revision_, *level, budget_);
    SetStatus("searching...");
    ShowFigures();
    if (GameObject* bk = btnKeepSearching.get()) bk->SetActive(false);
}

void LevelEditor::SetStatus(const std::string& text) {
    status_ = text;
    if (auto* t = txtStatus.get()) t->text = WrapText(text, 44);
}

namespace {
std::string Fixed(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}
}  // namespace

// Builds the line in the order the results arrive: the states searched, then the measures, then
// the object checks, with a note in place of what is still missing. Without an answer, or with one
// that proves nothing, the line is empty.
void LevelEditor::ShowFigures() {
    std::string counted, checks;
    if (answer_ && answer_->verdict != solver::Verdict::Unknown)
        counted = Count(answer_->states, "state", "states") + " searched";
    if (answer_ && answer_->verdict == solver::Verdict::Solvable) {
        if (!figures_) {
            counted += "; measuring...";
        } else {
            // The level report's measures, in its own words and digits.
            const solver::Measures& m = figures_->measures;
            counted += m.bestFirst ? "; best-first ratio " + Fixed(m.BestFirstRatio(), 1)
                                   : "; best-first: too many states";
            counted +=
                m.complete ? ", forced share " + Fixed(m.forcedShare, 2) : ", forced share: too many states";
        }
        const auto level = Session().board.ToLevel();
        // Asked of the board and not of the figures, because the note about the checks has to
        // appear before the figures are in. A board without such things gets no word on checks.
        const bool things = level && (!level->stones.empty() || !level->apples.empty() ||
                                      !level->thorns.empty() || !level->gears.empty());
        if (things && (!figures_ || !figures_->checked)) {
            checks = "checking objects...";
        } else if (things) {
            const auto& r = figures_->removals;
            const auto nothing = std::count_if(r.begin(), r.end(), [](const solver::Removal& x) {
                return x.effect == solver::Effect::Nothing;
            });
            const auto unknown = std::count_if(r.begin(), r.end(), [](const solver::Removal& x) {
                return x.effect == solver::Effect::Unknown;
            });
            const bool stopped = static_cast<int>(r.size()) < figures_->things;
            const std::string cross = "A red cross: the level takes " +
                                      Count(answer_->moves.size(), "move", "moves") +
                                      " without that thing too.";
            // Past the checks' total the things not searched stay unmarked, whatever they do.
            if (stopped)
                checks = "checking objects: stopped after " + std::to_string(r.size()) + " of " +
                         std::to_string(figures_->things) + "." + (nothing ? " " + cross : "");
            else
                checks = nothing ? cross : "Every stone, apple, thorn and gear changes the solution.";
            if (unknown)
                checks += " " + Count(static_cast<size_t>(unknown), "thing was", "things were") +
                          " too big to check.";
        }
    }
    // In as few lines as fit the line's width, so that they stay large enough to read on a phone.
    const char* joint = !checks.empty() && std::isupper(static_cast<unsigned char>(checks[0])) ? ". " : "; ";
    // The joint follows the first letter of the second part: "checking objects..." goes on after a
    // semicolon, while a sentence that starts with a capital comes after a full stop.
    if (auto* t = txtFigures.get()) t->text = WrapText(counted + (checks.empty() ? "" : joint + checks), 64);
    ShowMarks();
}

// The draft and the solver come before the keys, because the key handling returns early when a
// card or the list is in front; placed after it, the search would stand still behind them.
void LevelEditor::Update() {
    // A change is kept once the edits pause for a moment, and within a second however long they go on.
    if (double now = engine().clock.unscaledTime;
        draftLast_ >= 0 && (now - draftLast_ >= 0.3 || now - draftFirst_ >= 0.9))
        KeepDraft();
    solver_->Pump(kSliceSeconds);
    // An answer for an earlier board is taken out and dropped. The current one is stored before
    // anything else here, since ShowFigures, WithHints and Proof read it from answer_.
    if (auto a = solver_->TakeAnswer(); a && a->revision == revision_) {
        answer_ = a->result;
        std::string status;
        switch (a->result.verdict) {
            case solver::Verdict::Solvable: {
                size_t n = a->result.moves.size();
                status = "solvable in " + Count(n, "move", "moves");
                break;
            }
            case solver::Verdict::Unsolvable:
                status = "no solution";
                break;
            case solver::Verdict::Unknown:
                // A board the search cannot follow everywhere, or one it gave up on.
                status = a->result.note.empty()
                             ? "too big to prove: " + Count(a->result.states, "state", "states") + " searched"
                             : "too big to prove";
                break;
        }
        SetStatus(status);
        ShowFigures();
        if (GameObject* bs = btnSolution.get()) bs->SetActive(a->result.verdict == solver::Verdict::Solvable);
        // A larger budget helps only a search that ended at one of its limits, so the button is
        // offered for those alone, and only while the present budget is under the upper bound.
        const bool gaveUp = a->result.stateLimitReached || a->result.timeLimitReached;
        if (GameObject* bk = btnKeepSearching.get())
            bk->SetActive(gaveUp && limits.maxStates * static_cast<std::uint64_t>(budget_) < kMostStates);
        // A level saved before its answer came gets its hint steps now.
        EditorSession& s = Session();
        // Written to the list only if the stored level is the board that was solved: it has a
        // place there, nothing has changed since, and it was saved or opened at this revision.
        // Otherwise the hint steps could end up with a different board.
        if (Slot() >= 0 && !s.unsaved && savedRevision_ == revision_)
            MyLevels::instance->Store().Replace(Slot(), WithHints(), Proof());
    }
    // The revision alone is not enough here: KeepSearching clears the answer but keeps the number,
    // and figures of the smaller search that arrive late must not stand beside no answer.
    if (auto f = solver_->TakeFigures(); f && f->revision == revision_ && answer_) {
        figures_ = std::move(*f);
        ShowFigures();
        // Checks that stopped at their total go on with a larger one, as a proof past its bound does.
        if (GameObject* bk = btnKeepSearching.get(); bk && ChecksStopped())
            bk->SetActive(limits.maxStates * static_cast<std::uint64_t>(budget_) < kMostStates);
    }
    // Keys go to a card in front of the board, never to the board behind it.
    if (GameObject* card = renameCard.get(); card && card->ActiveInHierarchy()) {
        if (engine().IsKeyPressed(Key::Backspace)) TypeName("erase");
        if (engine().IsKeyPressed(Key::Enter)) Rename();
        if (engine().IsKeyPressed(Key::Escape)) ShowRename(false);
        return;
    }
    if (GameObject* card = edges.get(); card && card->ActiveInHierarchy()) {
        if (engine().IsKeyPressed(Key::Enter) || engine().IsKeyPressed(Key::Escape)) ShowEdges(false);
        return;
    }
    // The palette's keys: 1 to 9 in the palette's order, Z undo, Y redo; only while the board is shown.
    if (GameObject* area = grid.get(); !area || !area->ActiveInHierarchy()) {
        // Escape answers an open question with its No, as Keep does; else it goes home.
        if (MyLevels* list = MyLevels::instance; list && list->Asking()) {
            if (engine().IsKeyPressed(Key::Escape)) list->Cancel();
        } else if (engine().IsKeyPressed(Key::Escape)) {
            GoHome();
        }
        return;
    }
    // The digit keys are reckoned from Num1 on, which needs their codes to follow one another.
    // Tools after the ninth have no key and are chosen in the palette.
    for (int k = 0; k < std::min(kEditorToolCount, 9); ++k)
        if (engine().IsKeyPressed(static_cast<Key>(static_cast<int>(Key::Num1) + k)))
            ChooseTool(kEditorTools[k]);
    if (engine().IsKeyPressed(Key::Z)) Undo();
    if (engine().IsKeyPressed(Key::Y)) Redo();
    if (engine().IsKeyPressed(Key::Escape)) GoHome();
}

// An empty text means that no search has finished for this board, which is different from a search
// that ended without a proof.
std::string LevelEditor::Proof() const {
    return answer_ ? solver::VerdictName(answer_->verdict) : "";
}

// The map of the board as it is to be stored or played. Hint steps it may have carried are cleared
// first, as they could belong to an earlier state of the board; new ones come only from a solvable
// answer to the present one.
DataMap LevelEditor::WithHints() const {
    DataMap m = Session().board.Map();
    m.hints.clear();
    if (answer_ && answer_->verdict == solver::Verdict::Solvable)
        if (auto level = Session().board.ToLevel())
            for (const solver::HintStep& h : solver::HintsFor(*level, answer_->moves))
                m.hints.push_back({h.x, h.y, h.d});
    return m;
}

// Stopping first lets a second press start the solution again from the beginning. The flag is set
// before ShowMarks, which reads it to hide the marks.
void LevelEditor::ShowSolution() {
    if (!answer_ || answer_->verdict != solver::Verdict::Solvable)
        return Message("There is no solution to show yet.");
    StopSolution();
    playing_ = true;
    ShowMarks();  // they stand for the board at its start
    StartRoutine(PlaySolution(answer_->moves));
}

// Called before the board is edited or replaced and before the list is opened. The flag falls
// before the redraw, so the marks return together with the board at its start.
void LevelEditor::StopSolution() {
    if (!playing_) return;
    playing_ = false;
    StopAllRoutines();
    Redraw();
}

// The moves come by value: the routine lives on over many frames, and the answer they were taken
// from may be reset in that time.
Routine LevelEditor::PlaySolution(std::vector<solver::Move> moves) {
    auto level = Session().board.ToLevel();
    if (!level) co_return;
    // The moves are played on a model of its own. The session's board is only read, so stopping
    // halfway leaves nothing to put back.
    solver::Model model(*level);
    // Everything but the worm, the stones and the apples stands still.
    DataMap still = Session().board.Map();
    // These are the things the model moves or uses up, the stones (2), the apples (4) and the worm
    // (5 and 6). They are taken out once and put back from the model for each picture, or they
    // would be seen in two places.
    std::erase_if(still.bricks,
                  [](const DataBricks& b) { return b.id == 2 || b.id == 4 || b.id == 5 || b.id == 6; });
    auto view = [&] {
        DataMap m = still;
        for (auto& st : model.Stones()) m.bricks.push_back({st.cell.x, st.cell.y, 2});
        for (auto& ap : model.Apples()) m.bricks.push_back({ap.x, ap.y, 4});
        std::vector<EditorCell> worm;
        for (auto& w : model.Worm()) worm.push_back({w.x, w.y});
        Draw(m, &worm);
    };
    view();
    for (size_t i = 0; i < moves.size(); ++i) {
        // The wait comes before the move, so the board at its start is seen for one step as well.
        co_await WaitSeconds(solutionStep);
        model.Play(moves[i]);
        view();
        Message("Solution: move " + std::to_string(i + 1) + " of " + std::to_string(moves.size()) + " (" +
                std::string(1, solver::MoveLetter(moves[i])) + ")");
    }
    co_await WaitSeconds(1.0f);
    playing_ = false;
    Message("That is the shortest solution.");
    Redraw();
}

// ---- the controls that leave the board

void LevelEditor::Save() {
    MyLevels* list = MyLevels::instance;
    if (!list) return;
    EditorSession& s = Session();
    int slot = Slot();
    // Add writes the new level's index into slot, so from here on slot is right on both branches.
    // Replace keeps the place the level already has.
    bool ok = slot < 0 ? list->Store().Add({WithHints(), "", s.name, "", Proof()}, &slot)
                       : list->Store().Replace(slot, WithHints(), Proof());
    if (!ok) return Message(list->Store().Notice());
    // The id and the name are read back from the store, since a new level is handed in without an
    // id and perhaps without a name.
    const UserLevel& saved = list->Store().Levels()[static_cast<size_t>(slot)];
    s.levelId = saved.levelId;
    s.name = saved.name;
    // Cleared before KeepDraft, which then removes the draft instead of writing it. The saved
    // revision lets an answer that is still being searched for join the stored level later.
    s.unsaved = false;
    savedRevision_ = revision_;
    KeepDraft();
    // A level kept without its solution is said to be so: it has no hint steps to play by.
    std::string without;
    if (!answer_ && Session().board.Problems().empty())
        without = " Its solution is added when the search ends.";
    else if (answer_ && answer_->verdict == solver::Verdict::Unknown)
        without = " It is too big to prove yet, so it has no hint steps.";
    else if (answer_ && answer_->verdict == solver::Verdict::Unsolvable)
        without = " It has no solution.";
    Message("Saved as " + s.name + "." + without);
    Redraw();
}

void LevelEditor::TestPlay() {
    std::vector<std::string> problems = Session().board.Problems();
    if (!problems.empty()) return Message("This board cannot be played yet: " + problems.front());
    // The hints go along so that the test play can count the shortest solution from them; while
    // the search is still running there are none, and the result then says that it is not proved.
    StartTestPlay(engine(), WithHints(), Session().name.empty() ? "New level" : Session().name, false);
}

void LevelEditor::OpenMyLevels() {
    StopSolution();
    if (MyLevels::instance) MyLevels::instance->Show();
}

void LevelEditor::GoHome() {
    engine().LoadScene("Game");
}

// ---- the grid

void EditorGrid::OnPointerDown(const PointerData& d) {
    if (auto* e = editor.get()) e->PressCell(e->CellAt(d.position));
}
void EditorGrid::OnDrag(const PointerData& d) {
    if (auto* e = editor.get()) e->DragCell(e->CellAt(d.position));
}
// The release is first treated as a drag to its place, because the pointer may have moved on since
// the last drag; without that the stroke could stop short of where it was let go.
void EditorGrid::OnPointerUp(const PointerData& d) {
    if (auto* e = editor.get()) {
        e->DragCell(e->CellAt(d.position));
        e->ReleaseCell();
    }
}

// ============================================================================ the list

MyLevels* MyLevels::instance = nullptr;

// The store is made here and not in Start, so that it is there when the Start methods, the
// editor's among them, ask for it. Unless a folder was set beforehand, the list lives beside the
// preferences.
void MyLevels::Awake() {
    instance = this;
    if (exportFolder.empty()) exportFolder = fs::path(PrefStore::Current().Path()).parent_path().string();
    store_ = std::make_unique<UserLevels>((fs::path(exportFolder) / UserLevels::kFileName).string());
    store_->Load();
}

void MyLevels::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Chooses the first panel: the list when the player comes back to it or when the store has
// something to report, otherwise the editor. Both session fields serve one showing and are
// cleared; the session's message is set last and so replaces the store's.
void MyLevels::Start() {
    if (ManagerAds::ins) ManagerAds::ins->HideBanner();
    // What happened to a damaged file is news the player sees first, on the list.
    if (Session().showList || !store_->Notice().empty())
        Show();
    else
        ShowEditor();
    Session().showList = false;
    if (!store_->Notice().empty()) Message(store_->Notice());
    if (!Session().listMessage.empty()) Message(Session().listMessage);
    Session().listMessage.clear();
}

void MyLevels::Show() {
    if (auto* p = panelEditor.get()) p->SetActive(false);
    if (auto* p = panelList.get()) p->SetActive(true);
    if (auto* c = confirm.get()) c->SetActive(false);
    Refresh();
}

void MyLevels::ShowEditor() {
    if (auto* p = panelList.get()) p->SetActive(false);
    if (auto* p = panelEditor.get()) p->SetActive(true);
}

void MyLevels::Message(const std::string& text) {
    if (auto* t = txtMessage.get()) t->text = WrapText(text, 48);
}

// Fills the fixed rows from the store and switches off those past the end of the list.
void MyLevels::Refresh() {
    const auto& levels = store_->Levels();
    // Division rounded up, and at least one page: with five rows a page, 11 levels would give 15 /
    // 5 = 3. The clamp after it brings the page back when levels were deleted or when Page stepped
    // past either end.
    int pages = std::max(1, (static_cast<int>(levels.size()) + kRowsPerPage - 1) / kRowsPerPage);
    page_ = std::clamp(page_, 0, pages - 1);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        GameObject* row = rows[static_cast<size_t>(r)].get();
        if (!row) continue;
        int i = IndexOf(r);
        bool shown = i < static_cast<int>(levels.size());
        row->SetActive(shown);
        if (!shown) continue;
        const DataMap& m = levels[static_cast<size_t>(i)].map;
        if (auto* name = row->Find("txtName"))
            name->GetComponent<Text>()->text = levels[static_cast<size_t>(i)].name;
        std::string info = std::to_string(m.width) + " x " + std::to_string(m.height);
        EditorBoard b(m);
        auto problems = b.Problems();
        const std::string& proof = levels[static_cast<size_t>(i)].proof;
        // The first reason that holds is shown. A board that cannot be played is said to be so
        // even if it has hint steps, and the stored proof counts only when there are none.
        info += !problems.empty()       ? ", not playable"
                : !m.hints.empty()      ? ", " + Count(m.hints.size(), "move", "moves")
                : proof == "unsolvable" ? ", no solution"
                : proof == "unknown"    ? ", too big to prove"
                                        : ", not proved";
        if (const std::string& author = levels[static_cast<size_t>(i)].author; !author.empty())
            info += "\nby " + author;
        if (auto* t = row->Find("txtInfo")) t->GetComponent<Text>()->text = info;
    }
    if (auto* t = txtPage.get())
        t->text = pages > 1 ? std::to_string(page_ + 1) + " / " + std::to_string(pages) : "";
    if (auto* b = btnPre.get()) b->SetActive(pages > 1);
    if (auto* b = btnNext.get()) b->SetActive(pages > 1);
    if (auto* t = txtEmpty.get())
        t->text = levels.empty() ? "No levels yet.\nPress New level to make one." : "";
    if (auto* b = btnBringBack.get()) b->SetActive(store_->Salvageable() > 0);
}

// A negative count is a failure, with the reason in the store's notice. The path is read before
// the call and used in the message after it.
void MyLevels::BringBack() {
    std::string from = store_->AsidePath();
    int count = store_->BringBack();
    if (count < 0) return Message(store_->Notice());
    Message(std::to_string(count) + (count == 1 ? " level" : " levels") + " brought back from " + from + ".");
    Refresh();
}

// Steps without a check of its own; Refresh puts the page back within the range, so the first and
// last pages simply stay.
void MyLevels::Page(int by) {
    page_ += by;
    Refresh();
}

void MyLevels::Play(int row) {
    int i = IndexOf(row);
    if (i >= static_cast<int>(store_->Levels().size())) return;
    const UserLevel& l = store_->Levels()[static_cast<size_t>(i)];
    auto problems = EditorBoard(l.map).Problems();
    if (!problems.empty()) return Message(l.name + " cannot be played: " + problems.front());
    StartTestPlay(engine(), l.map, l.name, true);
}

void MyLevels::Edit(int row) {
    int i = IndexOf(row);
    if (i >= static_cast<int>(store_->Levels().size())) return;
    const UserLevel& l = store_->Levels()[static_cast<size_t>(i)];
    // Opening it again from the store would throw away the undo history and any unsaved changes,
    // so the panel is only brought to the front.
    if (Session().levelId == l.levelId) return ShowEditor();  // already open, with its history
    OpenInEditor(EditorBoard(l.map), l.levelId, l.name);
}

void MyLevels::Duplicate(int row) {
    int i = IndexOf(row), copy = -1;
    if (i >= static_cast<int>(store_->Levels().size())) return;
    if (!store_->Duplicate(i, &copy)) return Message(store_->Notice());
    // Taken after the copy was made, since adding a level can move the others in memory. The
    // original's index still holds.
    const auto& levels = store_->Levels();
    Message(levels[static_cast<size_t>(i)].name + " copied as " + levels[static_cast<size_t>(copy)].name +
            ".");
    Refresh();
}

std::string MyLevels::ImportPath() const {
    return (fs::path(exportFolder) / "import.json").string();
}

// The number is the level's place in the list counted from 1, so index 0 gives my-level-1.json.
// After a deletion another level can have the same place, and its export then replaces that file.
std::string MyLevels::ExportPath(int index) const {
    return (fs::path(exportFolder) / ("my-level-" + std::to_string(index + 1) + ".json")).string();
}

void MyLevels::Export(int row) {
    int i = IndexOf(row);
    if (i >= static_cast<int>(store_->Levels().size())) return;
    const UserLevel& l = store_->Levels()[static_cast<size_t>(i)];
    std::string text = WriteUserLevelText({l});
    bool copied = Clipboard::Copy(text);
    std::string path = ExportPath(i), error;
    bool written = DiskPrefFile(path).Write(text, &error);
    const std::string& what = l.name;
    if (copied && written)
        Message(what + " is on the clipboard and in " + path);
    else if (written)
        Message(what + " is in " + path);
    else
        Message(what + " could not be exported: " + error);
}

void MyLevels::Share(int row) {
    int i = IndexOf(row);
    if (i >= static_cast<int>(store_->Levels().size())) return;
    const UserLevel& l = store_->Levels()[static_cast<size_t>(i)];
    std::string error;
    std::optional<std::string> code = LevelCode(l.map, &error);
    if (!code) return Message(l.name + ": " + error);
    // Share returns the text it put on the clipboard, which is the code itself or a link to it;
    // the message tells which by comparing the two. An empty text is a failure, and the code is
    // then shown so that it can still be copied by hand.
    std::string copied = Clipboard::Share(l.name, *code);
    if (copied.empty()) return Message(l.name + "'s code could not be put on the clipboard: " + *code);
    Message((copied == *code ? "The code of " + l.name + " is on the clipboard: "
                             : "The link to " + l.name + " is on the clipboard: ") +
            copied);
}

void MyLevels::Paste() {
    std::optional<std::string> text = Clipboard::Read();
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
        return Message("To paste a level, copy its code (or its link) first, then press Paste.");
    CodeLevel in = ReadLevelCode(*text);
    if (!in.level) return Message(in.error);
    int index = -1;
    // The level goes in without an id or a name, and the name for the message is read back from
    // the store.
    if (!store_->Add({*in.level, "", "", "", ""}, &index)) return Message(store_->Notice());
    const std::string& name = store_->Levels()[static_cast<size_t>(index)].name;
    Message(name + " added from its code." +
            (in.hintsDropped ? " Its solution did not win it and was left out." : ""));
    // Turns to the page with the new level: at five rows a page, index 12 would be on page 2,
    // counted from 0.
    page_ = index / kRowsPerPage;
    Refresh();
}

// Holds one question at a time; a new one takes the place of the action that was waiting.
void MyLevels::Ask(const std::string& question, const std::string& yes, std::function<void()> action) {
    pending_ = std::move(action);
    if (auto* t = txtConfirm.get()) t->text = question;
    if (auto* t = txtYes.get()) t->text = yes;
    if (auto* c = confirm.get()) c->SetActive(true);
}

void MyLevels::Cancel() {
    pending_ = nullptr;
    if (auto* c = confirm.get()) c->SetActive(false);
}

// The action is moved out before Cancel drops it, and the card is closed before the action runs.
// In the other order, an action that asks a question of its own would have it closed at once.
void MyLevels::Confirm() {
    auto action = std::move(pending_);
    Cancel();
    if (action) action();
}

void MyLevels::AskDelete(int row) {
    int i = IndexOf(row);
    if (i >= static_cast<int>(store_->Levels().size())) return;
    const UserLevel& l = store_->Levels()[static_cast<size_t>(i)];
    // The action keeps the id and not the row or the index, since the list may have changed by the
    // time the player answers.
    Ask("Delete " + l.name + "?\nThis cannot be undone.", "Delete", [this, id = l.levelId] { Delete(id); });
}

void MyLevels::Delete(const std::string& levelId) {
    int i = store_->IndexOf(levelId);
    if (i < 0) return;
    // A copy, because the record it belongs to is gone after Remove and the name is still needed
    // for the message.
    std::string name = store_->Levels()[static_cast<size_t>(i)].name;
    if (!store_->Remove(i)) return Message(store_->Notice());
    EditorSession& s = Session();
    // Tested after the removal, by looking for the open level's id. If it is no longer found, the
    // editor lets go of it; a board that had no id is not concerned.
    if (!s.levelId.empty() && store_->IndexOf(s.levelId) < 0) {
        if (LevelEditor* editor = LevelEditor::instance) editor->LevelLeftTheList();
    }
    Message(name + " deleted.");
    Refresh();
}

void MyLevels::OpenInEditor(const EditorBoard& board, const std::string& levelId, const std::string& name) {
    // Board, id and name are captured by value, because the action may wait behind a question, and
    // Edit passes references into the store that need not hold for so long.
    auto open = [this, board, levelId, name] {
        if (!LevelEditor::instance) return;
        ShowEditor();
        LevelEditor::instance->Open(board, levelId, name);
    };
    // The board in the editor has changes that are not saved: they would be gone.
    if (Session().unsaved)
        return Ask("The board in the editor is not saved.\nOpen another one anyway?", "Open", open);
    open();
}

void MyLevels::NewLevel() {
    OpenInEditor(EditorBoard::Blank(kDefaultWidth, kDefaultHeight), "", "");
}

void MyLevels::Import() {
    std::string path = ImportPath();
    // Read as the list reads its own file: regular files only, within the list's limit.
    std::string problem;
    auto text = ReadPlayerFile(path, &problem);
    if (!text) return Message("To import, put a level text in " + path + " and press Import again.");
    if (!problem.empty()) return Message("Import: " + path + " " + problem + ".");
    LevelImport in = ReadImportedLevels(*text);
    if (!in.error.empty()) return Message("Import: " + path + ": " + in.error);
    // The game's reader says which boards it plays; hint steps that do not win are not kept, and
    // the level is proved again when it is opened.
    std::vector<UserLevel> taken;
    for (size_t k = 0; k < in.levels.size(); ++k) {
        UserLevel& l = in.levels[k];
        // The number is the record's place in the file, kept beside the levels, because records
        // left out by the reader would make k wrong for the player.
        std::string where = "record " + std::to_string(in.numbers[k]) + ": ", why;
        std::optional<solver::Level> level = ReadEditorLevel(l.map, &why);
        if (!level) {
            in.problems.push_back(where + why);
            continue;
        }
        // A second exit is looked for here because a board with one can come through the reader
        // above. The limit is on more than one, so the usual single exit passes.
        if (std::count_if(l.map.bricks.begin(), l.map.bricks.end(),
                          [](const DataBricks& b) { return b.id == solver::kBrickExit; }) > 1) {
            std::vector<std::string> problems = EditorBoard(l.map).Problems();
            in.problems.push_back(where + (problems.empty() ? "two exits" : problems.front()));
            continue;
        }
        if (!l.map.hints.empty())
            if (std::string wrong = solver::CheckHints(*level, level->hints); !wrong.empty()) {
                // This problem does not refuse the level: it is reported, and the level is taken
                // without its steps. The refusals above skip the record instead.
                in.problems.push_back(where + "its hint steps do not win it (" + wrong +
                                      "); they are left out");
                l.map.hints.clear();
            }
        l.proof.clear();
        taken.push_back(std::move(l));
    }
    // Counted before AddAll, as the list is moved into it and is not to be read afterwards.
    int added = static_cast<int>(taken.size());
    // One write for the lot, refused whole when the list would pass its limit.
    if (!store_->AddAll(std::move(taken))) return Message("Import: " + store_->Notice());
    std::string report =
        std::to_string(added) + (added == 1 ? " level" : " levels") + " imported from " + path;
    for (const std::string& p : in.problems) report += "; " + p;
    Message(report + ".");
    // Shows the last page, where the end of the list is; Refresh corrects the value should it be
    // out of range.
    page_ = (static_cast<int>(store_->Levels().size()) - 1) / kRowsPerPage;
    Refresh();
}

// ============================================================================ test play

namespace {

// A test play is a test: no ad of any kind is loaded or shown while it runs.
class NoAds : public AdService {
  public:
    void ValidateIntegration() override {}
    std::string EngineVersion() const override { return "none"; }
    void Init(const std::string&) override {}
    void OnApplicationPause(bool) override {}
    void LoadBanner(BannerPosition) override {}
    void DestroyBanner() override {}
    void LoadInterstitial() override {}
    // Nothing is ever ready, so a caller that asks first offers no ad; one that loads or shows
    // without asking gets no effect.
    bool IsInterstitialReady() const override { return false; }
    void ShowInterstitial() override {}
    void LoadRewardedVideo() override {}
    bool IsRewardedVideoAvailable() const override { return false; }
    void ShowRewardedVideo() override {}
};

// While a test play runs, stand-ins take the place of the player's store, analytics and ads.
std::unique_ptr<PrefStore> g_trialStore;
std::unique_ptr<RecordingAnalytics> g_trialAnalytics;
std::unique_ptr<NoAds> g_trialAds;
std::unique_ptr<ServiceScope> g_trialScope;

}  // namespace

bool InTestPlay() {
    return g_trialScope != nullptr;
}

// For the player's own levels, from the editor or the list. Clearing the shared code keeps the
// test play from treating the level as one that came in by a link.
void StartTestPlay(Engine& engine, const DataMap& level, const std::string& name, bool fromList) {
    BeginTestPlay(level, name, fromList);
    Session().sharedCode.clear();
    engine.LoadScene("EditorPlay");
}

void BeginTestPlay(const DataMap& level, const std::string& name, bool fromList) {
    EditorSession& s = Session();
    s.trial = level;
    // Kept with its hint steps, beside the copy that is played without them: this is the one
    // AddToMyLevels stores. Their number is the shortest solution, and 0 stands for not proved.
    s.trialLevel = level;
    s.trialName = name;
    s.trialShortest = static_cast<int>(level.hints.size());
    s.trial.hints.clear();  // the author plays it unaided
    s.playFromList = fromList;
    if (!InTestPlay()) {
        // The player's values (sound, skin) as they are, in a store that is never written.
        g_trialStore = std::make_unique<PrefStore>();
        for (auto& [k, v] : PrefStore::Current().All()) {
            if (std::holds_alternative<int>(v))
                g_trialStore->SetInt(k, std::get<int>(v));
            else
                g_trialStore->SetFloat(k, std::get<float>(v));
        }
        // Set after the copying, so that these two replace the player's values and do not get
        // replaced by them.
        g_trialStore->SetInt("LevelNow", 0);
        g_trialStore->SetInt("LevelPlayer", 0);
        g_trialAnalytics = std::make_unique<RecordingAnalytics>();
        g_trialAds = std::make_unique<NoAds>();
        // The banner of the player's ad service goes before its service is set aside.
        if (ManagerAds::ins) ManagerAds::ins->HideBanner();
        g_trialScope = std::make_unique<ServiceScope>(platform::Services{
            .prefs = g_trialStore.get(), .analytics = g_trialAnalytics.get(), .ads = g_trialAds.get()});
    }
}

// Reads the level from the session's shared code. A returned text is the reason for the player
// that nothing was started; nullopt means that the test play has begun. The code is dropped on
// failure, so it does not count as a shared level later.
std::optional<std::string> BeginSharedPlay() {
    EditorSession& s = Session();
    CodeLevel in = ReadLevelCode(s.sharedCode);
    if (!in.level) {
        s.sharedCode.clear();
        return in.error;
    }
    // Where the player's list lives, read before the test play's stand-in store takes over.
    std::string prefs = PrefStore::Current().Path();
    // An empty path is kept for a store without a file, and AddToMyLevels then says that there is
    // nowhere to put the level.
    s.sharedListPath = prefs.empty() ? "" : (fs::path(prefs).parent_path() / UserLevels::kFileName).string();
    s.sharedAdded.clear();
    BeginTestPlay(*in.level, "Shared level", true);
    return std::nullopt;
}

// The scope goes first, as it points to the other three and the player's own services take their
// place again when it ends. A second call finds nothing left to reset and does no harm.
void EndTestPlay() {
    g_trialScope.reset();
    g_trialStore.reset();
    g_trialAnalytics.reset();
    g_trialAds.reset();
}

namespace {
void Hide(Engine& e, const char* path) {
    if (GameObject* o = e.Find(path)) o->SetActive(false);
}
// Assigning the list of click actions replaces those the game's own scene had put there, so its
// usual way home does not run as well. A path that is not found is passed over.
void Redirect(Engine& e, const char* path, std::function<void()> to, const char* label = nullptr) {
    GameObject* o = e.Find(path);
    if (!o) return;
    if (auto* b = o->GetComponent<Button>()) b->onClick = {std::move(to)};
    if (label)
        if (GameObject* l = o->Find("label"))
            if (auto* t = l->GetComponent<Text>()) t->text = label;
}
}  // namespace

// Adapts the game's ordinary play scene once by the paths of its objects; what the result screens
// bring back later is dealt with in Update. A renamed object there would be skipped silently, as a
// missing one is no error here.
void TestPlay::Start() {
    Engine& e = engine();
    auto back = [this] { BackToEditor(); };
    Redirect(e, "Canvas/panelGamePlay/TopBar/EventHome", back);
    // The way back names where it goes: the list the play was started from, or the editor.
    const char* backTo = Session().playFromList ? "My levels" : "Editor";
    Redirect(e, "Canvas/panelWin/bgWin/btnNoThank/btnHome", back, backTo);
    Redirect(e, "Canvas/panelLose/bgWin/EventHome", back, backTo);
    Hide(e, "Canvas/panelGamePlay/TopBar/OpenShop");
    Hide(e, "Canvas/panelGamePlay/Controls/EventHintGame");
    Hide(e, "Canvas/GemCounter");
    // The level's name, which the player chose, in the room the hidden shop and gems leave.
    if (GameObject* title = e.Find("Canvas/panelGamePlay/TopBar/txtLevelGame")) {
        // Only the width changes; longer names then shrink to fit it.
        title->size = Vec2{700, title->size->y};
        title->GetComponent<Text>()->shrinkToFit = true;
    }
    // The moves against the shortest solution, as on a level of the game's own.
    if (GameObject* play = e.Find("Canvas/panelGamePlay"))
        if (auto* view = play->GetComponent<BoardView>()) view->shortestShown = Session().trialShortest;
    if (GameObject* result = e.Find("Canvas/panelWin/bgWin/txtResult"))
        result->GetComponent<Text>()->shrinkToFit = true;
    // Without the gems and the skin's progress the win card's middle would stand empty: the result
    // comes down and the way back up, towards the middle.
    for (const char* part : {"txtResult", "txtShortest", "imgBest"})
        if (GameObject* o = e.Find(std::string("Canvas/panelWin/bgWin/") + part))
            o->SetLocalPosition(o->LocalPosition().xy() + Vec2{0, -140});
    if (GameObject* back = e.Find("Canvas/panelWin/bgWin/btnNoThank")) back->SetLocalPosition(Vec2{0, -250});
}

void TestPlay::Update() {
    Engine& e = engine();
    // The result screens bring their offers back each time they open, and the win card its gems
    // and skin progress, which a test play neither pays nor fills.
    Hide(e, "Canvas/panelWin/bgWin/btnVideo");
    Hide(e, "Canvas/panelWin/bgWin/process");
    Hide(e, "Canvas/panelWin/bgWin/txtProcess");
    Hide(e, "Canvas/panelWin/bgWin/caption");
    Hide(e, "Canvas/panelWin/bgWin/reward");
    Hide(e, "Canvas/panelWin/popupGetSkin");
    Hide(e, "Canvas/panelLose/bgWin/btnVideo");
    const EditorSession& s = Session();
    if (GameObject* l = e.Find("Canvas/panelGamePlay/TopBar/txtLevelGame"))
        if (auto* t = l->GetComponent<Text>()) t->text = "Test play: " + s.trialName;
    // The win card: the moves against the shortest, and the way back at once rather than after
    // the reward's show.
    if (GameObject* card = e.Find("Canvas/panelWin/bgWin"); card && card->ActiveInHierarchy()) {
        int moves = MapManager::instance ? MapManager::instance->MovesMade() : 0;
        if (GameObject* r = card->Find("txtResult"))
            r->GetComponent<Text>()->text =
                s.trialName + ": " + Count(static_cast<size_t>(moves), "move", "moves");
        if (GameObject* r = card->Find("txtShortest"))
            r->GetComponent<Text>()->text =
                s.trialShortest > 0 ? "shortest: " + std::to_string(s.trialShortest) : "shortest: not proved";
        // The mark for the best result needs a proved shortest solution: with 12 as the shortest,
        // 12 moves show it and 13 do not.
        if (GameObject* best = card->Find("imgBest"))
            best->SetActive(s.trialShortest > 0 && moves <= s.trialShortest);
        // A scale under 1 means that the button is still hidden or growing. Its tween is stopped
        // before the full size is set, or it would write its own value again in the next frame.
        if (GameObject* no = card->Find("btnNoThank"); no && no->LocalScale().x < 1) {
            e.Tweens().Kill(no);
            no->SetLocalScale(1);
        }
    }
    if (e.IsKeyPressed(Key::Escape)) BackToEditor();
}

// Put here so that the player's store, analytics and ads come back however the scene is left, be
// it by the buttons, by Escape or by another scene being loaded.
void TestPlay::OnDestroy() {
    EndTestPlay();
}

void TestPlay::AddToMyLevels() {
    EditorSession& s = Session();
    // For shared levels alone, and once: the name under which the level was added serves as the
    // sign that it is done. A failed attempt leaves it empty, so the player can try again.
    if (s.sharedCode.empty() || !s.sharedAdded.empty()) return;
    std::string said;
    if (s.sharedListPath.empty()) {
        said = "There is no data folder to keep it in.";
    } else {
        UserLevels list(s.sharedListPath);
        list.Load();
        int index = -1;
        if (list.Add({s.trialLevel, "", "", "", ""}, &index)) {
            s.sharedAdded = list.Levels()[static_cast<size_t>(index)].name;
            said = "Added as " + s.sharedAdded;
        } else {
            said = list.Notice();
        }
    }
    for (const char* path :
         {"Canvas/panelGamePlay/AddToMyLevels/label", "Canvas/panelWin/bgWin/AddToMyLevels/label"})
        if (GameObject* l = engine().Find(path)) l->GetComponent<Text>()->text = WrapText(said, 24);
}

// Leaves word for the list's Start in the session: the message, which has to be made before the
// shared code is cleared, and whether the list or the editor is shown. The player's services come
// back when this scene is destroyed.
void TestPlay::BackToEditor() {
    EditorSession& s = Session();
    if (!s.sharedCode.empty() && !s.sharedAdded.empty())
        s.listMessage = "The shared level is in your list as " + s.sharedAdded + ".";
    s.sharedCode.clear();
    Session().showList = Session().playFromList;
    engine().LoadScene("Editor");
}
