// Poses and pictures of the worm; apples, hazards and the exit; progress; the result screens.
#include <functional>
#include <set>

#include "tests/game/game_fixture.h"

namespace {

using platform::Vec3;

Vec3 Euler(GameFixture& g, size_t i) {
    return g.Worm().listPartWorm[i]->gameObject().LocalEuler();
}
platform::Animator& Anim(GameFixture& g, size_t i) {
    return *g.Worm().listPartWorm[i]->aniPart;
}

// ---------------------------------------------------------------- corner poses

struct CornerCase {
    const char* name;
    std::vector<std::string> board;  // head H, corner 1, tail 2
    bool mirrored;
    float angle;
};

void PrintTo(const CornerCase& c, std::ostream* os) {
    *os << c.name;
}

class CornerTable : public ::testing::TestWithParam<CornerCase> {};

TEST_P(CornerTable, PoseOfTheMiddleSegment) {
    const CornerCase& c = GetParam();
    GameFixture g(LevelText({LevelRecord(c.board)}));
    Vec3 e = Euler(g, 1);
    EXPECT_EQ(e.y, c.mirrored ? 180.0f : 0.0f);
    EXPECT_NEAR(e.z, c.angle, 1e-3);
    EXPECT_EQ(g.Worm().listPartCuverd.size(), 1u);
}

// u: from the corner toward the head; w: from the tail into the corner.
INSTANTIATE_TEST_SUITE_P(Poses, CornerTable,
                         ::testing::Values(CornerCase{"UpRight", {".H", "ba", "##"}, false, 0},
                                           CornerCase{"LeftUp", {"Ha", ".b", "##"}, false, 90},
                                           CornerCase{"DownLeft", {"ab", "H.", "##"}, false, 180},
                                           CornerCase{"RightDown", {"b.", "aH", "##"}, false, 270},
                                           CornerCase{"DownRight", {"ba", ".H", "##"}, true, 180},
                                           CornerCase{"LeftDown", {".b", "Ha", "##"}, true, 270},
                                           CornerCase{"UpLeft", {"H.", "ab", "##"}, true, 0},
                                           CornerCase{"RightUp", {"aH", "b.", "##"}, true, 90}),
                         [](const auto& info) { return info.param.name; });

TEST(Poses, StraightBehindMirroredCornerCopiesOnlyTheAngle) {
    // Head moved down at the corner: u down, w right (mirrored, 180); the straight segment behind
    // the corner copies 180 without the mirror.
    GameFixture g(LevelText({LevelRecord({"cba.", "..H.", "####"})}));
    EXPECT_EQ(Euler(g, 1), (Vec3{0, 180, 180}));
    EXPECT_EQ(Euler(g, 2), (Vec3{0, 0, 180}));
}

TEST(Poses, TwoSegmentWormHasHeadAndTailOnly) {
    GameFixture g(LevelText({LevelRecord({"aH.", "###"})}));
    g.Frames(2);
    EXPECT_EQ(Euler(g, 0).z, 0);
    EXPECT_EQ(Euler(g, 1).z, 0);  // the tail points toward the head, to the right
    EXPECT_TRUE(g.Worm().listPartCuverd.empty());
    auto& tail = Anim(g, 1).history;
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), "DuoiDam");
}

TEST(Pictures, TriggersAlternateByIndexOnStraightWorm) {
    GameFixture g(LevelText({LevelRecord({"dcbaH.", "######"})}));
    g.Play("R");
    std::vector<std::string> last;
    for (size_t i = 1; i < 5; ++i) last.push_back(Anim(g, i).history.back());
    EXPECT_EQ(last, (std::vector<std::string>{"DaiDam", "DaiNhat", "DaiDam", "DuoiNhat"}));
    EXPECT_EQ(Anim(g, 0).history.back(), "HaMom=false");
    EXPECT_EQ(Euler(g, 0).z, 0);  // the head's 360 reads back as 0
}

