// Tests of the level solver: the board model move by move, the search, the command and the shipped
// levels.
//
// Boards are pictures, top row first (bottom row y = 0): '#' wall, 'o' stone, '^' thorn, '@' apple,
// '*' gear, 'E' exit, 'H' head, 'a'..'z' body from the neck. Stones are created in reading order.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "compact_engine.h"
#include "tests/board_cases.h"
#include "tool.h"
#include "wriggle_solver/model.h"
#include "wriggle_solver/search.h"

namespace solver {
namespace {

// A picture that cannot be read records a failure but does not stop the test, and the caller goes
// on with an empty Level. ASSERT macros cannot be used here, because they return without a value.
Level MustPicture(const Picture& rows) {
    std::string error;
    auto level = LevelFromPicture(rows, &error);
    EXPECT_TRUE(level.has_value()) << error;
    return level.value_or(Level{});
}

// Each row is put on an indented line of its own after a newline, so the result can be appended
// straight to a failure message.
std::string Show(const Picture& rows) {
    std::string s;
    for (const std::string& r : rows) s += "\n    " + r;
    return s;
}

// ============================================================================ the model, move by move

class ModelCases : public ::testing::TestWithParam<ModelCase> {};

// One Model lives through all steps of a case, so each step starts from the board the previous one
// left. A wrong result early on therefore tends to show up in the later steps too; read the first
// failure first.
TEST_P(ModelCases, EachMoveLeavesTheExpectedBoard) {
    const ModelCase& c = GetParam();
    Model model(MustPicture(c.board), c.startSupport);
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const StepCase& s = c.steps[k];
        // Play changes the model in place, so the picture and the length are taken before it. A
        // refused move is compared with both, since it must leave the board exactly as it was.
        const Picture before = model.Draw();
        const std::size_t lengthBefore = model.Worm().size();
        SCOPED_TRACE("move " + std::to_string(k) + " '" + s.move + "' from" + Show(before));
        EXPECT_EQ(model.Play(*MoveFromLetter(s.move)), s.played);
        EXPECT_EQ(OutcomeName(model.GetOutcome()), std::string(OutcomeName(s.outcome)));
        if (!s.played) {
            EXPECT_EQ(model.Draw(), before) << Show(model.Draw());
            EXPECT_EQ(model.Worm().size(), lengthBefore);
        }
        // An empty expected picture means the case checks just the return value and the outcome of
        // this step.
        if (!s.board.empty()) {
            EXPECT_EQ(model.Draw(), s.board) << "got" << Show(model.Draw());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Board, ModelCases, ::testing::ValuesIn(kBoardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same stack with the lower stone created first: both fall in the first pass, before the worm
// looks for support, so the worm drops at once.
TEST(Model, StackLowerFirstFallsInOnePass) {
    // Reading order creates the upper stone at (1,3) first, and the swap puts the one at (1,2) in
    // front. After Left the tail leaves (1,1), the lower stone falls into it and the upper one
    // follows to (1,2). Nothing is left under the worm, so it drops one row and its tail ends at
    // (2,0), in the gap of the floor.
    Level level = MustPicture({".Ha", ".ob", ".oc", ".ed", "##."});
    std::swap(level.stones[0], level.stones[1]);
    Model model(level);
    ASSERT_TRUE(model.Play(Move::Left));
    EXPECT_EQ(model.Draw(), (Picture{"...", "Hab", ".oc", ".od", "##e"})) << Show(model.Draw());
    ASSERT_EQ(model.Stones().size(), 2u);
    EXPECT_EQ(model.Stones()[0], (Stone{0, {1, 1}}));  // the lower one, still first in falling order
}

// Before the first move there is no last direction to read, so the heading is the head minus the
// neck: (1,2) - (1,1) = (0,1), with y growing upwards.
TEST(Model, HeadingStartsFromNeckTowardHead) {
    const Level level = MustPicture({"...", ".H.", ".a.", "###"});
    EXPECT_EQ(Model(level).Heading(), (Cell{0, 1}));
}

// ============================================================================ reading the level text

TEST(LevelText, BuildsAsTheGameDoes) {
    // The first code past the table's kinds, whatever they are, builds nothing.
    const std::string unknown = std::to_string(rules::kBrickCount + 1);
    const LevelText text = ReadLevelText(R"([
        {"id": 7, "width": 6, "height": 4, "hints": [{"x": 3, "y": 1, "d": 3}],
         "bricks": [{"x": 0, "y": 0, "id": 1}, {"x": 2, "y": 1, "id": 5}, {"x": 1, "y": 1, "id": 6},
                    {"x": 0, "y": 1, "id": 6}, {"x": 3, "y": 1, "id": 4}, {"x": 5, "y": 1, "id": 8},
                    {"x": 4, "y": 1, "id": 8}, {"x": 9, "y": 9, "id": 0}, {"x": 9, "y": 8, "id": )" +
                                         unknown + R"(},
                    {"x": 3, "y": 2, "id": 2}, {"x": 1, "y": 2, "id": 2}, {"x": 5, "y": 0, "id": 3},
                    {"x": 4, "y": 0, "id": 7}, {"x": 5, "y": 0, "id": 1}]},
        {"id": 8, "width": 1, "height": 1, "bricks": [], "hints": []}])");
    ASSERT_EQ(text.error, "");
    ASSERT_EQ(text.records.size(), 2u);
    ASSERT_TRUE(text.records[0].level) << text.records[0].error;
    const Level& l = *text.records[0].level;
    EXPECT_EQ(l.id, 7);
    EXPECT_EQ(l.width, 6);
    EXPECT_EQ(l.worm, (std::vector<Cell>{{2, 1}, {1, 1}, {0, 1}}));
    EXPECT_EQ(l.exit, (Cell{4, 1}));                           // the last exit listed
    EXPECT_EQ(l.stones, (std::vector<Cell>{{3, 2}, {1, 2}}));  // listed order is creation order
    EXPECT_EQ(l.apples, (std::vector<Cell>{{3, 1}}));
    EXPECT_EQ(l.walls, (std::vector<Cell>{{0, 0}, {5, 0}}));
    EXPECT_EQ(l.thorns, (std::vector<Cell>{{5, 0}}));
    EXPECT_EQ(l.gears, (std::vector<Cell>{{4, 0}}));
    EXPECT_TRUE(l.others.empty());
    EXPECT_EQ(l.hints, (std::vector<HintStep>{{3, 1, 3}}));
    EXPECT_FALSE(text.records[1].level);
}

TEST(LevelText, BadRecordsSayWhyAndTheRestIsRead) {
    struct Case {
        const char* record;
        const char* error;
    };
    const Case cases[] = {
        {R"({"bricks": [{"x": 0, "y": 0, "id": 6}], "hints": []})", "no worm head (no brick with code 5)"},
        {R"({"bricks": [{"x": 0, "y": 0, "id": 5}], "hints": []})", "no worm body (no brick with code 6)"},
        {R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}]})", R"(no "hints" array)"},
        {R"({"hints": []})", R"(no "bricks" array)"},
        {R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 2, "y": 0, "id": 6}], "hints": []})",
         "worm segments 0 (0,0) and 1 (2,0) are not neighbours"},
        {R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}, {"x": 1, "y": 0, "id": 2}],
             "hints": []})",
         "cell (1,0) holds both a stone and a worm segment"},
        {R"({"bricks": [{"x": 0, "y": "1", "id": 5}], "hints": []})",
         R"(brick 0: "y" is "1", not a whole number)"},
        {R"({"bricks": [], "hints": [{"x": 0, "y": 1, "d": 1.5}]})",
         R"(hint step 0: "d" is 1.5, not a whole number)"},
        {R"({"width": 2.5, "bricks": [], "hints": []})", R"("width" is 2.5, not a whole number)"},
        {R"(17)", "not a JSON object"},
    };
    const std::string good =
        R"({"bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}], "hints": []})";
    for (const Case& c : cases) {
        const LevelText text = ReadLevelText(std::string("[") + c.record + ", " + good + "]");
        ASSERT_EQ(text.error, "") << c.record;
        ASSERT_EQ(text.records.size(), 2u);
        EXPECT_FALSE(text.records[0].level) << c.record;
        EXPECT_EQ(text.records[0].error, c.error);
        EXPECT_TRUE(text.records[1].level) << c.record;
    }
}

