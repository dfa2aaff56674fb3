// The board rules as one table: what each kind of cell does, how far below the rules look, and
// the four moves with every way they are written. Header-only, with no dependency beyond the
// standard library: the game's board components, the board builder, the hint guide, the solver's
// model and its packed engine all read their rules from here, so a rule is changed in one place.
//
// Sections: kinds of cell | what each rule counts | the scan below | moves | limits of a level
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace rules {

// ============================================================================ kinds of cell

// The cell codes of the level text's bricks. Any other code builds nothing.
enum class Brick : int {
    Wall = 1,
    Stone = 2,
    Thorn = 3,
    Apple = 4,
    Head = 5,
    Body = 6,
    Gear = 7,
    Exit = 8,
};

// What stands in a cell, as a set of bits. Head and body segments are both Worm. The bits have room
// for more kinds; the solver's packed grid keeps those of the kinds it knows in one byte.
using Things = std::uint16_t;
inline constexpr Things kWall = 1;
inline constexpr Things kThorn = 2;
inline constexpr Things kGear = 4;
inline constexpr Things kExit = 8;
inline constexpr Things kApple = 16;
inline constexpr Things kStone = 32;
inline constexpr Things kWorm = 64;

// How the builder lays a kind on the board. A fixed kind stays where the level puts it: its cells
// are a list of the board's, and what it does is the sets below and the phases' rules. The others
// are the things that move or end the level, each with a place of its own in the board.
enum class Role : std::uint8_t { Fixed, Stone, Apple, Head, Body, Exit };

// One row per kind: everything about a kind that is not a rule. The scene places a fixed kind that
// has no piece of its own as a plain cell showing `art`; the editor's palette shows `name` and
// `art`; test pictures write the kind as `letter`; the level reader names it as `what`.
struct Kind {
    Brick brick;
    Things thing;
    Role role;
    bool solid;             // needs a cell of its own: a second solid thing there is refused
    char letter;            // the picture alphabet's character; 0: none (body segments are letters)
    std::string_view name;  // the scene's piece and the palette's tile: "Ground", "Stone", ...
    std::string_view what;  // in the reader's messages: "a wall", ...
    std::string_view art;   // the picture a cell of the kind shows, a path under assets/
    bool inPalette = true;  // a tile of the editor's palette (the worm's tile is the head's row)
    // A still picture drawn over `art` wherever the kind is shown, standing `overRise` of a cell
    // higher: the gear's mount, whose pads reach up to where a stone's bottom lies.
    std::string_view over = "";
    float overRise = 0;
};

// Every kind in code order. The codes run from 1 to kBrickCount without a gap, so a table by code
// has kBrickCount + 1 entries; a new kind is a code at the end of Brick and a row at the end here.
inline constexpr Kind kKinds[] = {
    {Brick::Wall, kWall, Role::Fixed, true, '#', "Ground", "a wall", "art/board/ground_top.svg"},
    {Brick::Stone, kStone, Role::Stone, true, 'o', "Stone", "a stone", "art/board/stone.svg"},
    {Brick::Thorn, kThorn, Role::Fixed, false, '^', "Thorn", "a thorn", "art/board/thorn.svg"},
    {Brick::Apple, kApple, Role::Apple, true, '@', "Apple", "an apple", "art/board/apple.svg"},
    {Brick::Head, kWorm, Role::Head, true, 'H', "Worm", "a worm segment", "skins/default/preview.svg"},
    {Brick::Body, kWorm, Role::Body, true, 0, "Body", "a worm segment", "", false},
    {Brick::Gear, kGear, Role::Fixed, false, '*', "Gear", "a gear", "art/board/gear.svg", true,
     "art/board/gear_mount.svg", 30 / 128.0f},
    {Brick::Exit, kExit, Role::Exit, false, 'E', "Exit", "the exit", "art/board/exit.svg"},
};
inline constexpr int kBrickCount = static_cast<int>(std::size(kKinds));

// Every kind, in code order.
inline constexpr auto kAllBricks = [] {
    std::array<Brick, kBrickCount> all{};
    for (int i = 0; i < kBrickCount; ++i) all[static_cast<std::size_t>(i)] = kKinds[i].brick;
    return all;
}();

constexpr int Code(Brick b) {
    return static_cast<int>(b);
}
constexpr std::optional<Brick> BrickFromCode(int code) {
    if (code < 1 || code > kBrickCount) return std::nullopt;
    return static_cast<Brick>(code);
}
constexpr bool CodesRunWithoutGap() {
    for (int i = 0; i < kBrickCount; ++i)
        if (Code(kKinds[i].brick) != i + 1) return false;
    return true;
}
static_assert(CodesRunWithoutGap(), "kKinds lists every kind once, in code order from 1");

constexpr const Kind& KindOf(Brick b) {
    return kKinds[Code(b) - 1];
}
constexpr Things ThingOf(Brick b) {
    return KindOf(b).thing;
}
// What the kinds stand for, together.
inline constexpr Things kAllThings = [] {
    Things all = 0;
    for (const Kind& k : kKinds) all |= k.thing;
    return all;
}();

// Every kind stands for one bit of Things of its own (head and body share the worm's), and no two
// kinds share a picture letter.
constexpr bool EveryKindHasAThing() {
    for (const Kind& a : kKinds) {
        if (a.thing == 0 || (a.thing & (a.thing - 1)) != 0) return false;
        for (const Kind& b : kKinds) {
            if (a.brick == b.brick) continue;
            if (a.thing == b.thing && a.thing != kWorm) return false;
            if (a.letter != 0 && a.letter == b.letter) return false;
        }
    }
    return true;
}
static_assert(EveryKindHasAThing(), "every kind has a bit of Things and a picture letter of its own");

// The kind a picture character stands for; nullopt for anything else (the body's letters included).
constexpr std::optional<Brick> BrickFromLetter(char letter) {
    for (const Kind& k : kKinds)
        if (k.letter != 0 && k.letter == letter) return k.brick;
    return std::nullopt;
}

// ============================================================================ what each rule counts

// The worm cannot step into a wall or any of its own cells (its tail's included, though the tail
// would leave it in the same step). A stone in the way is pushed if it can be (kBlocksPush).
inline constexpr Things kBlocksWorm = kWall | kWorm;

// What holds up a worm segment: it looks past its own segments, thorns and gears, and the exit
// holds it like a wall.
inline constexpr Things kHoldsWorm = kWall | kApple | kStone | kExit;

// What holds up a stone. Thorns and the exit let a stone fall through.
inline constexpr Things kHoldsStone = kWall | kApple | kStone | kWorm | kGear;

// What keeps a pushed stone out of a cell: the same as what holds it up.
inline constexpr Things kBlocksPush = kHoldsStone;

// What the exit rule counts as something a segment rests on: neither the exit nor the worm.
inline constexpr Things kRestsAtExit = kWall | kApple | kStone;

// A segment standing in one of these dies, when the gravity step or a landing tests it.
inline constexpr Things kHazards = kThorn | kGear;

// ============================================================================ the scan below

// How many cells below a segment or a stone the rules look for support; a worm or a stone with
// nothing within this depth falls this many cells, out of the board.
inline constexpr int kScanDepth = 12;

// The number of free cells between a thing and the first cell below it that holds it (0: it rests
// on it), looking at most kScanDepth cells down; nullopt when none of them holds it. thingsBelow(k)
// gives what stands k cells below (k from 1 to kScanDepth); holds is the rule's set of kinds.
template <class ThingsBelow>
constexpr std::optional<int> FreeCellsBelow(ThingsBelow&& thingsBelow, Things holds) {
    for (int k = 1; k <= kScanDepth; ++k)
        if (thingsBelow(k) & holds) return k - 1;
    return std::nullopt;
}

// ============================================================================ moves

// The four moves, in the order the solver expands them.
enum class Move : std::uint8_t { Left, Right, Up, Down };
inline constexpr Move kAllMoves[4] = {Move::Left, Move::Right, Move::Up, Move::Down};

// One cell's step in board cells; rows count up, things fall toward smaller y.
struct Step {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(Step, Step) = default;
};

// Every way a move is written, one row per move.
struct MoveNames {
    Move move;
    Step direction;
    char letter;            // solutions and recordings: 'L', 'R', 'U', 'D'
    int hintCode;           // the level text's hint marker code
    float markerAngle;      // the hint marker's turn for that code, counter-clockwise degrees
    std::string_view word;  // scripts: "left", "right", "up", "down"
};

inline constexpr MoveNames kMoveNames[4] = {
    {Move::Left, {-1, 0}, 'L', 4, 180, "left"},
    {Move::Right, {1, 0}, 'R', 3, 0, "right"},
    {Move::Up, {0, 1}, 'U', 1, 90, "up"},
    {Move::Down, {0, -1}, 'D', 2, -90, "down"},
};

constexpr const MoveNames& NamesOf(Move m) {
    return kMoveNames[static_cast<int>(m)];
}
constexpr Step Direction(Move m) {
    return NamesOf(m).direction;
}
constexpr char Letter(Move m) {
    return NamesOf(m).letter;
}
constexpr int HintCode(Move m) {
    return NamesOf(m).hintCode;
}
constexpr float MarkerAngle(Move m) {
    return NamesOf(m).markerAngle;
}
constexpr std::string_view Word(Move m) {
    return NamesOf(m).word;
}

// Upper or lower case.
constexpr std::optional<Move> MoveFromLetter(char letter) {
    const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    for (const MoveNames& n : kMoveNames)
        if (n.letter == upper) return n.move;
    return std::nullopt;
}
// A marker code outside the table is no move: the marker keeps the turn it had.
constexpr std::optional<Move> MoveFromHintCode(int code) {
    for (const MoveNames& n : kMoveNames)
        if (n.hintCode == code) return n.move;
    return std::nullopt;
}
constexpr std::optional<Move> MoveFromWord(std::string_view word) {
    for (const MoveNames& n : kMoveNames)
        if (n.word == word) return n.move;
    return std::nullopt;
}
constexpr std::optional<Move> MoveFromDirection(Step d) {
    for (const MoveNames& n : kMoveNames)
        if (n.direction == d) return n.move;
    return std::nullopt;
}

// ============================================================================ limits of a level

// What a level text may ask for; the game's entry check and the solver's reader both refuse more.
// Cell coordinates (bricks and hint steps) lie within -kMaxLevelCells..kMaxLevelCells, width and
// height within 0..kMaxLevelCells, and the worm can grow (its cells plus the apples) to at most
// kMaxWormLength segments. Within them no sum of cells the rules make can overflow.
inline constexpr int kMaxLevelCells = 1000;
inline constexpr int kMaxWormLength = 1000;

}  // namespace rules