// One pose, one picture update for every segment: a long worm's move stays linear in its length.
TEST(Pictures, OnePoseUpdatesEachSegmentOnce) {
    GameFixture g(LevelText({LevelRecord({"hgfedcbaH.", "##########"})}));
    g.Settle();
    size_t before = Anim(g, 4).history.size();
    g.Move('R');
    g.Seconds(0.05f);  // the pose's update is due 0.01 s after it; the gravity step comes later
    EXPECT_EQ(Anim(g, 4).history.size(), before + 1);
}

TEST(Pictures, AppleNextToHeadOpensMouthWithoutHeadTrigger) {
    GameFixture g(LevelText({LevelRecord({"..@.", "aH..", "####"})}));
    g.Frames(2);
    auto& h = Anim(g, 0).history;
    size_t before = h.size();  // the build's refresh: no apple next to the head yet
    g.Play("R");
    std::vector<std::string> fired(h.begin() + static_cast<long>(before), h.end());
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "Head"), 0)
        << "every refresh after the move sees the apple";
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "HaMom=false"), 0);
    EXPECT_NE(std::find(fired.begin(), fired.end(), "HaMom=true"), fired.end());
    EXPECT_TRUE(Anim(g, 0).GetBool("HaMom"));
}

// A head built next to an apple has only ever been in the controller's first state, a body
// picture; the open mouth must take it from there, or the level starts with a headless worm.
TEST(Pictures, AppleNextToHeadAtTheBuildShowsTheOpenMouth) {
    GameFixture g(LevelText({LevelRecord({"aH@.", "####"})}));
    g.Frames(2);
    EXPECT_TRUE(Anim(g, 0).GetBool("HaMom"));
    EXPECT_EQ(Anim(g, 0).StateName(), "MouthOpen");
}

TEST(Poses, AngleFromVectorIsInZeroToThreeSixty) {
    struct {
        platform::Vec2 v;
        float a;
    } cases[] = {{{1, 0}, 360}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{128, 0}, 360}};
    for (auto& c : cases) EXPECT_FLOAT_EQ(WormManager::GetAngleFromVector(c.v), c.a);
}

// ---------------------------------------------------------------- apples

TEST(Apples, GrowthIntoTheCellTheTailLeft) {
    GameFixture g(LevelText({LevelRecord({"baH@.", "#####"})}));
    g.Play("R");
    EXPECT_EQ(g.WormCells(), (Cells{{3, 1}, {2, 1}, {1, 1}, {0, 1}}));
    EXPECT_TRUE(g.Map().posApple.empty());
    EXPECT_EQ(g.Map().transformApple.size(), 0u);
    EXPECT_EQ(Anim(g, 3).history.front(), "EatDuoiDam");  // four segments: the new tail has index 3
    g.Play("R");
    EXPECT_EQ(g.WormCells(), (Cells{{4, 1}, {3, 1}, {2, 1}, {1, 1}}));
}

TEST(Apples, GrowthInACorridor) {
    GameFixture g(LevelText({LevelRecord({"#####", "aH@@#", "#####"})}));
    g.Play("RR");
    EXPECT_EQ(g.WormCells(), (Cells{{3, 1}, {2, 1}, {1, 1}, {0, 1}}));
    g.Play("R");  // wall: refused
    EXPECT_EQ(g.WormCells().size(), 4u);
}

// ---------------------------------------------------------------- hazards

TEST(Hazards, FallingThroughThornDoesNotKillRestingOnOneDoes) {
    GameFixture pass(LevelText({LevelRecord({"aH..", "##^.", "##..", "####"})}));
    pass.Play("R");  // head over the gap: the worm stands on its body's wall
    pass.Play("R");  // nothing holds it: the body drops through the thorn's cell to the floor
    EXPECT_TRUE(pass.Map().isGamePlay);
    EXPECT_EQ(pass.WormCells(), (Cells{{3, 1}, {2, 1}}));

    GameFixture rest(LevelText({LevelRecord({"aH^", "###"})}));
    rest.Play("R");
    rest.Settle();
    EXPECT_FALSE(rest.Map().isGamePlay);
    EXPECT_EQ(Anim(rest, 0).history.back().substr(0, 3), "Die");
    rest.Seconds(2.1f);
    EXPECT_EQ(rest.Panel(), "panelLose");
}