TEST(LevelText, NotALevelTextNamesThePosition) {
    const LevelText broken = ReadLevelText("[\n  {\"id\": 1,\n   \"bricks\": [}\n]");
    EXPECT_NE(broken.error.find("line 3, column"), std::string::npos) << broken.error;
    EXPECT_TRUE(broken.records.empty());
    EXPECT_EQ(ReadLevelText(R"({"Items": []})").error, "the level text is not a JSON array of level records");
    EXPECT_EQ(LoadLevelFile("/nonexistent/levels.json").error, "cannot be read: /nonexistent/levels.json");
}

// ============================================================================ random boards

// A seed for the random tests: WRIGGLE_SEED when set, else a fixed one; printed either way.
std::uint32_t TestSeed() {
    std::uint32_t seed = 20240611;
    // strtoul returns 0 for text that is not a number, so such a value of WRIGGLE_SEED runs with
    // seed 0. The printed line shows the seed really used.
    if (const char* s = std::getenv("WRIGGLE_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    std::cout << "[ seed     ] " << seed << " (set WRIGGLE_SEED to repeat)\n";
    return seed;
}

// A small random board: uneven ground with pits, a few stones, apples, thorns, gears, an exit and a
// worm of two to four segments on free cells.
Level RandomLevel(std::mt19937& rng) {
    // Both ends of the range are included. The standard does not fix how the distribution uses the
    // generator, so a seed repeats a board just with the same standard library. The order of the
    // pick calls matters as well: adding one changes every later board of the run.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int w = pick(4, 8);
    const int h = pick(5, 7);
    Picture rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    // Turns y, counted upwards, into a row counted from the top: with h = 5, y = 0 is row 4 and y
    // = 4 is row 0. It returns a reference so that callers can write the cell, and it does not
    // check the range, which is up to them.
    auto at = [&](int x, int y) -> char& {
        return rows[static_cast<std::size_t>(h - 1 - y)][static_cast<std::size_t>(x)];
    };
    for (int x = 0; x < w; ++x) {
        // One column in five on average stays without ground. The others get one to three walls
        // from y = 0 upwards.
        if (pick(0, 4) == 0) continue;  // a pit
        const int ground = pick(0, 2);
        for (int y = 0; y <= ground; ++y) at(x, y) = '#';
    }
    // Picks cells at random and gives up after 50 misses. On a crowded board some things are then
    // left out, perhaps even the exit, instead of the loop running on forever.
    auto freeCell = [&]() -> std::optional<Cell> {
        for (int tries = 0; tries < 50; ++tries) {
            const Cell c{pick(0, w - 1), pick(0, h - 1)};
            if (at(c.x, c.y) == '.') return c;
        }
        return std::nullopt;
    };
    // The counts are drawn in the order written, since the elements of a braced list are evaluated
    // left to right. Things placed first take their cells first, so the extra walls come last and
    // fill what is still free.
    const std::pair<char, int> things[] = {{'o', pick(0, 5)}, {'@', pick(0, 3)}, {'^', pick(0, 2)},
                                           {'*', pick(0, 1)}, {'E', 1},          {'#', pick(0, 3)}};
    for (auto [ch, count] : things)
        for (int i = 0; i < count; ++i)
            if (auto c = freeCell()) at(c->x, c->y) = ch;
    // The worm: a random self-avoiding walk over free cells.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The walk is kept in its own list and drawn on the board after it succeeds, so an attempt
        // that fails leaves no cells to clean up.
        auto start = freeCell();
        if (!start) break;
        std::vector<Cell> worm{*start};
        const int len = pick(2, 4);
        while (static_cast<int>(worm.size()) < len) {
            std::vector<Cell> options;
            for (Move m : kAllMoves) {
                const Cell n = worm.back() + Delta(m);
                if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || at(n.x, n.y) != '.') continue;
                // The segments chosen so far are still '.' in the picture, so the test above does
                // not catch them and the walk must be searched for the cell as well.
                if (std::find(worm.begin(), worm.end(), n) != worm.end()) continue;
                options.push_back(n);
            }
            if (options.empty()) break;
            worm.push_back(options[static_cast<std::size_t>(pick(0, static_cast<int>(options.size()) - 1))]);
        }
        // A walk that is stuck at once has just a head, and a worm needs at least one body
        // segment. A walk stuck later is kept although it is shorter than len.
        if (worm.size() < 2) continue;
        // Index 0 is the head, and the letters run on from 'a': a worm of four is drawn as H, a,
        // b, c. The letters tell the reader of the picture the order of the segments, which the
        // cells alone would leave open.
        for (std::size_t i = 0; i < worm.size(); ++i)
            at(worm[i].x, worm[i].y) = i == 0 ? 'H' : static_cast<char>('a' + i - 1);
        return MustPicture(rows);
    }
    // After 20 failed attempts, or when no free cell turns up, this fixed small board stands in,
    // so callers get a playable level in any case.
    return MustPicture({"aH.E", "####"});
}

// Plays random moves in the search's packed engine and in the plain model side by side, up to
// maxMoves or an ending, and checks that they agree after every move, and that a state the play
// comes back to has the same key as before (else the search would store it twice). Then plays the
// same moves from the same keys again in a shuffled order: the engine carries its grid over from
// one state to the next, and its answer must not depend on which state came before. Counts the
// moves and endings. Numbered keys stop where a stone leaves the cells they number (counted in wide).
void PlaySideBySide(const Level& level, std::mt19937& rng, int maxMoves, int& moves, int& endings,
                    internal::StoneKeys stoneKeys = internal::StoneKeys::Near, int* wide = nullptr) {
    std::string why;
    auto engine = internal::CompactEngine::Build(level, &why, {}, stoneKeys);
    ASSERT_TRUE(engine) << why;
    const std::size_t words = static_cast<std::size_t>(engine->KeyWords());
    std::vector<std::uint64_t> key(words), next(words);
    const int start = std::uniform_int_distribution<int>(0, 2)(rng);
    engine->StartKey(start, key.data());
    Model model(level, std::vector<int>(static_cast<std::size_t>(start), 0));
    std::map<std::string, std::vector<std::uint64_t>> keys;  // by the unpacked state
    struct Played {
        std::vector<std::uint64_t> from;
        Move move;
        internal::StepKind kind;
        std::vector<std::uint64_t> next;
    };
    std::vector<Played> log;
    std::string played;
    for (int step = 0; step < maxMoves && model.GetOutcome() == Outcome::Playing; ++step) {
        const Move m = kAllMoves[std::uniform_int_distribution<int>(0, 3)(rng)];
        played += MoveLetter(m);
        SCOPED_TRACE("board" + Show(Model(level).Draw()) + "\nmoves " + played);
        const bool accepted = model.Play(m);
        const internal::StepKind kind = engine->Step(key.data(), m, next.data());
        log.push_back({key, m, kind, kind == internal::StepKind::Next ? next : std::vector<std::uint64_t>{}});
        ++moves;
        if (kind == internal::StepKind::Outside) break;
        if (kind == internal::StepKind::NeedsWideKeys) {
            ASSERT_NE(stoneKeys, internal::StoneKeys::Cells);
            if (wide) ++*wide;
            break;
        }
        ASSERT_EQ(kind == internal::StepKind::Refused, !accepted);
        if (!accepted) continue;
        switch (kind) {
            case internal::StepKind::Won:
                ASSERT_EQ(model.GetOutcome(), Outcome::Won);
                break;
            case internal::StepKind::Died:
                ASSERT_EQ(model.GetOutcome(), Outcome::Died);
                break;
            case internal::StepKind::FellOut:
                ASSERT_EQ(model.GetOutcome(), Outcome::FellOut);
                break;
            default: {
                ASSERT_EQ(model.GetOutcome(), Outcome::Playing);
                const internal::Snapshot s = engine->Unpack(next.data());
                ASSERT_EQ(s.worm, model.Worm()) << Show(model.Draw());
                std::vector<Stone> stones;
                for (std::size_t i = 0; i < s.stones.size(); ++i)
                    if (s.stones[i]) stones.push_back({static_cast<int>(i), *s.stones[i]});
                ASSERT_EQ(stones, model.Stones());
                std::vector<Cell> apples;
                for (std::size_t i = 0; i < s.apples.size(); ++i)
                    if (s.apples[i]) apples.push_back(level.apples[i]);
                ASSERT_EQ(apples, model.Apples());
                const Cell head = model.Worm()[0];
                bool nearExit = false;
                for (Move n : kAllMoves)
                    nearExit = nearExit || (level.exit && head + Delta(n) == *level.exit);
                const int entries = static_cast<int>(std::min<std::size_t>(model.SupportList().size(), 2));
                ASSERT_EQ(s.support, nearExit ? entries : 0);
                std::ostringstream state;
                for (Cell c : s.worm) state << c.x << ',' << c.y << ' ';
                for (const auto& c : s.stones)
                    state << (c ? std::to_string(c->x) + ',' + std::to_string(c->y) : "-") << ' ';
                for (bool a : s.apples) state << a;
                state << ' ' << s.support;
                ASSERT_EQ(keys.try_emplace(state.str(), next).first->second, next)
                    << "two keys for one state";
                key = next;
            }
        }
        if (model.GetOutcome() != Outcome::Playing) ++endings;
    }
    std::shuffle(log.begin(), log.end(), rng);
    for (const Played& p : log) {
        const internal::StepKind kind = engine->Step(p.from.data(), p.move, next.data());
        ASSERT_EQ(kind, p.kind) << "a move played again after another state";
        if (kind == internal::StepKind::Next) {
            ASSERT_EQ(next, p.next) << "a move played again after another state";
        }
    }
}

