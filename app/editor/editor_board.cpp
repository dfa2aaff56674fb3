// Editing a level record cell by cell, and what the editor says about it.
#include "app/editor/editor_board.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "levels/user_levels.h"

// Edits a level held as a flat list of coded bricks and says whether it can be played. Paint and
// SetWorm erase and append bricks, while resizing, growing, shifting and mirroring go through
// Remap, which moves every brick on a copy; each reports whether the record changed. Clearing one
// worm cell removes the whole worm. Problems makes its own checks first and asks the game's level
// reader only when they find nothing. WormPath turns pointer cells into a connected path of the
// form SetWorm takes.
const char* EditorToolName(EditorTool tool) {
    if (tool == EditorTool::Erase) return "Erase";
    const std::optional<rules::Brick> kind = rules::BrickFromCode(static_cast<int>(tool));
    return kind ? rules::KindOf(*kind).name.data() : "?";
}

// A code the rules table does not know gives an empty string, not null. Otherwise the pointer is
// to the table's own text, so the caller must not free it.
const char* EditorToolPicture(EditorTool tool) {
    if (tool == EditorTool::Erase) return "art/editor/erase.svg";
    const std::optional<rules::Brick> kind = rules::BrickFromCode(static_cast<int>(tool));
    return kind ? rules::KindOf(*kind).art.data() : "";
}