// The lose card's picture is what ended the attempt, drawn as the board draws it: a gear is its
// blade under its mount, a thorn the thorn, and a fall out of the board its own picture.
TEST(Hazards, TheLoseCardShowsWhatEndedTheAttempt) {
    struct Case {
        std::vector<std::string> rows;
        const char* moves;
        std::set<std::string> shown;
    } cases[] = {
        {{"aH*", "###"}, "R", {"art/board/gear.svg", "art/board/gear_mount.svg"}},
        {{"aH^", "###"}, "R", {"art/board/thorn.svg"}},
        {{"aH..", "##.."}, "RR", {"art/ui/lose_fall.svg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0]);
        GameFixture g(LevelText({LevelRecord(c.rows)}));
        g.Settle();
        g.Play(c.moves);
        g.Seconds(2.5f);
        ASSERT_EQ(g.Panel(), "panelLose");
        // Every picture the card shows under its "picture".
        std::set<std::string> shown;
        std::function<void(platform::GameObject*, bool)> walk = [&](platform::GameObject* o, bool in) {
            if (!o->ActiveInHierarchy()) return;
            in = in || o->name == "picture";
            auto* img = o->GetComponent<platform::Image>();
            if (in && img && img->sprite) shown.insert(img->sprite->path);
            for (auto& ch : o->Children()) walk(ch.get(), in);
        };
        platform::GameObject* panel = g.Find("panelLose");
        ASSERT_TRUE(panel);
        walk(panel, false);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(Hazards, DeathInGravityStepThenLandingOnGearDiesAgain) {
    // The head steps onto a thorn (death at the gravity step); nothing holds the worm, it drops
    // onto a gear row and dies again at the landing.
    GameFixture g(LevelText({LevelRecord({"aH^", "#..", "#..", "#**", "###"})}));
    g.Move('R');
    g.Settle();
    g.Seconds(0.2f);
    auto& h = Anim(g, 0).history;
    EXPECT_EQ(std::count(h.begin(), h.end(), "Die"), 2);
    auto sounds = platform::Audio::TakePlayed();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "thorn"), 2);
}

TEST(Hazards, ReplayWithinTwoSecondsCancelsLoseScreen) {
    GameFixture g(LevelText({LevelRecord({"aH^", "###"})}));
    g.Play("R");
    ASSERT_FALSE(g.Map().isGamePlay);
    g.Seconds(1);
    g.Tap("BtnReplayInGame");
    g.Seconds(2);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_TRUE(g.Map().isGamePlay);
}

// ---------------------------------------------------------------- the exit

TEST(Exit, EnteringFromTheSideWinsAndCrawlsIn) {
    GameFixture g(LevelText({LevelRecord({"baHE", "####"}), LevelRecord({"aH.E", "####"})}));
    g.Play("R");
    EXPECT_FALSE(g.Map().isGamePlay);
    EXPECT_EQ(InfoPlayer::LevelNow, 1);
    EXPECT_EQ(InfoPlayer::LevelPlayer, 1);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("LevelNow"), 1);
    platform::GameObject* exit = g.Map().finishGame.get();
    for (auto& p : g.Worm().listPartWorm) EXPECT_EQ(p->gameObject().Parent(), exit);
    g.Seconds(1);
    for (auto& p : g.Worm().listPartWorm)
        EXPECT_TRUE(p->gameObject().GetComponent<platform::Image>()->maskable);
    auto sounds = platform::Audio::TakePlayed();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "finish"), sounds.end());
    g.Seconds(1.1f);
    EXPECT_EQ(g.Panel(), "panelWin");
    g.Seconds(3.5f);  // the way on appears 3.5 s after the screen
    g.Tap("btnNextLevel");
    g.Seconds(1.7f);  // the gems fly, then the next level is built
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(g.Map().CurrentMapIndex(), 1);
    EXPECT_EQ(InfoPlayer::GemPlayer, 10);
}