// The search's packed engine and the plain model must agree after every move of random play.
TEST(CompactEngine, AgreesWithTheModelInRandomPlay) {
    const std::uint32_t seed = TestSeed();
    std::mt19937 rng(seed);
    int boards = 0, moves = 0, endings = 0, wide = 0;
    for (; boards < 300; ++boards) {
        SCOPED_TRACE("board " + std::to_string(boards));
        // Each board with the same moves in every kind of key: the stones' places numbered near the
        // box (a byte each), numbered further out (bits across bytes), and as grid cells.
        const Level level = RandomLevel(rng);
        const std::uint32_t playSeed = rng();
        for (internal::StoneKeys keys :
             {internal::StoneKeys::Near, internal::StoneKeys::Far, internal::StoneKeys::Cells}) {
            std::mt19937 play(playSeed);
            ASSERT_NO_FATAL_FAILURE(PlaySideBySide(level, play, 40, moves, endings, keys, &wide));
        }
    }
    EXPECT_GT(endings, 50) << "random play should reach all kinds of endings";
    std::cout << "[ played   ] " << moves << " moves on " << boards << " boards, " << wide
              << " plays stopped for wide keys\n";
}

// A worm of 30 to 40 segments lying on a long floor, with apples, stones and thorns about: the
// packed engine keeps the worm's steps in 64-bit words, and such a worm's steps fill more than one,
// and cross from one to two as it eats.
Level LongWormLevel(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Level level;
    const int len = pick(30, 40);
    // The head is at x = len - 1 and the tail at x = 0, so the worm faces right towards the
    // apples. With len = 30 the segments run from (29,1) to (0,1).
    for (int i = 0; i < len; ++i) level.worm.push_back({len - 1 - i, 1});
    // About one floor cell in ten is missing, but none under the worm, which therefore starts on
    // firm ground. The floor reaches from -12 to 79, which gives the width of 92 set below.
    for (int x = -12; x < 80; ++x)
        if (pick(0, 9) != 0 || (x >= 0 && x < len)) level.walls.push_back({x, 0});
    auto taken = [&](Cell c) {
        for (const auto* cells : {&level.worm, &level.walls, &level.apples, &level.stones, &level.thorns})
            if (std::find(cells->begin(), cells->end(), c) != cells->end()) return true;
        return false;
    };
    // The cells are pointers into level, so each thing placed is seen by the next call of taken.
    // The loop has no limit on tries but comes to an end: the area has 19 x 5 = 95 cells, of which
    // the worm covers 6 and the things need 18. It also stays clear of the exit, since x goes up
    // to 52 at most.
    for (auto [cells, count] : {std::pair{&level.apples, 10}, {&level.stones, 6}, {&level.thorns, 2}})
        for (int placed = 0; placed < count;) {
            const Cell c{pick(len - 6, len + 12), pick(1, 5)};
            if (taken(c)) continue;
            cells->push_back(c);
            ++placed;
        }
    level.exit = Cell{78, 1};
    level.width = 92;
    level.height = 6;
    return level;
}

TEST(CompactEngine, AgreesWithTheModelForAWormLongerThanAWordOfSteps) {
    const std::uint32_t seed = TestSeed();
    // The exclusive or gives this test a random sequence of its own while one printed seed still
    // repeats all of them.
    std::mt19937 rng(seed ^ 0x10e9u);
    int moves = 0, endings = 0;
    for (int board = 0; board < 40; ++board) {
        SCOPED_TRACE("board " + std::to_string(board));
        ASSERT_NO_FATAL_FAILURE(PlaySideBySide(LongWormLevel(rng), rng, 60, moves, endings));
    }
    EXPECT_GT(moves, 1000);
}

// The shortest solution up to a depth, by trying every move sequence on the plain model.
std::optional<std::size_t> ShortestByBruteForce(const Model& model, std::size_t depth) {
    for (std::size_t limit = 1; limit <= depth; ++limit) {
        // The function calls itself, which a plain lambda held in an auto variable cannot do by
        // name, hence std::function.
        std::function<bool(const Model&, std::size_t)> go = [&](const Model& m, std::size_t left) {
            for (Move move : kAllMoves) {
                // Play changes the board, so each of the four moves gets a copy and starts from
                // the same position.
                Model next = m;
                if (!next.Play(move)) continue;
                if (next.GetOutcome() == Outcome::Won) return true;
                // With one move left just a win counts. A position where the game still goes on is
                // not followed any further.
                if (next.GetOutcome() == Outcome::Playing && left > 1 && go(next, left - 1)) return true;
            }
            return false;
        };
        if (go(model, limit)) return limit;
    }
    return std::nullopt;
}

TEST(Search, MatchesBruteForceOnRandomBoards) {
    const std::uint32_t seed = TestSeed();
    std::mt19937 rng(seed ^ 0x5eedu);
    constexpr std::size_t kDepth = 6;
    int solvedShort = 0;
    for (int board = 0; board < 60; ++board) {
        const Level level = RandomLevel(rng);
        SCOPED_TRACE("board " + std::to_string(board) + Show(Model(level).Draw()));
        const SearchResult r = Solve(level, {.maxStates = 200000});
        if (r.stateLimitReached) continue;  // many stones: too big to settle here
        // The search over the board engine's own boards gives the same answer.
        const SearchResult ref = Solve(level, {.maxStates = 400000, .referenceEngine = true});
        if (!ref.stateLimitReached && !r.leftGrid) {
            EXPECT_EQ(VerdictName(ref.verdict), std::string(VerdictName(r.verdict)));
            EXPECT_EQ(ref.moves.size(), r.moves.size()) << MovesToLetters(ref.moves);
        }
        const auto brute = ShortestByBruteForce(Model(level), kDepth);
        if (r.verdict == Verdict::Solvable && r.moves.size() <= kDepth) {
            ASSERT_EQ(brute, r.moves.size()) << MovesToLetters(r.moves);
            EXPECT_EQ(CheckHints(level, HintsFor(level, r.moves)), "");
            ++solvedShort;
        } else {
            ASSERT_EQ(brute, std::nullopt) << VerdictName(r.verdict) << " " << MovesToLetters(r.moves);
        }
    }
    EXPECT_GT(solvedShort, 5);
}

// ============================================================================ the search on known boards

