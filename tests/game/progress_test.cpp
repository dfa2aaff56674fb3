// The player's progress in sight: the level and the attempt's moves in the top bar, the moves
// against the shortest solution on the win card, the best count kept per level, the marks of the
// level selection, and the bonus level after the last offered one.
#include <fstream>

#include "screens/panel_home.h"
#include "tests/game/game_fixture.h"

namespace {

// Three levels of two moves each (their hints say so); with allLevel 2 the third is the bonus.
std::string TwoMoveLevels() {
    const std::string hints = "[{\"x\":2,\"y\":1,\"d\":3},{\"x\":3,\"y\":1,\"d\":3}]";
    std::string record = LevelRecord({".....", "aH.E.", "#####"}, hints);
    return LevelText({record, record, record});
}

std::string TextOf(GameFixture& g, const std::string& path) {
    platform::GameObject* o = g.Find(path);
    platform::Text* t = o ? o->GetComponent<platform::Text>() : nullptr;
    return t ? t->text.Value() : "(no shown label " + path + ")";
}

// Builds level index `level` with two levels offered, as the game would after the profile says so.
void Build(GameFixture& g, int level) {
    g.Map().allLevel = 2;
    InfoPlayer::LevelNow = level;
    g.Map().ReplayGame();
    g.Seconds(1.1f);
}

// Wins the board in the given moves and waits for the win card's way on.
void WinWith(GameFixture& g, const std::string& moves) {
    g.Play(moves);
    g.Seconds(2.5f);
    ASSERT_EQ(g.Panel(), "panelWin");
}

}  // namespace

TEST(Progress, TheTopBarNamesTheLevelOfAllAndCountsTheMovesAgainstTheShortest) {
    GameFixture g(TwoMoveLevels());
    Build(g, 1);
    EXPECT_EQ(TextOf(g, "TopBar/txtLevelGame"), "Level 2 / 2");
    EXPECT_EQ(TextOf(g, "TopBar/txtMoves"), "0 / 2");
    g.Play("R");
    g.Frames(1);
    EXPECT_EQ(TextOf(g, "TopBar/txtMoves"), "1 / 2");
    g.Move('L');  // into the neck: refused, not counted
    g.Frames(1);
    EXPECT_EQ(TextOf(g, "TopBar/txtMoves"), "1 / 2");
    g.Tap("EventUndo");
    g.Frames(1);
    EXPECT_EQ(TextOf(g, "TopBar/txtMoves"), "0 / 2");
}

TEST(Progress, ALevelWithoutAStoredSolutionCountsItsMovesAlone) {
    GameFixture g(LevelText(
        {LevelRecord({".....", "aH.E.", "#####"}, "[]"), LevelRecord({".....", "aH.E.", "#####"}, "[]")}));
    Build(g, 0);
    EXPECT_EQ(TextOf(g, "TopBar/txtMoves"), "0 moves");
    g.Play("R");
    g.Frames(1);
    EXPECT_EQ(TextOf(g, "TopBar/txtMoves"), "1 move");
}

TEST(Progress, TheWinCardShowsTheMovesAgainstTheShortestSolution) {
    GameFixture g(TwoMoveLevels());
    Build(g, 0);
    WinWith(g, "RR");
    EXPECT_EQ(TextOf(g, "bgWin/txtResult"), "Level 1: 2 moves");
    EXPECT_EQ(TextOf(g, "bgWin/txtShortest"), "shortest: 2");
    EXPECT_NE(g.Find("bgWin/imgBest"), nullptr) << "the mark of a win in the fewest moves";

    Build(g, 0);
    g.Play("U");  // a detour: up onto nothing, and down again
    WinWith(g, "RR");
    EXPECT_EQ(TextOf(g, "bgWin/txtResult"), "Level 1: 3 moves");
    EXPECT_EQ(g.Find("bgWin/imgBest"), nullptr);
}

// The best count of a level: the fewest moves of any win, under its own key, never raised by a
// longer win and never written for another level than the one won.
struct BestCase {
    const char* name;
    int stored;  // 0: none
    std::string moves;
    int after;
};
void PrintTo(const BestCase& c, std::ostream* os) {
    *os << c.name;
}
class BestMoves : public ::testing::TestWithParam<BestCase> {};

TEST_P(BestMoves, KeepsTheFewest) {
    const BestCase& c = GetParam();
    std::map<std::string, int> prefs;
    if (c.stored) prefs["BestMoves1"] = c.stored;
    GameFixture g(TwoMoveLevels(), prefs);
    Build(g, 1);
    WinWith(g, c.moves);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("BestMoves1"), c.after);
    EXPECT_FALSE(platform::PrefStore::Current().HasKey("BestMoves2")) << "the next level is not the one won";
    EXPECT_FALSE(platform::PrefStore::Current().HasKey("BestMoves0"));
}

