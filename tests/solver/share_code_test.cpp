// Share codes: every shipped level and the editor's boards written and read back as the same
// board, the length a phone link can carry, and the one clear message for a code that is damaged,
// of another version or describes a board the game cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "wriggle_solver/model.h"
#include "wriggle_solver/share_code.h"

namespace solver {
namespace {

// The board as the rules see it: walls as a set (a wall listed twice is one wall), every other
// list in its order, the worm, the exit and the hint steps.
void ExpectSameBoard(const Level& a, const Level& b, const std::string& what) {
    auto sorted = [](std::vector<Cell> cells) {
        std::sort(cells.begin(), cells.end(),
                  [](Cell p, Cell q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        return cells;
    };
    EXPECT_EQ(a.width, b.width) << what;
    EXPECT_EQ(a.height, b.height) << what;
    EXPECT_TRUE(sorted(a.walls) == sorted(b.walls)) << what;
    EXPECT_TRUE(a.stones == b.stones) << what;
    EXPECT_TRUE(a.thorns == b.thorns) << what;
    EXPECT_TRUE(a.apples == b.apples) << what;
    EXPECT_TRUE(a.gears == b.gears) << what;
    EXPECT_TRUE(a.worm == b.worm) << what;
    EXPECT_TRUE(a.exit == b.exit) << what;
    EXPECT_TRUE(a.others == b.others) << what;
    EXPECT_TRUE(a.hints == b.hints) << what;
}

Level FromPicture(const std::vector<std::string>& rows) {
    std::string error;
    std::optional<Level> level = LevelFromPicture(rows, &error);
    EXPECT_TRUE(level) << error;
    return level.value_or(Level{});
}

// Boards the editor's tests make: a blank board's floor with a worm of three and the exit, one
// with a thorn on the way, a tall narrow one, and the open field of apples.
std::vector<Level> EditorBoards() {
    std::vector<Level> boards = {
        FromPicture({"........", "........", "........", "........", "baH..E..", "########"}),
        FromPicture({"........", "........", "........", "........", "baH^.E..", "########"}),
        FromPicture({"E", ".", "H", "a", "#"}),
    };
    std::vector<std::string> field(16, std::string(12, '.'));
    field[15] = "############";
    field[14][0] = 'a';
    field[14][1] = 'H';
    for (int i = 0; i < 14; ++i)
        field[static_cast<size_t>(15 - (2 + (i * 7) % 13))][static_cast<size_t>((i * 5) % 12)] = '@';
    field[0][11] = 'E';
    boards.push_back(FromPicture(field));
    return boards;
}

TEST(ShareCode, EveryShippedLevelAndTheEditorsBoardsComeBackTheSame) {
    LevelText shipped = LoadLevelFile(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    ASSERT_TRUE(shipped.error.empty()) << shipped.error;
    std::vector<std::pair<std::string, Level>> all;
    for (size_t i = 0; i < shipped.records.size(); ++i)
        if (shipped.records[i].level)
            all.emplace_back("shipped record " + std::to_string(i), *shipped.records[i].level);
    ASSERT_GE(all.size(), 60u);
    int e = 0;
    for (const Level& l : EditorBoards()) all.emplace_back("editor board " + std::to_string(e++), l);
    for (auto& [what, level] : all) {
        for (bool hints : {true, false}) {
            std::string error;
            std::optional<std::string> code = WriteShareCode(level, hints, &error);
            ASSERT_TRUE(code) << what << ": " << error;
            EXPECT_EQ(code->rfind("wg1.", 0), 0u) << *code;
            ShareCodeRead back = ReadShareCode(*code);
            ASSERT_TRUE(back.level) << what << ": " << back.error << "\n" << *code;
            EXPECT_FALSE(back.hintsDropped) << what;
            Level expected = level;
            if (!hints) expected.hints.clear();
            ExpectSameBoard(*back.level, expected, what + (hints ? " with hints" : ""));
            // Written again, the same code: nothing is lost or reordered on the way.
            EXPECT_EQ(WriteShareCode(*back.level, hints, &error), code) << what;
        }
    }
}

// The worst case a phone link must carry: a full 12 x 16 board with walls scattered (so neither
// form of the walls is cheap) and 40 things besides them.
TEST(ShareCode, AFullBoardOfFortyThingsFitsIn160Characters) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> rows(16, std::string(12, '.'));
        std::vector<std::pair<int, int>> free;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 12; ++x) free.emplace_back(x, y);
        std::shuffle(free.begin(), free.end(), rng);
        // A worm of six along the top row, from the right.
        for (int k = 0; k < 6; ++k)
            rows[0][static_cast<size_t>(11 - k)] = k == 0 ? 'H' : static_cast<char>('a' + k - 1);
        size_t next = 0;
        auto place = [&](char c, int count) {
            while (count > 0 && next < free.size()) {
                auto [x, y] = free[next++];
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] != '.') continue;
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
                --count;
            }
        };
        place('E', 1);
        place('o', 10);
        place('@', 10);
        place('^', 7);
        place('*', 6);
        place('#', 80);
        std::string error;
        Level level = FromPicture(rows);
        ASSERT_EQ(level.worm.size() + level.stones.size() + level.apples.size() + level.thorns.size() +
                      level.gears.size() + 1,
                  40u);
        std::optional<std::string> code = WriteShareCode(level, false, &error);
        ASSERT_TRUE(code) << error;
        EXPECT_LE(code->size(), 160u) << *code;
    }
}