TEST(Search, FindsTheKnownShortestSolutions) {
    struct Case {
        const char* name;
        Picture board;
        int startSupport;
        Verdict verdict;
        const char* moves;
    };
    const Case cases[] = {
        {"Walk", {"aH..E", "#####"}, 0, Verdict::Solvable, "RRR"},
        {"AppleBridgesThePit", {"aH@....E", "####..##"}, 0, Verdict::Solvable, "RRRRRR"},
        {"OneEntryLetsAColumnIn", {".E..", "..Ha", ".#.."}, 0, Verdict::Solvable, "LU"},
        {"AWormOfTwoCannotClimb", {"..E", "...", "aH.", "###"}, 0, Verdict::Unsolvable, ""},
        {"ColumnUnderTheExitNoCarry", {".E", ".H", ".a", "##"}, 0, Verdict::Unsolvable, ""},
        {"ColumnUnderTheExitCarriedOne", {".E", ".H", ".a", "##"}, 1, Verdict::Solvable, "U"},
        {"ColumnUnderTheExitCarriedTwo", {".E", ".H", ".a", "##"}, 2, Verdict::Unsolvable, ""},
        {"NoExit", {"aH..", "####"}, 0, Verdict::Unsolvable, ""},
    };
    for (const Case& c : cases)
        for (bool reference : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reference ? " on the board engine" : ""));
            const SearchResult r =
                Solve(MustPicture(c.board),
                      {.maxStates = 10000, .startSupport = c.startSupport, .referenceEngine = reference});
            EXPECT_EQ(VerdictName(r.verdict), std::string(VerdictName(c.verdict)));
            EXPECT_EQ(MovesToLetters(r.moves), c.moves);
            EXPECT_GT(r.states, 0u);
        }
}

// Each idea taken away changes exactly the rule it names: the board that needs it is lost (or, for
// a danger, opened) and the same board with the rule kept is played as before.
TEST(Search, ForbiddenIdeasTakeTheirRuleAway) {
    struct Case {
        const char* idea;
        Picture board;
        const char* with;     // shortest solution in the real rules ("" when unsolvable)
        const char* without;  // with the idea forbidden
    };
    // The first four ideas are needed by their boards, so forbidding them loses the solution. The
    // last two are obstacles: without thorns the worm walks RRR through the cell that kills it in
    // the real rules.
    const Case cases[] = {
        {"push", {"#####", "aHo.E", "#####"}, "RRR", ""},
        {"eat", {"aH@....E", "####..##"}, "RRRRRR", ""},
        {"stone-fall", {"..o.#.E", "aH..#..", "#######"}, "ULURRURURRRD", ""},
        {"gear-hold", {"..........E", "baHo.....##", "####**..###"}, "RRURRRRURR", ""},
        {"exit-rule", {".E", ".H", ".a", "##"}, "", "U"},
        {"thorns", {"aH^.E", "#####"}, "", "RRR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idea);
        const auto idea = IdeaFromName(c.idea);
        ASSERT_TRUE(idea);
        EXPECT_EQ(IdeaName(*idea), std::string(c.idea));
        const Level level = MustPicture(c.board);
        const SearchResult real = Solve(level, {.maxStates = 10000});
        const SearchResult changed = Solve(level, {.maxStates = 10000, .forbid = {*idea}});
        // The strings double as the expected verdict: an empty one has a terminating zero as its
        // first character, which reads as false and so means Unsolvable.
        EXPECT_EQ(real.verdict, *c.with ? Verdict::Solvable : Verdict::Unsolvable);
        EXPECT_EQ(MovesToLetters(real.moves), c.with);
        EXPECT_EQ(changed.verdict, *c.without ? Verdict::Solvable : Verdict::Unsolvable);
        EXPECT_EQ(MovesToLetters(changed.moves), c.without);
    }
    EXPECT_FALSE(IdeaFromName("jump"));
}

// A dead end is a state from which every move is refused or loses; a losing move dies or falls out.
TEST(Search, CountsDeadEndsAndLosingMoves) {
    // Walls close three sides and the neck is on the fourth, so all four moves are refused. The
    // start is the single dead end, and nothing is lost because no move is played.
    const SearchResult boxed = Solve(MustPicture({"####E", "#aH#.", "#####"}));
    EXPECT_EQ(boxed.verdict, Verdict::Unsolvable);
    EXPECT_EQ(boxed.deadEnds, 1u);
    EXPECT_EQ(boxed.losingMoves, 0u);
    // Here the move to the right is accepted and kills the worm. The state still counts as a dead
    // end, as it has no move that leads on, and the move counts as a losing one.
    const SearchResult thorn = Solve(MustPicture({"####E", "#aH^.", "#####"}));
    EXPECT_EQ(thorn.deadEnds, 1u);
    EXPECT_EQ(thorn.losingMoves, 1u);
    const SearchResult open = Solve(MustPicture({"aH..E", "#####"}));
    EXPECT_EQ(open.deadEnds, 0u);
}

TEST(Search, StateLimitMakesTheAnswerUnknown) {
    // Without the limit this board is solved in six moves. An answer of Unsolvable would therefore
    // be false here, and a search that stops early has to say Unknown. The count ends exactly at
    // the limit.
    const SearchResult r = Solve(MustPicture({"aH@....E", "####..##"}), {.maxStates = 3});
    EXPECT_EQ(r.verdict, Verdict::Unknown);
    EXPECT_TRUE(r.stateLimitReached);
    EXPECT_EQ(r.states, 3u);
}

// Every state the packed engine reaches from the start, by a plain breadth-first walk; the keys hold
// the stones' grid cells, so they follow a stone anywhere.
std::size_t StatesByPlainWalk(const Level& level, bool& outside) {
    std::string why;
    auto engine = internal::CompactEngine::Build(level, &why, {}, internal::StoneKeys::Cells);
    const auto words = static_cast<std::size_t>(engine->KeyWords());
    std::vector<std::uint64_t> key(words), next(4 * words);
    engine->StartKey(0, key.data());
    std::set<std::vector<std::uint64_t>> seen{key};
    std::vector<std::vector<std::uint64_t>> queue{key};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        internal::StepKind kinds[4];
        engine->Expand(queue[i].data(), kinds, next.data());
        for (int m = 0; m < 4; ++m) {
            outside = outside || kinds[m] == internal::StepKind::Outside;
            if (kinds[m] != internal::StepKind::Next) continue;
            std::vector<std::uint64_t> k(next.begin() + static_cast<std::ptrdiff_t>(m * words),
                                         next.begin() + static_cast<std::ptrdiff_t>((m + 1) * words));
            if (seen.insert(k).second) queue.push_back(k);
        }
    }
    return queue.size();
}

// A stone lifted on the head above the level's box, further than the numbered keys reach: the search
// starts again with wide keys and still settles the level, with the states counted once.
TEST(Search, AStoneCarriedOutOfTheBoxIsFollowed) {
    const Level lift = MustPicture({"...o.", "cbaH.", "#####"});
    std::string why;
    auto engine = internal::CompactEngine::Build(lift, &why);
    ASSERT_TRUE(engine) << why;
    std::vector<std::uint64_t> key(static_cast<std::size_t>(engine->KeyWords())), next(key.size());
    engine->StartKey(0, key.data());
    ASSERT_EQ(engine->Step(key.data(), Move::Up, next.data()), internal::StepKind::Next);
    key = next;
    ASSERT_EQ(engine->Step(key.data(), Move::Up, next.data()), internal::StepKind::NeedsWideKeys)
        << "the stone two cells above the box has no number";

    bool outside = false;
    const std::size_t states = StatesByPlainWalk(lift, outside);
    ASSERT_FALSE(outside);
    const SearchResult r = Solve(lift);
    EXPECT_EQ(r.verdict, Verdict::Unsolvable);
    EXPECT_FALSE(r.leftGrid);
    EXPECT_EQ(r.states, states);
    // With an exit above the lifted stone's column, the shortest way may go through such states.
    const Level reach = MustPicture({"....E", ".....", "...o.", "cbaH.", "#####"});
    const SearchResult won = Solve(reach);
    EXPECT_EQ(won.verdict, Verdict::Solvable);
    EXPECT_EQ(CheckHints(reach, HintsFor(reach, won.moves)), "");
}

// Two searches of one board that must agree in everything they found.
void ExpectTheSameAnswer(const SearchResult& a, const SearchResult& b) {
    EXPECT_EQ(a.verdict, b.verdict);
    EXPECT_EQ(MovesToLetters(a.moves), MovesToLetters(b.moves));
    EXPECT_EQ(a.states, b.states);
    EXPECT_EQ(a.expanded, b.expanded);
    EXPECT_EQ(a.deadEnds, b.deadEnds);
    EXPECT_EQ(a.losingMoves, b.losingMoves);
    EXPECT_EQ(a.stateLimitReached, b.stateLimitReached);
}

