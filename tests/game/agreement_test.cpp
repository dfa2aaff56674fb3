// The solver's model and the real game agree: random small levels and random moves played in
// both, compared after every move; and every shipped level's stored hints win the real game.
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tests/game/game_fixture.h"
#include "wriggle_solver/model.h"
#include "wriggle_solver/search.h"

namespace {

enum class GameOutcome { Playing, Won, Died, FellOut };

const char* Name(GameOutcome o) {
    switch (o) {
        case GameOutcome::Playing: return "playing";
        case GameOutcome::Won: return "won";
        case GameOutcome::Died: return "died";
        case GameOutcome::FellOut: return "fell out";
    }
    return "?";
}

GameOutcome FromModel(solver::Outcome o) {
    switch (o) {
        case solver::Outcome::Playing: return GameOutcome::Playing;
        case solver::Outcome::Won: return GameOutcome::Won;
        case solver::Outcome::Died: return GameOutcome::Died;
        case solver::Outcome::FellOut: return GameOutcome::FellOut;
    }
    return GameOutcome::Playing;
}

GameOutcome Outcome(GameFixture& g) {
    if (g.Map().isGamePlay) return GameOutcome::Playing;
    if (g.Worm().IsCrawling()) return GameOutcome::Won;
    auto& h = g.Worm().listPartWorm[0]->aniPart->history;
    return std::find(h.begin(), h.end(), "Die") != h.end() ? GameOutcome::Died : GameOutcome::FellOut;
}

// A random board: a floor, some ledges, a worm lying on a ledge, a few of everything else.
std::string RandomLevel(std::mt19937& rng) {
    std::uniform_int_distribution<int> wDist(5, 8), hDist(5, 8);
    int w = wDist(rng), h = hDist(rng);
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    auto at = [&](int x, int y) -> char& { return rows[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)]; };
    std::uniform_int_distribution<int> coin(0, 99);
    for (int x = 0; x < w; ++x)
        if (coin(rng) < 80) at(x, 0) = '#';
    // Worm: 2 to 4 segments lying right to left on row 2, on a ledge.
    int len = std::uniform_int_distribution<int>(2, std::min(4, w - 1))(rng);
    int hx = std::uniform_int_distribution<int>(len - 1, w - 1)(rng);
    int wy = std::uniform_int_distribution<int>(1, h - 2)(rng);
    at(hx, wy) = 'H';
    for (int i = 1; i < len; ++i) at(hx - i, wy) = static_cast<char>('0' + i);
    if (wy > 0) at(hx, wy - 1) = '#';
    const char kinds[] = {'#', '#', 'o', 'o', 'a', 'a', '^', '*', 'E'};
    int extras = std::uniform_int_distribution<int>(3, 9)(rng);
    for (int i = 0; i < extras; ++i) {
        int x = std::uniform_int_distribution<int>(0, w - 1)(rng), y = std::uniform_int_distribution<int>(0, h - 1)(rng);
        if (at(x, y) != '.') continue;
        at(x, y) = kinds[std::uniform_int_distribution<int>(0, 8)(rng)];
    }
    return LevelRecord(rows);
}

solver::Cell ToSolver(Cell c) { return {c.first, c.second}; }

TEST(Agreement, ModelAndGameMatchAfterEveryMove) {
    unsigned seed = std::random_device{}();
    if (const char* s = std::getenv("WRIGGLE_SEED")) seed = static_cast<unsigned>(std::stoul(s));
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set WRIGGLE_SEED to repeat)");
    std::mt19937 rng(seed);
    int compared = 0;
    for (int trial = 0; trial < 120; ++trial) {
        std::string record = RandomLevel(rng);
        std::string text = LevelText({record});
        auto parsed = solver::ReadLevelText(text);
        if (!parsed.error.empty() || !parsed.records[0].level) continue;  // boards the model refuses
        solver::Model model(*parsed.records[0].level);
        GameFixture g(text);
        std::string moves;
        for (int step = 0; step < 14 && model.GetOutcome() == solver::Outcome::Playing; ++step) {
            const char letters[] = "LRUD";
            char m = letters[std::uniform_int_distribution<int>(0, 3)(rng)];
            moves += m;
            model.Play(*solver::MoveFromLetter(m));
            g.Move(m);
            g.Settle();
            std::string where = "level " + record + "\nmoves " + moves;
            if (!ScriptRunner::Settled()) {
                std::string state = "gameplay " + std::to_string(g.Map().isGamePlay) + " routines " +
                                    std::to_string(g.Worm().RunningRoutines()) + " fall " +
                                    std::to_string(g.Worm().IsInvoking("EventFall")) + " land " +
                                    std::to_string(g.Worm().IsInvoking("DelayPlaySoundDrop"));
                for (auto& p : g.Worm().listPartWorm)
                    state += " [" + std::to_string(p->canControl) + std::to_string(p->IsGliding()) + "]";
                for (auto& st : g.Map().listStone) state += " stone" + std::to_string(st->IsGliding());
                for (auto c : g.WormCells()) state += " (" + std::to_string(c.first) + "," + std::to_string(c.second) + ")";
                FAIL() << where << "\n" << state;
            }
            GameOutcome got = Outcome(g), want = FromModel(model.GetOutcome());
            ASSERT_EQ(std::string(Name(got)), std::string(Name(want))) << where;
            if (got == GameOutcome::Won) break;  // the crawl-in is the game's own
            std::vector<solver::Cell> worm;
            for (auto c : g.WormCells()) worm.push_back(ToSolver(c));
            ASSERT_EQ(worm, model.Worm()) << where;
            std::vector<solver::Cell> stones, modelStones, apples;
            for (auto c : g.StoneCells()) stones.push_back(ToSolver(c));
            for (auto& s : model.Stones()) modelStones.push_back(s.cell);
            ASSERT_EQ(stones, modelStones) << where;
            for (auto& p : g.Map().posApple) apples.push_back(ToSolver(g.ToCell(p)));
            ASSERT_EQ(apples, model.Apples()) << where;
            ++compared;
        }
    }
    EXPECT_GT(compared, 300);
}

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
    for (size_t i = 0; i < parsed.records.size(); ++i) {
        SCOPED_TRACE("level index " + std::to_string(i));
        ASSERT_TRUE(parsed.records[i].level) << parsed.records[i].error;
        const solver::Level& level = *parsed.records[i].level;
        auto result = solver::Solve(level);
        EXPECT_EQ(result.verdict, solver::Verdict::Solvable);
        ASSERT_FALSE(level.hints.empty());
        int index = static_cast<int>(i);
        GameFixture g(text, {{"LevelNow", index}, {"LevelPlayer", index}});
        g.Settle();
        for (auto& step : level.hints) {
            auto move = solver::MoveFromHintCode(step.d);
            ASSERT_TRUE(move);
            ASSERT_TRUE(g.Map().isGamePlay) << "the level ended before its last hint step";
            g.Move(solver::MoveLetter(*move));
            EXPECT_EQ(g.ToCell(g.Worm().listPosPartWorm[0]), (Cell{step.x, step.y})) << "hint cell";
            g.Settle();
        }
        EXPECT_TRUE(g.Worm().IsCrawling()) << "the hints do not win";
    }
}

}  // namespace