TEST(Exit, EnteringFromAboveWins) {
    GameFixture g(LevelText({LevelRecord({"aH", "#E", "##"})}));
    g.Play("D");
    EXPECT_FALSE(g.Map().isGamePlay);
    EXPECT_EQ(InfoPlayer::LevelNow, 1);
}

TEST(Exit, UpIntoExitInAColumnAfterTwoSupportsFallsBack) {
    // The worm rises into a column and stands: that gravity step found two supports. Moving up
    // again puts the head in the exit with the worm in one column and nothing directly below
    // any segment: no win, the worm falls back.
    GameFixture g(LevelText({LevelRecord({"E.", "..", "Ha", "##"})}));
    g.Play("U");
    ASSERT_EQ(g.Worm().listDistanceDown->size(), 2u);
    g.Play("U");
    EXPECT_TRUE(g.Map().isGamePlay);
    EXPECT_EQ(g.WormCells(), (Cells{{0, 2}, {0, 1}}));
    EXPECT_EQ(InfoPlayer::LevelNow, 0);
}

TEST(Exit, FirstExitTestAfterStartSeesNoSupports) {
    // Straight up into the exit with no gravity step yet: the previous list is empty and the
    // worm is one column after an upward move, so the rule fails and the worm falls back.
    GameFixture g(LevelText({LevelRecord({"E.", "H.", "a.", "##"})}));
    EXPECT_FALSE(g.Worm().listDistanceDown.has_value());
    g.Play("U");
    EXPECT_TRUE(g.Map().isGamePlay);
    EXPECT_EQ(g.WormCells(), (Cells{{0, 2}, {0, 1}}));
}

TEST(Exit, UpInAColumnWithATailRestingOnAnAppleWins) {
    // The rise leaves three supports; the next move up enters the exit in one column with the
    // tail lying directly on an apple, which counts as a rest: the level is won.
    GameFixture g(LevelText({LevelRecord({"E..", "...", "Hab", "@##"})}));
    g.Play("U");
    ASSERT_EQ(g.Worm().listDistanceDown->size(), 3u);
    ASSERT_TRUE(g.Map().isGamePlay);
    g.Play("U");
    EXPECT_FALSE(g.Map().isGamePlay);
    EXPECT_TRUE(g.Worm().IsCrawling());
}

TEST(Exit, OneSupportEntryCarriesIntoTheNextLevel) {
    // Level 1 ends after a gravity step that found one support (only the head rests): that one
    // entry lets a column rise into the exit. Level 2 starts in a column under its exit: the
    // carried list of one entry lets the first move up win there too.
    GameFixture g(LevelText({LevelRecord({".E..", "..Ha", ".#.."}), LevelRecord({".E", ".H", ".a", "##"}),
                             LevelRecord({".E", ".H", ".a", "##"})}));
    g.Play("L");
    ASSERT_EQ(g.Worm().listDistanceDown->size(), 1u);
    g.Play("U");
    ASSERT_TRUE(g.Worm().IsCrawling()) << "one entry: the column wins";
    g.Settle();
    g.Seconds(3.5f);
    g.Tap("btnNextLevel");
    g.Seconds(1.7f);
    ASSERT_EQ(g.Map().CurrentMapIndex(), 1);
    ASSERT_TRUE(g.Map().isGamePlay);
    g.Play("U");
    EXPECT_TRUE(g.Worm().IsCrawling()) << "the list of one entry came along from the level before";
}

