// The board being edited: a level record whose cells the author changes, the checks that say
// what keeps it from being played, and the way to the solver's board. A cell holds one thing;
// the worm is one thing laid over several cells, so erasing or covering any of its cells takes
// the whole worm away.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "levels/data_map.h"
#include "rules/rules.h"
#include "wriggle_solver/model.h"

// What the palette lays down: a kind of cell of the rules table by its code (the worm's tool is the
// head's code and lays the whole worm), or the eraser. The named tools are the kinds the editor
// treats on their own; the palette holds a tool for every kind the table puts in it.
enum class EditorTool : int {
    Erase = 0,
    Ground = rules::Code(rules::Brick::Wall),
    Stone = rules::Code(rules::Brick::Stone),
    Thorn = rules::Code(rules::Brick::Thorn),
    Apple = rules::Code(rules::Brick::Apple),
    Worm = rules::Code(rules::Brick::Head),
    Gear = rules::Code(rules::Brick::Gear),
    Exit = rules::Code(rules::Brick::Exit)
};
static_assert(static_cast<int>(EditorTool::Ground) == rules::Code(rules::Brick::Wall) &&
                  static_cast<int>(EditorTool::Stone) == rules::Code(rules::Brick::Stone) &&
                  static_cast<int>(EditorTool::Thorn) == rules::Code(rules::Brick::Thorn) &&
                  static_cast<int>(EditorTool::Apple) == rules::Code(rules::Brick::Apple) &&
                  static_cast<int>(EditorTool::Worm) == rules::Code(rules::Brick::Head) &&
                  static_cast<int>(EditorTool::Gear) == rules::Code(rules::Brick::Gear) &&
                  static_cast<int>(EditorTool::Exit) == rules::Code(rules::Brick::Exit),
              "a named tool is its kind's code");

// The palette in its order: the table's kinds in code order, with the eraser eighth (its key is 8
// whatever kinds the table gains; with fewer kinds, last).
inline constexpr int kEditorToolCount = [] {
    int n = 1;
    for (const rules::Kind& k : rules::kKinds) n += k.inPalette ? 1 : 0;
    return n;
}();
inline constexpr std::size_t kEraserPlace = kEditorToolCount < 8 ? kEditorToolCount - 1 : 7;
inline constexpr auto kEditorTools = [] {
    std::array<EditorTool, kEditorToolCount> tools{};
    std::size_t i = 0;
    for (const rules::Kind& k : rules::kKinds) {
        if (!k.inPalette) continue;
        if (i == kEraserPlace) tools[i++] = EditorTool::Erase;
        tools[i++] = static_cast<EditorTool>(rules::Code(k.brick));
    }
    if (i == kEraserPlace) tools[i] = EditorTool::Erase;
    return tools;
}();
const char* EditorToolName(EditorTool tool);  // "Ground", "Stone", ... as the palette's controls are named
// The picture of a tool's tile.
const char* EditorToolPicture(EditorTool tool);

struct EditorCell {
    int x = 0;
    int y = 0;
    friend bool operator==(EditorCell, EditorCell) = default;
};

class EditorBoard {
  public:
    EditorBoard() = default;
    explicit EditorBoard(DataMap map) : map_(std::move(map)) {}
    // An empty board of this size with a floor of ground along its bottom row.
    static EditorBoard Blank(int width, int height);

    const DataMap& Map() const { return map_; }
    int Width() const { return map_.width; }
    int Height() const { return map_.height; }
    bool Inside(EditorCell c) const { return c.x >= 0 && c.y >= 0 && c.x < map_.width && c.y < map_.height; }

    // The cell codes standing in a cell, in listed order (more than one only in a brought-in level).
    std::vector<int> CodesAt(EditorCell c) const;
    // The worm's cells, head first, in the order the level lists them.
    std::vector<EditorCell> Worm() const;

    // Lays a thing (not the worm) in a cell, or erases it. Returns whether anything changed.
    bool Paint(EditorTool tool, EditorCell c);
    // Puts the worm on these cells, head first, in place of the old worm and of whatever stands there.
    bool SetWorm(const std::vector<EditorCell>& path);
    // Changes the board's size; what falls outside goes (the whole worm if any of it does).
    bool Resize(int width, int height);
    // Adds (by > 0) or takes away (by < 0) columns or rows on one side. The content stays where it
    // is against the other sides; what falls outside goes, as with Resize.
    enum class Side { Left, Right, Bottom, Top };
    bool Grow(Side side, int by);
    // Moves everything by whole cells; what leaves the board goes, as with Resize.
    bool Shift(int dx, int dy);
    // Turns the board over left to right.
    bool MirrorLeftRight();

    // What keeps the board from being played, most important first; empty when it can be played.
    std::vector<std::string> Problems() const;
    // The board as the solver sees it, when it can be played.
    std::optional<solver::Level> ToLevel() const;

  private:
    // Moves every brick by to(x, y) onto a board of the new size. Returns whether anything changed.
    template <class To>
    bool Remap(int width, int height, To to);
    void ClearCell(EditorCell c);
    void RemoveWorm();
    DataMap map_;
};

// The game's reading of a level record: the board the rules play (its hint steps included), or
// nullopt with the level reader's message. The one place where the editor, its import and its
// share codes ask the game whether a board can be played.
std::optional<solver::Level> ReadEditorLevel(const DataMap& map, std::string* error);

// The cells a drag of the worm passes through, grown one pointer cell at a time: stepping back
// onto the cell before the last takes the last away; a cell already in the path, or one off the
// board, spoils the path.
class WormPath {
  public:
    enum class State { Drawing, Crossed, LeftBoard };
    void Begin(EditorCell head);
    // The pointer is over cell c now; the cells between are filled in, across first.
    void Extend(EditorCell c, const EditorBoard& board);
    const std::vector<EditorCell>& Cells() const { return cells_; }
    State GetState() const { return state_; }

  private:
    void Step(EditorCell c, const EditorBoard& board);
    std::vector<EditorCell> cells_;
    State state_ = State::Drawing;
};