// A small board crowded with stones, some stacked, and a worm of two or three segments below them.
Level StackedStonesLevel(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (;;) {
        const int w = pick(4, 7);
        const int h = pick(5, 7);
        Picture rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
        auto at = [&](int x, int y) -> char& {
            return rows[static_cast<std::size_t>(h - 1 - y)][static_cast<std::size_t>(x)];
        };
        for (int x = 0; x < w; ++x)
            if (pick(0, 3)) at(x, 0) = '#';
        for (int i = pick(3, 4); i > 0; --i) {
            const int x = pick(0, w - 1), y = pick(2, h - 2);
            at(x, y) = 'o';
            at(x, y + 1) = 'o';
        }
        at(pick(0, w - 1), h - 1) = 'E';
        const int x = pick(0, w - 3);
        at(x, 1) = 'b', at(x + 1, 1) = 'a', at(x + 2, 1) = 'H';
        std::string error;
        if (auto level = LevelFromPicture(rows, &error); level && level->stones.size() >= 4) return *level;
    }
}

// A search keeps each distinct layout of the stones once, in creation order, and a state its
// number. The order is the rules': the stones of a pass fall in creation order, so a stacked pair
// falls together or a pass apart by which came first, and two states with the same stone cells in
// another order are two states. The answers are those of keys that hold every stone, and an
// unsolvable board's states are every state a plain walk reaches.
TEST(Search, StatesSharingALayoutOfStonesAnswerAsStatesHoldingTheirStones) {
    // A stacked pair on the worm's head: with the upper stone first, it hangs for a move after the
    // worm beneath drops (the pair falls a pass apart), and the head moves in under it; with the
    // lower one first the pair falls together, and the stone in the head's way would go into a wall.
    // A column of stones out of the way makes the layouts worth a table.
    const Level upperFirst = MustPicture({"o..o", "o.#o", "oEcH", "o.ba", "####"});
    Level lowerFirst = upperFirst;
    ASSERT_EQ(upperFirst.stones.size(), 6u);
    std::swap(lowerFirst.stones[1], lowerFirst.stones[3]);
    for (bool interned : {true, false}) {
        SCOPED_TRACE(interned ? "layouts kept once" : "stones in every key");
        const SearchResult a = Solve(upperFirst, {.internLayouts = interned});
        const SearchResult b = Solve(lowerFirst, {.internLayouts = interned});
        EXPECT_EQ(MovesToLetters(a.moves), "RUULLL");
        EXPECT_EQ(b.verdict, Verdict::Unsolvable);
    }
    std::vector<Level> levels = {
        upperFirst,
        lowerFirst,
        // Pushing and dropping the stones in turn sets them in the same cells in other orders.
        MustPicture({"....", ".o..", ".oE.", "...o", "..aH", "....", ".###"}),
        MustPicture({".......", "...#.E.", ".o.....", "..o.oo.", ".......", "..cbaH.", ".......", "##.###."}),
    };
    std::mt19937 rng(TestSeed() ^ 0x1a70u);
    for (int i = 0; i < 16; ++i) levels.push_back(StackedStonesLevel(rng));
    int unsolvable = 0;
    for (const Level& level : levels) {
        const SearchResult interned = Solve(level, {.maxStates = 20000});
        const SearchResult direct = Solve(level, {.maxStates = 20000, .internLayouts = false});
        SCOPED_TRACE(Show(Model(level).Draw()));
        ExpectTheSameAnswer(interned, direct);
        if (interned.verdict == Verdict::Unsolvable) {
            bool outside = false;
            EXPECT_EQ(interned.states, StatesByPlainWalk(level, outside));
            ++unsolvable;
        }
    }
    EXPECT_GT(unsolvable, 0);
}

// A wide open board with many apples: a search far longer than the checks' spacing of 1024 states.
Level OpenAppleField() {
    Level level;
    level.width = 24;
    level.height = 16;
    for (int x = 0; x < 24; ++x) level.walls.push_back({x, 0});
    level.worm = {{1, 1}, {0, 1}};
    // 5 and 24 share no factor, so the 16 apples stand in 16 different columns, with y from 2 to
    // 14. For i = 3 the cell is (15, 10). None falls on the worm in row 1, the floor in row 0 or
    // the exit in row 15.
    for (int i = 0; i < 16; ++i) level.apples.push_back({(i * 5) % 24, 2 + (i * 7) % 13});
    level.exit = Cell{23, 15};
    return level;
}

// A search takes the memory that the searches before it on its thread left (their set and their
// records, of other key sizes too): each answer is the one a search on a thread of its own gives.
TEST(Search, ASearchAfterOthersOnItsThreadAnswersAsAFreshOne) {
    const std::vector<std::pair<Level, std::uint64_t>> searches = {
        {OpenAppleField(), 30000},
        {MustPicture({"aH@....E", "####..##"}), 10000},
        {OpenAppleField(), 5000},
        {MustPicture({"..E", "...", "aH.", "###"}), 10000},
        {MustPicture({"aH..E", "#####"}), 10000},
    };
    auto onItsOwnThread = [](const std::vector<std::pair<Level, std::uint64_t>>& list) {
        std::vector<SearchResult> out;
        std::thread([&] {
            for (const auto& [level, limit] : list) out.push_back(Solve(level, {.maxStates = limit}));
        }).join();
        return out;
    };
    const std::vector<SearchResult> inTurn = onItsOwnThread(searches);
    for (std::size_t i = 0; i < searches.size(); ++i) {
        SCOPED_TRACE(i);
        const SearchResult fresh = onItsOwnThread({searches[i]})[0];
        EXPECT_EQ(inTurn[i].verdict, fresh.verdict);
        EXPECT_EQ(MovesToLetters(inTurn[i].moves), MovesToLetters(fresh.moves));
        EXPECT_EQ(inTurn[i].states, fresh.states);
        EXPECT_EQ(inTurn[i].expanded, fresh.expanded);
        EXPECT_EQ(inTurn[i].deadEnds, fresh.deadEnds);
        EXPECT_EQ(inTurn[i].losingMoves, fresh.losingMoves);
    }
}

// A search run in slices, each ended at its first look at the clock (every 1024 states), answers as
// one run to the end: on a search that stops at its bound and on random boards of every answer.
TEST(Search, ASearchInSlicesAnswersAsOneInOneGo) {
    std::vector<std::pair<Level, std::uint64_t>> searches = {{OpenAppleField(), 10000}};
    std::mt19937 rng(TestSeed() ^ 0x511ceu);
    std::set<Verdict> verdicts;
    for (int tries = 0; tries < 2000 && verdicts.size() < 2; ++tries) {
        const Level level = RandomLevel(rng);
        const SearchResult r = Solve(level, {.maxStates = 20000});
        if (r.expanded < 3000 || verdicts.count(r.verdict)) continue;
        verdicts.insert(r.verdict);
        searches.push_back({level, 20000});
    }
    ASSERT_GE(searches.size(), 2u) << "random boards of a few slices' search";
    for (const auto& [level, limit] : searches) {
        const SearchResult whole = Solve(level, {.maxStates = limit});
        Search search(level, {.maxStates = limit});
        int slices = 1;
        while (!search.Run(1e-9)) ++slices;
        const SearchResult& sliced = search.Result();
        SCOPED_TRACE(std::string(VerdictName(whole.verdict)) + ", " + std::to_string(whole.expanded) +
                     " expanded");
        EXPECT_GE(slices, static_cast<int>(whole.expanded / 1024));
        ExpectTheSameAnswer(sliced, whole);
    }
}

