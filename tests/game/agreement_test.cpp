// The solver's model and the real game agree: the solver's own board cases and random boards up
// to 16 rows tall, played in both and compared after every move; and every shipped level's
// stored hints win the real game.
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tests/board_cases.h"
#include "tests/game/game_fixture.h"
#include "tests/game/random_boards.h"
#include "wriggle_solver/model.h"
#include "wriggle_solver/search.h"

namespace {

// Drives one game fixture and one solver model through the same moves and reduces both to
// comparable values. Outcome reads the game's end state and FromModel converts the model's, so
// SameBoard can compare outcomes first and then the cells of worm, stones and apples. The two
// comparing tests keep one order: play the model, move the game, settle it, then compare, because
// SameBoard fails on a game still in motion. The shipped-level test has no model beside the game;
// it replays stored hints and judges by the game's own state.
enum class GameOutcome { Playing, Won, Died, FellOut };

const char* Name(GameOutcome o) {
    switch (o) {
        case GameOutcome::Playing:
            return "playing";
        case GameOutcome::Won:
            return "won";
        case GameOutcome::Died:
            return "died";
        case GameOutcome::FellOut:
            return "fell out";
    }
    return "?";
}

// With no default label, a compiler that warns on switches points out a new solver outcome left
// unmapped here. The return after the switch serves only values outside the enum.
GameOutcome FromModel(solver::Outcome o) {
    switch (o) {
        case solver::Outcome::Playing:
            return GameOutcome::Playing;
        case solver::Outcome::Won:
            return GameOutcome::Won;
        case solver::Outcome::Died:
            return GameOutcome::Died;
        case solver::Outcome::FellOut:
            return GameOutcome::FellOut;
    }
    return GameOutcome::Playing;
}

// The order of the tests carries the meaning: once play has stopped, a crawling worm means a win,
// a "Die" in the first part's animation history means a death, and whatever is left counts as a
// fall. FellOut is thus inferred, not observed, and a new way to end a level would be reported as
// it.
GameOutcome Outcome(GameFixture& g) {
    if (g.Map().isGamePlay) return GameOutcome::Playing;
    if (g.Worm().IsCrawling()) return GameOutcome::Won;
    auto& h = g.Worm().listPartWorm[0]->aniPart->history;
    return std::find(h.begin(), h.end(), "Die") != h.end() ? GameOutcome::Died : GameOutcome::FellOut;
}

solver::Cell ToSolver(Cell c) {
    return {c.first, c.second};
}

// The model's cells against the game's after a move, or a failure naming where.
::testing::AssertionResult SameBoard(GameFixture& g, const solver::Model& model) {
    if (!ScriptRunner::Settled()) {
        std::string state = "the game did not settle: gameplay " + std::to_string(g.Map().isGamePlay) +
                            " routines " + std::to_string(g.Worm().RunningRoutines());
        // Each part prints as two digits, canControl then IsGliding: "[10]" is a part that can be
        // controlled and is at rest.
        for (auto& p : g.Worm().listPartWorm)
            state += " [" + std::to_string(p->canControl) + std::to_string(p->IsGliding()) + "]";
        for (auto& st : g.Map().listStone) state += " stone" + std::to_string(st->IsGliding());
        return ::testing::AssertionFailure() << state;
    }
    GameOutcome got = Outcome(g), want = FromModel(model.GetOutcome());
    if (got != want) return ::testing::AssertionFailure() << "game " << Name(got) << ", model " << Name(want);
    if (got == GameOutcome::Won) return ::testing::AssertionSuccess();  // the crawl-in is the game's own
    std::vector<solver::Cell> worm, stones, modelStones, apples;
    for (auto c : g.WormCells()) worm.push_back(ToSolver(c));
    for (auto c : g.StoneCells()) stones.push_back(ToSolver(c));
    for (auto& st : model.Stones()) modelStones.push_back(st.cell);
    for (auto& p : g.Map().posApple) apples.push_back(ToSolver(g.ToCell(p)));
    auto show = [](const std::vector<solver::Cell>& cells) {
        std::string t;
        for (auto c : cells) t += " (" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
        return t;
    };
    // These are vector comparisons, so order counts as well as position: two stones on the right
    // cells but listed the other way round fail. Boards that ended in a death or a fall are
    // compared here too.
    if (worm != model.Worm())
        return ::testing::AssertionFailure() << "worm: game" << show(worm) << ", model" << show(model.Worm());
    if (stones != modelStones)
        return ::testing::AssertionFailure()
               << "stones: game" << show(stones) << ", model" << show(modelStones);
    if (apples != model.Apples())
        return ::testing::AssertionFailure()
               << "apples: game" << show(apples) << ", model" << show(model.Apples());
    return ::testing::AssertionSuccess();
}

std::string Show(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += "\n    " + r;
    return s;
}

// ---------------------------------------------------------------- the solver's own board cases

class BoardCases : public ::testing::TestWithParam<solver::ModelCase> {};

TEST_P(BoardCases, PlayTheSameInTheGame) {
    const solver::ModelCase& c = GetParam();
    std::string error;
    auto level = solver::LevelFromPicture(c.board, &error);
    ASSERT_TRUE(level) << error;
    solver::Model model(*level, c.startSupport);
    GameFixture g(LevelText({LevelRecord(c.board)}));
    // The support list the level starts with comes from whatever was played before it: the
    // engine's board carries it, and the worm's list mirrors it.
    if (!c.startSupport.empty()) {
        g.Map().board.support = c.startSupport;
        g.Worm().listDistanceDown = c.startSupport;
    }
    g.Settle();
    ASSERT_TRUE(SameBoard(g, model)) << "as built" << Show(c.board);
    std::string moves;
    for (const solver::StepCase& step : c.steps) {
        moves += step.move;
        // Taken before the model plays, so the move that ends the level is still made in the game
        // and compared. If the third move wins, ended is false for it and true from the fourth on.
        bool ended = model.GetOutcome() != solver::Outcome::Playing;
        model.Play(*solver::MoveFromLetter(step.move));
        if (ended) continue;  // the model refuses it; in the game a result screen covers the controls
        g.Move(step.move);
        g.Settle();
        ASSERT_TRUE(SameBoard(g, model)) << "after " << moves << Show(model.Draw());
    }
}

// The case's name becomes the end of the test's name, so GoogleTest needs it to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Solver, BoardCases, ::testing::ValuesIn(solver::kBoardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- random boards

// A seed for the random boards: WRIGGLE_SEED when set, else a fixed one; printed either way.
unsigned TestSeed() {
    unsigned seed = 20261224;
    // The value must start with a number, since std::stoul throws on anything else, an empty value
    // included.
    if (const char* s = std::getenv("WRIGGLE_SEED")) seed = static_cast<unsigned>(std::stoul(s));
    std::cout << "[ seed     ] " << seed << " (set WRIGGLE_SEED to repeat)\n";
    return seed;
}

TEST(Agreement, ModelAndGameMatchAfterEveryMoveOnTallBoards) {
    // One generator feeds both boards and moves, so a trial depends on every draw before it and is
    // repeated by rerunning the whole test with its seed. The distribution's results may differ
    // between standard libraries.
    std::mt19937 rng(TestSeed());
    int compared = 0, deep = 0;
    for (int trial = 0; trial < 120; ++trial) {
        std::vector<std::string> board = RandomBoard(rng);
        std::string error;
        auto level = solver::LevelFromPicture(board, &error);
        if (!level) continue;  // boards the model refuses
        solver::Model model(*level);
        GameFixture g(LevelText({LevelRecord(board)}));
        std::string moves;
        for (int step = 0; step < 14 && model.GetOutcome() == solver::Outcome::Playing; ++step) {
            // Both bounds are inclusive: 0 gives L and 3 gives D, while 4 would pick the string's
            // terminating null.
            char m = "LRUD"[std::uniform_int_distribution<int>(0, 3)(rng)];
            moves += m;
            model.Play(*solver::MoveFromLetter(m));
            g.Move(m);
            g.Settle();
            ASSERT_TRUE(SameBoard(g, model)) << "board" << Show(board) << "\nmoves " << moves;
            // Counts list entries, not moves: a support list of 8, 9 and 2 adds two.
            for (int free : model.SupportList()) deep += free >= 8 ? 1 : 0;
            ++compared;
        }
    }
    // Guards against passing with little tested, as refused boards and early endings both cut the
    // count. The ceiling is 120 boards of 14 moves, 1680 comparisons.
    EXPECT_GT(compared, 300);
    EXPECT_GT(deep, 10) << "supports far down, near the end of the scan, should come up";
}

// A file that can't be opened gives an empty string and no error, so the caller has to check the
// text.
std::string ShippedLevels() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ShippedLevels, EverySolvableAndStoredHintsWinTheRealGame) {
    std::string text = ShippedLevels();
    ASSERT_TRUE(CheckLevelText(text).readable);
    auto parsed = solver::ReadLevelText(text);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_GE(parsed.records.size(), 11u);
    // One game for the whole set, each level chosen as the level select's button chooses it; the
    // support list then carries over from the level before, as in play.
    GameFixture g(text, {{"LevelNow", 0}, {"LevelPlayer", 0}});
    for (size_t i = 0; i < parsed.records.size(); ++i) {
        SCOPED_TRACE("level index " + std::to_string(i));
        ASSERT_TRUE(parsed.records[i].level) << parsed.records[i].error;
        const solver::Level& level = *parsed.records[i].level;
        // Only the verdict is used; the moves played below are the stored hints, not the ones this
        // search found.
        auto result = solver::Solve(level);
        EXPECT_EQ(result.verdict, solver::Verdict::Solvable);
        ASSERT_FALSE(level.hints.empty());
        // The fixture already starts on level 0 through the LevelNow it is given, so only later
        // levels are selected here.
        if (i > 0) {
            InfoPlayer::LevelNow = static_cast<int>(i);
            g.Map().CreateFromData();
            UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
        }
        g.Settle();
        ASSERT_EQ(g.Map().CurrentMapIndex(), static_cast<int>(i));
        for (auto& step : level.hints) {
            auto move = solver::MoveFromHintCode(step.d);
            ASSERT_TRUE(move);
            ASSERT_TRUE(g.Map().isGamePlay) << "the level ended before its last hint step";
            g.Move(solver::MoveLetter(*move));
            // Read between Move and Settle: the hint's x and y are compared with the first part's
            // cell as the move itself leaves it, before settling can shift the worm further.
            EXPECT_EQ(g.ToCell(g.Worm().listPosPartWorm[0]), (Cell{step.x, step.y})) << "hint cell";
            g.Settle();
        }
        EXPECT_TRUE(g.Worm().IsCrawling()) << "the hints do not win";
    }
}

}  // namespace