namespace {

// The code a tool lays in one cell; 0 for the eraser and the worm, which is laid as a path.
int CodeOf(EditorTool tool) {
    // The worm tool's value is the head's code, so passing it on would describe a lone head.
    return tool == EditorTool::Erase || tool == EditorTool::Worm ? 0 : static_cast<int>(tool);
}

bool IsWormCode(int id) {
    return id == solver::kBrickHead || id == solver::kBrickBody;
}

std::string CellText(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace

EditorBoard EditorBoard::Blank(int width, int height) {
    DataMap m;
    m.id = 1;
    m.width = width;
    m.height = height;
    // Row 0 is the bottom one; y grows upwards.
    for (int x = 0; x < width; ++x) m.bricks.push_back({x, 0, solver::kBrickWall});
    return EditorBoard(std::move(m));
}

std::vector<int> EditorBoard::CodesAt(EditorCell c) const {
    std::vector<int> codes;
    for (auto& b : map_.bricks)
        if (b.x == c.x && b.y == c.y) codes.push_back(b.id);
    return codes;
}

std::vector<EditorCell> EditorBoard::Worm() const {
    // As the builder does it: a later head goes in front, body cells behind in listed order.
    std::vector<EditorCell> heads, body;
    for (auto& b : map_.bricks) {
        // Putting each head in front reverses them: heads A then B with body C, D read as B, A, C,
        // D.
        if (b.id == solver::kBrickHead) heads.insert(heads.begin(), {b.x, b.y});
        if (b.id == solver::kBrickBody) body.push_back({b.x, b.y});
    }
    heads.insert(heads.end(), body.begin(), body.end());
    return heads;
}

void EditorBoard::RemoveWorm() {
    std::erase_if(map_.bricks, [](const DataBricks& b) { return IsWormCode(b.id); });
}

void EditorBoard::ClearCell(EditorCell c) {
    bool worm = false;
    // Looked up before anything is erased: once the cell's own piece was gone, nothing would show
    // that the rest of the worm has to go too.
    for (auto& b : map_.bricks) worm |= b.x == c.x && b.y == c.y && IsWormCode(b.id);
    if (worm) RemoveWorm();
    std::erase_if(map_.bricks, [c](const DataBricks& b) { return b.x == c.x && b.y == c.y; });
}

bool EditorBoard::Paint(EditorTool tool, EditorCell c) {
    // The worm is refused because it needs a path, not a cell.
    if (!Inside(c) || tool == EditorTool::Worm) return false;
    int code = CodeOf(tool);
    std::vector<int> now = CodesAt(c);
    // Nothing to do when erasing an empty cell or when the cell holds exactly this one thing. A
    // cell holding the same code twice does not match and is brought down to one.
    if (code == 0 ? now.empty() : now == std::vector<int>{code}) return false;
    ClearCell(c);
    if (code == solver::kBrickExit)  // one exit: the new one replaces the old
        std::erase_if(map_.bricks, [](const DataBricks& b) { return b.id == solver::kBrickExit; });
    if (code) map_.bricks.push_back({c.x, c.y, code});
    return true;
}

bool EditorBoard::SetWorm(const std::vector<EditorCell>& path) {
    // All the refusals come before the first change, so a rejected path leaves the board as it
    // was. Whether the cells are neighbours is not checked here; that is left to the level reader.
    if (path.empty()) return false;
    for (auto c : path)
        if (!Inside(c)) return false;
    if (path == Worm()) return false;
    RemoveWorm();
    // Every cell is cleared before any piece is laid. Clearing between pieces could meet a new one
    // and take the new worm away again.
    for (auto c : path) ClearCell(c);
    // Head first, then the body in path order, so that Worm() gives back the same path.
    map_.bricks.push_back({path[0].x, path[0].y, solver::kBrickHead});
    for (size_t i = 1; i < path.size(); ++i)
        map_.bricks.push_back({path[i].x, path[i].y, solver::kBrickBody});
    return true;
}

template <class To>
bool EditorBoard::Remap(int width, int height, To to) {
    // Growing past the limits or shrinking to nothing is refused here, before the copy is made.
    if (width < 1 || height < 1 || width > kUserLevelMaxWidth || height > kUserLevelMaxHeight) return false;
    DataMap next = map_;
    next.width = width;
    next.height = height;
    // Hints belong to the old layout, so a changed board loses them. If nothing else differs the
    // copy is dropped, and a shift by (0, 0) keeps them.
    next.hints.clear();
    bool wormOut = false;
    for (DataBricks& b : next.bricks) {
        EditorCell c = to(b.x, b.y);
        b.x = c.x;
        b.y = c.y;
        // Gathered over the whole list before erasing, since a piece that falls outside may be
        // listed after pieces that stay inside.
        wormOut |= IsWormCode(b.id) && !(c.x >= 0 && c.y >= 0 && c.x < width && c.y < height);
    }
    std::erase_if(next.bricks, [&](const DataBricks& b) {
        return (wormOut && IsWormCode(b.id)) || b.x < 0 || b.y < 0 || b.x >= width || b.y >= height;
    });
    // The sizes are compared first, so std::equal gets two lists of the same length. The
    // comparison goes by list order: mirroring a plain floor of three turns x = 0, 1, 2 into 2, 1,
    // 0 and counts as a change.
    bool changed = next.width != map_.width || next.height != map_.height ||
                   next.bricks.size() != map_.bricks.size() ||
                   !std::equal(next.bricks.begin(), next.bricks.end(), map_.bricks.begin(),
                               [](const DataBricks& a, const DataBricks& b) {
                                   return a.x == b.x && a.y == b.y && a.id == b.id;
                               });
    if (changed) map_ = std::move(next);
    return changed;
}

bool EditorBoard::Resize(int width, int height) {
    // Out-of-range sizes are pulled to the nearest limit rather than refused: a width of 0 becomes
    // 1.
    width = std::clamp(width, 1, kUserLevelMaxWidth);
    height = std::clamp(height, 1, kUserLevelMaxHeight);
    if (width == map_.width && height == map_.height) return false;
    return Remap(width, height, [](int x, int y) { return EditorCell{x, y}; });
}

bool EditorBoard::Grow(Side side, int by) {
    // The origin is the bottom left cell, so only the left and bottom sides have to move the
    // content. Taking one column off the left sends x = 0 to -1, where Remap drops it.
    switch (side) {
        case Side::Left:
            return Remap(map_.width + by, map_.height, [by](int x, int y) { return EditorCell{x + by, y}; });
        case Side::Right:
            return Remap(map_.width + by, map_.height, [](int x, int y) { return EditorCell{x, y}; });
        case Side::Bottom:
            return Remap(map_.width, map_.height + by, [by](int x, int y) { return EditorCell{x, y + by}; });
        case Side::Top:
            return Remap(map_.width, map_.height + by, [](int x, int y) { return EditorCell{x, y}; });
    }
    return false;
}

bool EditorBoard::Shift(int dx, int dy) {
    return Remap(map_.width, map_.height, [dx, dy](int x, int y) { return EditorCell{x + dx, y + dy}; });
}

bool EditorBoard::MirrorLeftRight() {
    // The width is captured by value for the flip: on a width of 5, x = 0 goes to 4 and 2 stays.
    // No brick on the board can leave it this way.
    return Remap(map_.width, map_.height, [w = map_.width](int x, int y) {
        return EditorCell{w - 1 - x, y};
    });
}

std::vector<std::string> EditorBoard::Problems() const {
    std::vector<std::string> out;
    std::vector<EditorCell> worm = Worm();
    // Counted apart, because Worm() returns heads and body in one list without telling them apart.
    int heads = 0;
    for (auto& b : map_.bricks) heads += b.id == solver::kBrickHead;
    // A chain, so the worm gets one message at most. A single body cell is reported as lacking a
    // head, not as too short.
    if (worm.empty())
        out.push_back("No worm: pick Worm, press where its head goes and drag through its body.");
    else if (heads == 0)
        out.push_back("The worm has no head: draw it again with Worm.");
    else if (worm.size() == 1)
        out.push_back("The worm is one cell long: drag from its head through at least one more cell.");
    else if (heads > 1)
        out.push_back("There are two worm heads: draw the worm again with Worm.");
    std::vector<EditorCell> exits;
    for (auto& b : map_.bricks)
        if (b.id == solver::kBrickExit) exits.push_back({b.x, b.y});
    if (exits.empty()) out.push_back("No exit: pick Exit and place the portal.");
    // The game would play the last one listed and draw the others: a level has one.
    if (exits.size() > 1)
        out.push_back("Two exits, at " + CellText(exits[0].x, exits[0].y) + " and " +
                      CellText(exits[1].x, exits[1].y) + ": a level has one, erase the other.");
    std::map<std::pair<int, int>, int> things;
    for (auto& b : map_.bricks) {
        if (!Inside({b.x, b.y})) {
            out.push_back("Something stands outside the board at " + CellText(b.x, b.y) +
                          ": make the board bigger.");
            break;
        }
        // Fires when a cell gets its second occupant; the loop then stops, so one clash is named
        // even if there are more.
        if (++things[{b.x, b.y}] == 2) {
            out.push_back("Two things in one cell at " + CellText(b.x, b.y) + ": erase one of them.");
            break;
        }
    }
    // Whatever else keeps the game from playing it (worm cells that are not neighbours, say), in
    // the level reader's words.
    std::string why;
    // The reader is asked last so that its message does not repeat a problem already named above.
    if (out.empty() && !ReadEditorLevel(map_, &why))
        out.push_back("The game cannot play this board: " + why + ".");
    return out;
}

// Goes by the reader alone and drops its message; Problems is the one that gives reasons.
std::optional<solver::Level> EditorBoard::ToLevel() const {
    std::string error;
    return ReadEditorLevel(map_, &error);
}

std::optional<solver::Level> ReadEditorLevel(const DataMap& map, std::string* error) {
    std::vector<solver::Brick> bricks;
    for (auto& b : map.bricks) bricks.push_back({b.x, b.y, b.id});
    auto level = rules::BuildLevel(bricks, error);  // the one level reader's board builder
    // The builder sees only the bricks, so id, size and hints are copied from the record here. On
    // failure the empty result is passed on with the error text.
    if (level) {
        level->id = map.id;
        level->width = map.width;
        level->height = map.height;
        for (const DataHint& h : map.hints) level->hints.push_back({h.x, h.y, h.d});
    }
    return level;
}

// ---------------------------------------------------------------- the worm's path

void WormPath::Begin(EditorCell head) {
    // Drops any earlier path and its spoilt state; this is the only way back to drawing.
    cells_ = {head};
    state_ = State::Drawing;
}

void WormPath::Extend(EditorCell c, const EditorBoard& board) {
    if (cells_.empty() || state_ != State::Drawing) return;
    // The pointer can jump several cells between calls, so the gap is walked one cell at a time:
    // from (2, 1) to (4, 2) goes through (3, 1), (4, 1) and (4, 2). Each step either moves the end
    // of the path closer or spoils it, so the loop ends.
    while (state_ == State::Drawing && !(cells_.back() == c)) {
        EditorCell last = cells_.back();
        EditorCell next = last;
        if (next.x != c.x)
            next.x += c.x > next.x ? 1 : -1;
        else
            next.y += c.y > next.y ? 1 : -1;
        Step(next, board);
    }
}

void WormPath::Step(EditorCell c, const EditorBoard& board) {
    if (!board.Inside(c)) {
        state_ = State::LeftBoard;
        return;
    }
    // Tested before the crossing check, because the cell before the last is also in the path and
    // stepping back would otherwise count as a crossing.
    if (cells_.size() >= 2 && cells_[cells_.size() - 2] == c) {
        cells_.pop_back();
        return;
    }
    if (std::find(cells_.begin(), cells_.end(), c) != cells_.end()) {
        state_ = State::Crossed;
        return;
    }
    cells_.push_back(c);
}