TEST(ShareCode, ACodeThatCannotBeReadSaysWhyInOneSentence) {
    std::string error;
    const Level level = EditorBoards()[0];
    const std::string code = *WriteShareCode(level, true, &error);

    // Every character changed, one at a time, and every code cut short: damaged, never a level.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (size_t i = 4; i < code.size(); ++i)
        for (char c : {'A', 'z', '-', '_', '7'}) {
            if (code[i] == c) continue;
            std::string spoilt = code;
            spoilt[i] = c;
            ShareCodeRead r = ReadShareCode(spoilt);
            EXPECT_FALSE(r.level) << spoilt;
            EXPECT_EQ(r.error.rfind("That level code is damaged", 0), 0u) << spoilt << ": " << r.error;
        }
    for (size_t n = 4; n < code.size(); ++n) EXPECT_FALSE(ReadShareCode(code.substr(0, n)).level) << n;

    struct Case {
        std::string text;
        std::string starts;
    } cases[] = {
        {"hello", "That is not a Wriggle level code."},
        {"", "That is not a Wriggle level code."},
        {"wg3." + code.substr(4),
         "That level code is for version 3 of the code; this game reads versions 1 to 2."},
        {"wg1." + code.substr(4) + "A", "That level code is damaged"},
    };
    for (const Case& c : cases) {
        ShareCodeRead r = ReadShareCode(c.text);
        EXPECT_FALSE(r.level) << c.text;
        EXPECT_EQ(r.error.rfind(c.starts, 0), 0u) << c.text << ": " << r.error;
    }
    // A whole link, with blanks around it, is read as its code.
    EXPECT_TRUE(ReadShareCode("  https://example.org/wriggle/#level=" + code + "\n").level);
}

// A code that was never written by a game: a stone on a wall, a worm through a wall. The board
// reader's own message says what is wrong, and nothing is read.
TEST(ShareCode, ACodeOfABoardTheGameCannotPlayIsRefusedWithTheReadersMessage) {
    Level stoneOnWall = EditorBoards()[0];
    stoneOnWall.stones.push_back(stoneOnWall.walls[0]);
    Level wormInWall = EditorBoards()[0];
    wormInWall.worm = {{2, 1}, {2, 0}};
    for (const Level& bad : {stoneOnWall, wormInWall}) {
        std::string error, expected;
        std::optional<std::string> code = WriteShareCode(bad, false, &error);
        ASSERT_TRUE(code) << error;
        std::vector<Brick> bricks;
        for (Cell c : bad.walls) bricks.push_back({c.x, c.y, kBrickWall});
        for (Cell c : bad.worm) bricks.push_back({c.x, c.y, c == bad.worm[0] ? kBrickHead : kBrickBody});
        for (Cell c : bad.stones) bricks.push_back({c.x, c.y, kBrickStone});
        ASSERT_FALSE(BuildLevel(bricks, &expected));
        ShareCodeRead r = ReadShareCode(*code);
        EXPECT_FALSE(r.level);
        EXPECT_EQ(r.error, "That level code describes a board the game cannot play: " + expected + ".");
    }
}

// A board with cells of the kinds that came after the first eight is written in version 2 and reads
// back the same; a kind this game does not know (a newer game's) is refused, saying so.
TEST(ShareCode, LaterKindsTakeVersionTwoAndAnUnknownKindIsNamed) {
    std::vector<rules::Brick> later;
    for (const rules::Kind& k : rules::kKinds)
        if (!rules::HasOwnList(k.brick)) later.push_back(k.brick);
    int column = 3;
    for (rules::Brick kind : later) {
        Level level = EditorBoards()[0];
        level.others = {{kind, {column, 3}}, {kind, {column, 2}}};
        std::string error;
        std::optional<std::string> code = WriteShareCode(level, false, &error);
        ASSERT_TRUE(code) << error;
        EXPECT_EQ(code->rfind("wg2.", 0), 0u) << *code;
        ShareCodeRead back = ReadShareCode(*code);
        ASSERT_TRUE(back.level) << back.error;
        level.hints.clear();
        ExpectSameBoard(*back.level, level, std::string(rules::KindOf(kind).name));
    }
    Level newer = EditorBoards()[0];
    newer.others = {{static_cast<rules::Brick>(rules::kBrickCount + 1), {4, 3}}};
    std::string error;
    std::optional<std::string> code = WriteShareCode(newer, false, &error);
    ASSERT_TRUE(code) << error;
    ShareCodeRead r = ReadShareCode(*code);
    EXPECT_FALSE(r.level);
    EXPECT_EQ(r.error, "That level code holds a kind of cell this game does not know (code " +
                           std::to_string(rules::kBrickCount + 1) + "); a newer game reads it.");
}

// Moves that do not win the level are not taken as its hints; the level itself is.
TEST(ShareCode, HintMovesThatDoNotWinAreDropped) {
    Level level = EditorBoards()[0];
    level.hints = HintsFor(level, {Move::Right, Move::Right});  // one short of the exit
    std::string error;
    ShareCodeRead r = ReadShareCode(*WriteShareCode(level, true, &error));
    ASSERT_TRUE(r.level) << r.error;
    EXPECT_TRUE(r.hintsDropped);
    EXPECT_TRUE(r.level->hints.empty());
}

}  // namespace
}  // namespace solver