INSTANTIATE_TEST_SUITE_P(Progress, BestMoves,
                         ::testing::Values(BestCase{"FirstWin", 0, "RR", 2},
                                           BestCase{"FewerMoves", 5, "RR", 2},
                                           BestCase{"MoreMovesKeepTheBest", 2, "URR", 2},
                                           BestCase{"AWinAfterAnUndoCountsTheMovesThatStand", 0, "URR", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Progress, UndoneMovesAreNotCounted) {
    GameFixture g(TwoMoveLevels());
    Build(g, 1);
    g.Play("U");
    g.Tap("EventUndo");
    g.Settle();
    WinWith(g, "RR");
    EXPECT_EQ(platform::PrefStore::Current().GetInt("BestMoves1"), 2);
    EXPECT_EQ(TextOf(g, "bgWin/txtResult"), "Level 2: 2 moves");
}

TEST(Progress, TheLevelSelectionMarksPassedLevelsAndWinsInTheFewestMoves) {
    // Level 1 won in its shortest solution, level 2 passed (won longer), level 3 the frontier.
    GameFixture g(
        LevelText({LevelRecord({".....", "aH.E.", "#####"},
                               "[{\"x\":2,\"y\":1,\"d\":3},{\"x\":3,\"y\":1,\"d\":3}]"),
                   LevelRecord({".....", "aH.E.", "#####"},
                               "[{\"x\":2,\"y\":1,\"d\":3},{\"x\":3,\"y\":1,\"d\":3}]"),
                   LevelRecord({".....", "aH.E.", "#####"}), LevelRecord({".....", "aH.E.", "#####"})}),
        {{"LevelPlayer", 2}, {"BestMoves0", 2}, {"BestMoves1", 4}});
    g.Map().allLevel = 3;
    g.Tap("EventHome");
    g.Tap("EventBtnPlay");
    g.Frames(2);
    struct Want {
        int id;
        bool done, best;
    };
    for (Want w : {Want{0, false, true}, Want{1, true, false}, Want{2, false, false}}) {
        platform::GameObject* item = g.Find("ItemSelectLevel/" + std::to_string(w.id))->Parent();
        EXPECT_EQ(item->Find("iconDone")->ActiveSelf(), w.done) << "level " << w.id + 1;
        EXPECT_EQ(item->Find("iconBest")->ActiveSelf(), w.best) << "level " << w.id + 1;
    }
}

TEST(Progress, TheBonusLevelIsCalledBonusAndWinningItShowsAllLevelsDone) {
    GameFixture g(TwoMoveLevels(), {{"LevelPlayer", 2}, {"LevelNow", 2}});
    g.Map().allLevel = 2;
    g.Tap("EventHome");
    g.Seconds(0.1f);
    EXPECT_EQ(TextOf(g, "panelHome/txtLevel"), "Bonus");
    Build(g, 2);
    EXPECT_EQ(TextOf(g, "TopBar/txtLevelGame"), "Bonus");
    WinWith(g, "RR");
    EXPECT_EQ(TextOf(g, "bgWin/txtResult"), "Bonus: 2 moves");
    ASSERT_NE(g.Find("popupAllDone"), nullptr);
    EXPECT_EQ(TextOf(g, "popupAllDone/card/message"), "all levels done");
    g.Tap("EventCloseAllDone");
    EXPECT_EQ(g.Find("popupAllDone"), nullptr);
}

TEST(Progress, AnOfferedLevelsWinShowsNoAllLevelsDoneCard) {
    GameFixture g(TwoMoveLevels());
    Build(g, 1);  // the last offered level
    WinWith(g, "RR");
    EXPECT_EQ(g.Find("popupAllDone"), nullptr);
}

// A win whose save fails is not silently lost: the player is told once, the store keeps trying
// with every later change, and the first save that succeeds holds everything.
TEST(Progress, AFailedSaveIsShownOnceAndTriedAgain) {
    char tmpl[] = "/tmp/wriggle-unsaved-XXXXXX";
    std::filesystem::path root = mkdtemp(tmpl);
    std::filesystem::path data = root / "data";
    { std::ofstream(data) << "a file where the data folder should be"; }
    {
        // The board's first build already stores its start flag, and that save fails.
        GameFixture g(TwoMoveLevels(), {}, nullptr, data.string());
        g.Store().Flush();
        ASSERT_TRUE(g.StepUntil([&] { return g.Find("SaveNotice") != nullptr; }, 1));
        EXPECT_EQ(TextOf(g, "SaveNotice/txtSaveNotice"), "Progress could not be saved");
        EXPECT_TRUE(g.Store().GetHealth().failing);
        g.Seconds(5);
        EXPECT_EQ(g.Find("SaveNotice"), nullptr) << "the notice goes after a few seconds";
        Build(g, 0);
        WinWith(g, "RR");
        g.Store().Flush();
        EXPECT_TRUE(g.Store().GetHealth().failing);
        EXPECT_EQ(g.Find("SaveNotice"), nullptr) << "told once";
        // The disk comes back; the next change saves the whole store, the first win with it.
        std::filesystem::remove(data);
        Build(g, 1);
        WinWith(g, "RR");
        g.Store().Flush();
        EXPECT_FALSE(g.Store().GetHealth().failing);
    }
    EXPECT_EQ(platform::PrefStore((data / "prefs.json").string()).GetInt("LevelPlayer"), 2);
    std::filesystem::remove_all(root);
}