// Besides expanding states, a slice does a bounded step of the work that once took one go: the
// walk back from a win to the start through every stored state; the page faults of the set's
// buffer for the cap, taken when the first large search of a thread makes room for it; and the
// growth of the set, which places every state again in a buffer it zeroes first: into the room,
// into a buffer for the cap that a search before it on the thread left (zeroed where it stands, not
// readied beside the set as fresh memory is), or, with no room made, at each doubling. Sliced, the
// answer is the one of a search in one go, which does all of it at once.
TEST(Search, ASlicedSearchSpreadsItsPathAndItsSetsGrowthOverSlices) {
    Level level = OpenAppleField();
    level.exit = Cell{23, 8};
    const SearchOptions roomy{.maxStates = 1'000'000, .roomFrom = 4096};
    SearchResult whole;
    Search::SliceWork wholeWork;
    // On threads of their own, so that no memory kept from other searches makes the room at once.
    std::thread([&] {
        Search search(level, roomy);
        search.Run();
        whole = search.Result();
        wholeWork = search.MostInOneSlice();
    }).join();
    ASSERT_EQ(whole.verdict, Verdict::Solvable);
    EXPECT_GT(wholeWork.walked, 2 * Search::kWalkStep) << "a path of several steps";
    EXPECT_GT(wholeWork.zeroed, 2 * Search::kRoomStep) << "room of several steps";
    EXPECT_GT(wholeWork.rehashed, 2 * Search::kWalkStep) << "states placed again in several steps";
    struct Case {
        const char* name;
        SearchOptions options;
        bool keptBuffer;  // a sliced search with room made before it on the thread
    };
    const Case cases[] = {{"room in fresh memory", roomy, false},
                          {"room in a kept buffer", roomy, true},
                          {"doubling", {.maxStates = 1'000'000}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchResult sliced;
        Search::SliceWork slicedWork;
        std::thread([&] {
            if (c.keptBuffer) {
                Search before(level, roomy);
                while (!before.Run(1e-9)) {
                }
            }
            Search search(level, c.options);
            while (!search.Run(1e-9)) {
            }
            sliced = search.Result();
            slicedWork = search.MostInOneSlice();
        }).join();
        EXPECT_EQ(MovesToLetters(sliced.moves), MovesToLetters(whole.moves));
        EXPECT_EQ(sliced.states, whole.states);
        EXPECT_EQ(sliced.expanded, whole.expanded);
        EXPECT_GT(slicedWork.walked, 0u);
        EXPECT_LE(slicedWork.walked, Search::kWalkStep);
        EXPECT_GT(slicedWork.zeroed, 0u);
        EXPECT_LE(slicedWork.zeroed, Search::kRoomStep);
        EXPECT_GT(slicedWork.rehashed, 0u);
        EXPECT_LE(slicedWork.rehashed, Search::kWalkStep);
    }
}

TEST(Search, ACancelFlagOrTheTimeLimitStopsTheSearchUnknown) {
    // The flag is set before the search begins, so the first look at it must end the search. The
    // bound on expanded states shows that this look comes within the first 1024.
    std::atomic<bool> cancel{true};
    SearchOptions cancelled;
    cancelled.cancel = &cancel;
    const SearchResult a = Solve(OpenAppleField(), cancelled);
    EXPECT_TRUE(a.cancelled);
    EXPECT_EQ(a.verdict, Verdict::Unknown);
    EXPECT_LE(a.expanded, 1024u);

    SearchOptions timed;
    // A microsecond is over by the time of the first check. The result must name the time limit
    // and not the cancel flag, so that a caller can tell the two causes apart.
    timed.maxSeconds = 1e-6;
    const SearchResult b = Solve(OpenAppleField(), timed);
    EXPECT_TRUE(b.timeLimitReached);
    EXPECT_FALSE(b.cancelled);
    EXPECT_EQ(b.verdict, Verdict::Unknown);
    EXPECT_LE(b.expanded, 1024u);
}

// ============================================================================ the command

class TempDir {
  public:
    TempDir() {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not
        // a pointer to a literal. The name is copied into path_ before the array goes away.
        char pattern[] = "/tmp/wriggle-solver-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string& name, const std::string& text) const {
        const std::string p = path_ + "/" + name;
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before the path is returned.
        std::ofstream(p) << text;
        return p;
    }
    // Names a file without creating it, for output that the tool writes and for input that has to
    // be missing.
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A file that cannot be opened gives an empty string, not an error, so a missing output shows up
// in the check that follows.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// The tool runs inside the test process and writes to the two string streams, so its status,
// output and errors can be checked apart.
ToolRun RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunSolveTool(args, out, err);
    return {status, out.str(), err.str()};
}

// Record 0 has a wrong hint list, record 1 lacks its hints, record 2 is right, with an extra key.
const char* kSmallText = R"([
{"id": 1, "width": 5, "height": 2, "bricks": [{"x": 0, "y": 0, "id": 1}, {"x": 1, "y": 0, "id": 1},
 {"x": 2, "y": 0, "id": 1}, {"x": 3, "y": 0, "id": 1}, {"x": 4, "y": 0, "id": 1},
 {"x": 1, "y": 1, "id": 5}, {"x": 0, "y": 1, "id": 6}, {"x": 4, "y": 1, "id": 8}],
 "hints": [{"x": 2, "y": 1, "d": 3}]},
{"id": 2, "width": 2, "height": 1, "bricks": [{"x": 0, "y": 0, "id": 5}, {"x": 1, "y": 0, "id": 6}]},
{"hints": [{"x": 2, "y": 1, "d": 3}], "id": 3, "note": "kept",
 "bricks": [{"x": 0, "y": 0, "id": 1}, {"x": 1, "y": 0, "id": 1}, {"x": 2, "y": 0, "id": 1},
 {"x": 1, "y": 1, "id": 5}, {"x": 0, "y": 1, "id": 6}, {"x": 2, "y": 1, "id": 8}]}
])";

// Every record's code, one a line; each code read back in place of the file gives the same answer
// and passes the same check, its hint moves with it.
TEST(Tool, LevelsBecomeCodesAndACodeIsReadInPlaceOfAFile) {
    const std::string shipped = std::string(WRIGGLE_ASSETS_DIR) + "/levels.json";
    const ToolRun codes = RunTool({"--levels", shipped, "--to-code"});
    ASSERT_EQ(codes.status, 0) << codes.err;
    std::vector<std::string> lines;
    std::istringstream in(codes.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(lines.size(), LoadLevelFile(shipped).records.size());
    for (std::size_t i : {std::size_t{0}, std::size_t{7}, std::size_t{30}}) {
        ASSERT_LT(i, lines.size());
        const ToolRun file = RunTool({"--levels", shipped, "--level", std::to_string(i), "--check"});
        const ToolRun code = RunTool({"--code", lines[i], "--check"});
        EXPECT_EQ(code.status, 0) << code.err;
        // "level 0: solvable, N moves ..., S states": the same answer but for the index and the time.
        auto answer = [](const std::string& out) {
            std::string a = out.substr(out.find(':'));
            return a.substr(0, a.find(" states"));
        };
        EXPECT_EQ(answer(code.out), answer(file.out)) << lines[i];
        EXPECT_NE(code.out.find("hints ok"), std::string::npos) << code.out;
    }
    // The other options act on a code as on the file's record: the same lines, but for the index
    // and the time.
    auto same = [](const std::string& out) {
        std::string a = out.substr(out.find(':'));
        const size_t ms = a.find(" ms");
        const size_t comma = a.rfind(", ", ms);
        return ms == std::string::npos || comma == std::string::npos ? a
                                                                     : a.substr(0, comma) + a.substr(ms + 3);
    };
    const std::vector<std::vector<std::string>> options = {
        {"--max-states", "50"}, {"--forbid", "push"}, {"--start-support", "1"}, {"--draw"}};
    for (const std::vector<std::string>& option : options) {
        std::vector<std::string> fromFile = {"--levels", shipped, "--level", "7"},
                                 fromCode = {"--code", lines[7]};
        fromFile.insert(fromFile.end(), option.begin(), option.end());
        fromCode.insert(fromCode.end(), option.begin(), option.end());
        const ToolRun file = RunTool(fromFile), code = RunTool(fromCode);
        EXPECT_EQ(code.status, file.status) << option[0] << ": " << code.err;
        EXPECT_EQ(same(code.out), same(file.out)) << option[0];
    }
    TempDir dir;
    const ToolRun written = RunTool({"--code", lines[7], "--write-hints", dir.Path("out.json")});
    EXPECT_EQ(written.status, 0) << written.err;
    const LevelText back = LoadLevelFile(dir.Path("out.json"));
    ASSERT_EQ(back.records.size(), 1u) << back.error;
    ASSERT_TRUE(back.records[0].level);
    EXPECT_FALSE(back.records[0].level->hints.empty());

    std::string damaged = lines[0];
    damaged[6] = damaged[6] == 'A' ? 'B' : 'A';
    const ToolRun bad = RunTool({"--code", damaged});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("code: That level code is damaged", 0), 0u) << bad.err;
}