TEST(Exit, BentWormMovingUpIntoExitWins) {
    GameFixture g(LevelText({LevelRecord({"E..", "Hab", "###"})}));
    g.Play("U");
    EXPECT_FALSE(g.Map().isGamePlay);
    EXPECT_EQ(InfoPlayer::LevelNow, 1);
}

// ---------------------------------------------------------------- when the result screens open

// The settle of the fixture waits for the result screen's routine, so these step to exact times
// after the moment the level ends and look at the panel just before and just after.
struct ResultCase {
    const char* name;
    std::vector<std::string> board;
    std::string moves;  // the last one ends the level
    double delay;       // from the gravity step that ends it
    const char* panel;
};

void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultTiming : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultTiming, PanelOpensAtItsTime) {
    const ResultCase& c = GetParam();
    GameFixture g(LevelText({LevelRecord(c.board), LevelRecord(c.board)}));
    g.Play(c.moves.substr(0, c.moves.size() - 1));
    g.Move(c.moves.back());
    ASSERT_TRUE(g.StepUntil([&] { return !g.Map().isGamePlay; }));
    double end = g.Time();
    g.RunUntil(end + c.delay - 0.05);
    EXPECT_EQ(g.Panel(), "panelGamePlay") << "at " << g.Time() - end << " s";
    g.RunUntil(end + c.delay + 0.05);
    EXPECT_EQ(g.Panel(), c.panel) << "at " << g.Time() - end << " s";
}

// The drop out of the board takes 12 cells at the glide speed: 12 * 128 / 640 = 2.4 s.
INSTANTIATE_TEST_SUITE_P(
    Results, ResultTiming,
    ::testing::Values(ResultCase{"WinTwoSecondsAfterTheCrawlStarts", {"aHE", "###"}, "R", 2.0, "panelWin"},
                      ResultCase{"LoseTwoSecondsAfterADeath", {"aH^", "###"}, "R", 2.0, "panelLose"},
                      ResultCase{"LoseWhenTheDropOutEnds", {"aH..", "##.."}, "RR", 2.4, "panelLose"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- progress

struct ProgressCase {
    int levelNow, levelPlayer, allLevel;
    int expectNow, expectPlayer;
};

TEST(Progress, LastLevelsHomeButtonPaysTheRewardTheCardShows) {
    std::vector<std::string> recs(3, LevelRecord({"aHE", "###"}));
    GameFixture g(LevelText(recs), {{"LevelNow", 1}, {"LevelPlayer", 1}, {"GemPlayer", 5}});
    g.Map().allLevel = 2;
    g.Play("R");
    g.Seconds(2.1f);
    ASSERT_EQ(g.Panel(), "panelWin");
    EXPECT_EQ(g.engine.FindDeep("txtGem")->GetComponent<platform::Text>()->text, "+ 10");
    g.Seconds(3.5f);
    g.Tap("btnHome");
    g.Seconds(1.7f);
    EXPECT_EQ(InfoPlayer::GemPlayer, 15);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("GemPlayer"), 15);
    EXPECT_EQ(g.Panel(), "panelHome");
}

TEST(Progress, CountersAdvanceOnlyAtTheFrontierAndBelowAllLevel) {
    for (auto c : {ProgressCase{2, 2, 5, 3, 3}, ProgressCase{1, 3, 5, 2, 3}, ProgressCase{5, 5, 5, 5, 5},
                   ProgressCase{4, 4, 5, 5, 5}}) {
        std::vector<std::string> recs(6, LevelRecord({"aHE", "###"}));
        GameFixture g(LevelText(recs), {{"LevelNow", c.levelNow}, {"LevelPlayer", c.levelPlayer}});
        g.Map().allLevel = c.allLevel;
        g.Play("R");
        EXPECT_EQ(InfoPlayer::LevelNow, c.expectNow) << c.levelNow << "/" << c.levelPlayer;
        EXPECT_EQ(InfoPlayer::LevelPlayer, c.expectPlayer) << c.levelNow << "/" << c.levelPlayer;
    }
}

}  // namespace