TEST(Tool, CheckReportsEveryLevelAndFailsOnBadOnes) {
    TempDir dir;
    const std::string file = dir.File("levels.json", kSmallText);
    const ToolRun r = RunTool({"--levels", file, "--check"});
    // Record 0 alone, with hints that do not win, would give status 1. The broken format of record
    // 1 outranks it, and both are still reported.
    EXPECT_EQ(r.status, 2);  // record 1 breaks the format
    EXPECT_NE(r.out.find("level 0: solvable, 3 moves RRR,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("hints FAIL"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level 1: unreadable"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level 2: solvable, 1 moves R,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("hints ok"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(file + ": record 0: hints are not a solution"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(file + ": record 1: no \"hints\" array"), std::string::npos) << r.err;

    // Choosing one level leaves the other records out of the output and the status, so the same
    // file now passes.
    const ToolRun one = RunTool({"--levels", file, "--check", "--level", "2"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.find("level 0"), std::string::npos);
}

TEST(Tool, WriteHintsReplacesOnlyTheHints) {
    TempDir dir;
    const std::string file = dir.File("levels.json", kSmallText);
    const std::string written = dir.Path("out.json");
    const ToolRun r = RunTool({"--levels", file, "--write-hints", written});
    // The status tells of the unreadable record, but the file is written all the same, with that
    // record carried over.
    EXPECT_EQ(r.status, 2);  // record 1 breaks the format
    using OrderedJson = nlohmann::ordered_json;
    // The ordered variant keeps the keys as they stand in the text. The default JSON type sorts
    // them, and the comparison of the dumps below could then not notice a changed order.
    const OrderedJson before = OrderedJson::parse(kSmallText);
    const OrderedJson after = OrderedJson::parse(Slurp(written));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0]["hints"],
              OrderedJson::parse(R"([{"x":2,"y":1,"d":3},{"x":3,"y":1,"d":3},{"x":4,"y":1,"d":3}])"));
    for (std::size_t i = 0; i < before.size(); ++i) {
        OrderedJson a = after[i], b = before[i];
        // Just record 0 may differ, and just in its hints. Record 1 must not gain any, and record
        // 2 must keep its first key and its extra "note".
        if (i == 0) a.erase("hints"), b.erase("hints");
        EXPECT_EQ(a.dump(), b.dump()) << "record " << i << " keeps its keys, their order and values";
    }
    // One record per group of lines: each record starts a line of its own.
    const std::string text = Slurp(written);
    // rfind with position 0 can match at the start alone, so this checks a prefix without
    // searching the rest of the text.
    EXPECT_EQ(text.rfind("[\n  {\"id\": 1,", 0), 0u) << text;
    EXPECT_NE(text.find("\n  {\"id\": 2,"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  {\"hints\":"), std::string::npos) << text;

    // Reading the result back shows that the new hints win: the complaint about record 0 is gone,
    // while record 1 is still unreadable.
    const ToolRun check = RunTool({"--levels", written, "--check"});
    EXPECT_NE(check.out.find("level 0: solvable, 3 moves RRR,"), std::string::npos);
    EXPECT_EQ(check.err.find("record 0"), std::string::npos) << check.err;
}

TEST(Tool, BadInputIsNamed) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string broken = dir.File("broken.json", "[\n {\"id\": 1, \"bricks\": [,]}\n]");
    const std::string object = dir.File("object.json", "{\"Items\": []}");
    const std::string empty = dir.File("empty.json", "[]");
    auto record = [](const std::string& brick) {
        return "[{\"id\": 1, \"width\": 3, \"height\": 2, \"bricks\": [{\"x\": 0, \"y\": 0, \"id\": 5}, " +
               brick + "], \"hints\": []}]";
    };
    const std::string huge = dir.File("huge.json", record("{\"x\": 1e400, \"y\": 0, \"id\": 6}"));
    const std::string far =
        dir.File("far.json", record("{\"x\": -2147483648, \"y\": 2147483647, \"id\": 1}"));
    const std::string wide =
        dir.File("wide.json", "[{\"width\": 3000000000, \"bricks\": [], \"hints\": []}]");
    const std::string fraction = dir.File("fraction.json", record("{\"x\": 1.9, \"y\": 0, \"id\": 6}"));
    const std::string deep =
        dir.File("deep.json", "[{\"note\": " + std::string(100000, '[') + std::string(100000, ']') +
                                  ", \"bricks\": [], \"hints\": []}]");
    std::string longWorm = "{\"x\": 0, \"y\": 1, \"id\": 6}";
    for (int x = 1; x <= 1000; ++x) longWorm += ", {\"x\": " + std::to_string(x) + ", \"y\": 1, \"id\": 6}";
    const std::string tooLong = dir.File("long.json", record(longWorm));
    // Spaces after a well-formed text, one byte past the data-file limit.
    const std::string overLimit = dir.File("over.json", "[]");
    std::filesystem::resize_file(overLimit, limits::kDataFileBytes + 1);
    const std::string folder = dir.File("folder.json", "");
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    const Case cases[] = {
        {{"--levels", broken}, 2, broken + ": JSON error at line 2, column 23: syntax error"},
        {{"--levels", object}, 2, object + ": the level text is not a JSON array"},
        {{"--levels", dir.Path("missing.json")}, 2, dir.Path("missing.json") + ": cannot be read"},
        {{"--levels", huge}, 2, huge + ": JSON error number overflow parsing '1e400'"},
        {{"--levels", far}, 2, far + ": record 0: brick 1: \"x\" is -2147483648, outside -1000 to 1000"},
        {{"--levels", wide}, 2, wide + ": record 0: \"width\" is 3000000000, outside 0 to 1000"},
        {{"--levels", fraction}, 2, fraction + ": record 0: brick 1: \"x\" is 1.9, not a whole number"},
        {{"--levels", deep, "--write-hints", dir.Path("out.json")},
         2,
         deep + ": JSON error: nested deeper than 64"},
        {{"--levels", tooLong}, 2, tooLong + ": record 0: the worm can grow to 1002 segments"},
        {{"--levels", overLimit}, 2, overLimit + ": is larger than 64 MiB"},
        {{"--levels", folder}, 2, folder + ": is not a regular file"},
        {{"--levels", empty, "--level", "3"}, 1, empty + ": no level 3 (the text holds 0)"},
        {{"--frobnicate"}, 2, "unknown argument '--frobnicate'"},
        {{"--max-states", "lots"}, 2, "bad value 'lots' for --max-states"},
        {{"--level"}, 2, "--level needs a value"},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST(Tool, StateLimitReportsUnknown) {
    TempDir dir;
    const std::string file = dir.File("levels.json", kSmallText);
    // Without --check an unknown answer is a report and not a failure, so the status stays 0.
    const ToolRun r = RunTool({"--levels", file, "--level", "0", "--max-states", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("level 0: unknown, 2 states"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(state limit reached)"), std::string::npos) << r.out;
}

// A column right under the exit wins in one move only with one entry carried over in the list.
TEST(Tool, ForbidIsReportedAndCannotWriteHints) {
    TempDir dir;
    const std::string file = dir.File("levels.json", kSmallText);
    // The option may be given more than once, and the report lists the ideas in the order given.
    const ToolRun r = RunTool({"--levels", file, "--level", "2", "--forbid", "push", "--forbid", "eat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(without push, eat)"), std::string::npos) << r.out;
    EXPECT_EQ(RunTool({"--levels", file, "--forbid", "fly"}).status, 2);
    // A solution found with an idea taken away may not win in the real rules, as with exit-rule in
    // the search tests, so it must not be stored as hints.
    EXPECT_EQ(RunTool({"--levels", file, "--forbid", "push", "--write-hints", dir.Path("out.json")}).status,
              2);
}

TEST(Tool, StartSupportIsSearchedAndReported) {
    TempDir dir;
    // The column stands at x = 1 with its head at (1,2), right under the exit at (1,3). Nothing
    // but the carried entry decides whether Up wins.
    const std::string file = dir.File("levels.json", R"([{"id": 1, "width": 2, "height": 4, "hints": [],
        "bricks": [{"x": 0, "y": 0, "id": 1}, {"x": 1, "y": 0, "id": 1}, {"x": 1, "y": 3, "id": 8},
                   {"x": 1, "y": 2, "id": 5}, {"x": 1, "y": 1, "id": 6}]}])");
    const ToolRun fresh = RunTool({"--levels", file});
    EXPECT_NE(fresh.out.find("level 0: unsolvable"), std::string::npos) << fresh.out;
    const std::string written = dir.Path("out.json");
    const ToolRun carried = RunTool({"--levels", file, "--start-support", "1", "--write-hints", written});
    EXPECT_EQ(carried.status, 0) << carried.err;
    EXPECT_NE(carried.out.find("level 0: solvable, 1 moves U,"), std::string::npos) << carried.out;
    EXPECT_NE(carried.out.find("depends on the earlier level"), std::string::npos) << carried.out;
    const LevelText text = LoadLevelFile(written);
    ASSERT_TRUE(text.records.at(0).level);
    // A hint holds the cell the head moves into, not the one it leaves, followed by the code of
    // the move: (1,3) and 1 for up.
    EXPECT_EQ(text.records[0].level->hints, (std::vector<HintStep>{{1, 3, 1}}));
    // The check plays the hints from an empty support list, where the single move up does not win.
    // That is why the run above warned about the earlier level.
    EXPECT_EQ(RunTool({"--levels", written, "--check"}).status, 1) << "the hints fail with an empty list";
}

// ============================================================================ the shipped levels

// The shipped boards, and their shortest solutions, each made once per test process.
const std::vector<Level>& ShippedBoards() {
    static const std::vector<Level> levels = [] {
        std::vector<Level> l;
        for (const LevelRecord& r : LoadLevelFile(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json").records)
            if (r.level) l.push_back(*r.level);
        return l;
    }();
    return levels;
}

// Solving the whole set is the expensive part, so two tests share the results. Entry i belongs to
// ShippedBoards()[i], and the order of the loop must keep it so.
const std::vector<SearchResult>& ShippedShortest() {
    static const std::vector<SearchResult> shortest = [] {
        std::vector<SearchResult> s;
        for (const Level& l : ShippedBoards()) s.push_back(Solve(l));
        return s;
    }();
    return shortest;
}

TEST(ShippedLevels, AllSolvableWithHintsThatAreTheShortestSolution) {
    const std::string path = std::string(WRIGGLE_ASSETS_DIR) + "/levels.json";
    const ToolRun r = RunTool({"--levels", path, "--check"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The word "but" appears in the tool's line when the hints win and are longer than needed. The
    // status does not show this, so the output is searched for it; a new message with that word
    // would break this test.
    EXPECT_EQ(r.out.find("but"), std::string::npos) << "hints longer than the shortest solution:\n" << r.out;
    EXPECT_EQ(r.out.find("depends on"), std::string::npos) << r.out;

    const LevelText text = LoadLevelFile(path);
    ASSERT_EQ(text.error, "");
    ASSERT_EQ(text.records.size(), 61u) << "sixty offered levels and the one built after the last is won";
    ASSERT_EQ(ShippedBoards().size(), text.records.size()) << "every record is readable";
    for (std::size_t i = 0; i < ShippedBoards().size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const Level& l = ShippedBoards()[i];
        // Ids count from 1 while the index counts from 0.
        EXPECT_EQ(l.id, static_cast<int>(i) + 1);
        // width and height centre the board in the game: they are the bounding box of the cells.
        int maxX = 0, maxY = 0, minX = 1 << 20, minY = 1 << 20;
        // The minimum starts far above any allowed coordinate and the maximum at 0, so the first
        // cells set both. Every kind of cell has to be passed in, the exit too, or the box could
        // come out too small.
        auto extend = [&](const std::vector<Cell>& cells) {
            for (Cell c : cells) {
                minX = std::min(minX, c.x), minY = std::min(minY, c.y);
                maxX = std::max(maxX, c.x), maxY = std::max(maxY, c.y);
            }
        };
        for (const auto* cells : {&l.walls, &l.stones, &l.thorns, &l.apples, &l.gears, &l.worm})
            extend(*cells);
        ASSERT_TRUE(l.exit);
        extend({*l.exit});
        EXPECT_EQ(minX, 0);
        EXPECT_EQ(minY, 0);
        // The smallest x is 0, so the width is the largest x plus one: cells from 0 to 11 give 12.
        EXPECT_EQ(l.width, maxX + 1);
        EXPECT_EQ(l.height, maxY + 1);
        // Readable on the gameplay screen at 720 x 1280 without scrolling.
        EXPECT_LE(l.width, 12);
        EXPECT_LE(l.height, 16);
        const SearchResult& shortest = ShippedShortest()[i];
        ASSERT_EQ(shortest.verdict, Verdict::Solvable);
        // Just the lengths are compared. A level may have several shortest solutions, and the
        // stored one need not be the one the search finds.
        EXPECT_EQ(l.hints.size(), shortest.moves.size());
    }
}

// No two boards alike, nor one the other's mirror image (gravity makes upside-down boards different).
TEST(ShippedLevels, NoTwoBoardsAlikeOrMirrored) {
    // Draws a copy of the level, turned over at its vertical middle when mirrored is set: with
    // width 12, x = 0 becomes 11. The hints and the id are cleared, as they say nothing about how
    // the board looks.
    auto key = [](const Level& l, bool mirrored) {
        Level m = l;
        auto flip = [&](std::vector<Cell>& cells) {
            for (Cell& c : cells) c.x = mirrored ? l.width - 1 - c.x : c.x;
        };
        for (auto* cells : {&m.walls, &m.stones, &m.thorns, &m.apples, &m.gears, &m.worm}) flip(*cells);
        if (m.exit && mirrored) m.exit->x = l.width - 1 - m.exit->x;
        m.hints.clear();
        m.id = 0;
        return Model(m).Draw();
    };
    const auto& levels = ShippedBoards();
    // Each pair is visited once. Turning over just the second board is enough, since mirroring
    // twice gives the first picture back. A board that is its own mirror image is allowed, as i
    // and j differ.
    for (std::size_t i = 0; i < levels.size(); ++i)
        for (std::size_t j = i + 1; j < levels.size(); ++j) {
            EXPECT_NE(key(levels[i], false), key(levels[j], false)) << "levels " << i << " and " << j;
            EXPECT_NE(key(levels[i], false), key(levels[j], true))
                << "levels " << i << " and " << j << " mirrored";
        }
}

// The set ends hard: long solutions and wide searches at the end, no quick level late.
TEST(ShippedLevels, DifficultyRampsToTheEnd) {
    const auto& shortest = ShippedShortest();
    // The indexes below subtract 20 and 30 from an unsigned number, which would wrap around to a
    // huge value if the list were short, so a failure has to stop the test here.
    ASSERT_GE(shortest.size(), 61u);
    const std::size_t offered = shortest.size() - 1;  // the last record is the bonus level
    std::vector<std::size_t> last20;
    for (std::size_t i = offered - 20; i < offered; ++i) last20.push_back(shortest[i].moves.size());
    std::sort(last20.begin(), last20.end());
    // With 20 sorted values the median is the mean of the tenth and eleventh, at index 9 and 10.
    // Dividing by 2.0 keeps the half: 24 and 25 give 24.5, which fails.
    EXPECT_GE((last20[9] + last20[10]) / 2.0, 25.0) << "median shortest solution of the last 20 levels";
    int wide = 0;
    // The comparison adds 1 or 0, so wide counts the levels with a large search. The count of
    // states measures how much there is to explore, which the length of the solution does not
    // show.
    for (std::size_t i = 0; i < offered; ++i) wide += shortest[i].states >= 20000;
    EXPECT_GE(wide, 10) << "levels whose search visits 20 000 states or more";
    for (std::size_t i = offered - 30; i < offered; ++i)
        EXPECT_GE(shortest[i].moves.size(), 12u) << "level " << i << " is quick for one of the last 30";
}

}  // namespace
}  // namespace solver
