// Quick result screens: left alone, the waits before the result cards keep their times; a key, a
// pad button or a press during them jumps to the moment the card's buttons are live, through the
// same steps (nothing paid twice, nothing skipped), and the press that skips is used up.
#include "screens/result_skip.h"
#include "screens/panel_win.h"
#include "tests/game/game_fixture.h"

using platform::InputEvent;
using platform::Key;

namespace {

const std::string kWinLevels =
    LevelText({LevelRecord({".....", "aH.E.", "#####"}), LevelRecord({".....", "aH..E", "#####"})});
const std::string kLoseLevel = LevelText({LevelRecord({"aH^.E", "#####"})});

PanelWin& Win() {
    return *UiManager::instance->panelWin->GetComponent<PanelWin>();
}

// What a wait leaves behind, once the card's buttons are live.
struct Outcome {
    std::string panel;
    std::vector<std::string> sounds;
    std::vector<std::string> events;
    int interstitials = 0;
    std::map<std::string, double> prefs;
    std::string progress;
    int frame = 0;
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << o.panel << " at frame " << o.frame << ", sounds";
    for (auto& s : o.sounds) os << " " << s;
    os << ", events";
    for (auto& e : o.events) os << " " << e;
    os << ", interstitials " << o.interstitials << ", progress " << o.progress << ", prefs";
    for (auto& [k, v] : o.prefs) os << " " << k << "=" << v;
    return os;
}

Outcome Take(GameFixture& g) {
    Outcome o;
    o.panel = g.Panel();
    o.sounds = platform::Audio::TakePlayed();
    for (auto& e : g.analytics.Take()) o.events.push_back(e.name);
    o.interstitials = ManagerAds::ins->interstitialRequests;
    for (const char* key :
         {"LevelNow", "LevelPlayer", "GemPlayer", "ProcessSkin", "idSkinProcess", "BestMoves0"})
        o.prefs[key] = g.Store().GetFloat(key) + g.Store().GetInt(key);
    if (o.panel == "panelWin") o.progress = Win().txtProcess->text;
    o.frame = static_cast<int>(g.engine.clock.frame);
    return o;
}

bool WinLive() {
    return UiManager::instance->ShownPanel() == UiManager::instance->panelWin.get() &&
           Win().btnNoThank->LocalScale().x == 1;
}
bool LoseLive() {
    return UiManager::instance->ShownPanel() == UiManager::instance->panelLose.get();
}

// Plays to the moment the result's wait begins: the crawl into the exit, or the death.
void WinUntilTheCrawl(GameFixture& g) {
    g.Settle();
    g.Play("R");
    g.Move('R');
    ASSERT_TRUE(g.StepUntil([&] { return g.Worm().IsCrawling(); }));
}
void DieUntilTheWait(GameFixture& g) {
    g.Settle();
    g.Move('R');
    ASSERT_TRUE(g.StepUntil([&] { return g.Worm().LoseCardDue(); }));
}

// The ways to skip: a key, a pad button (as the key it stands for), a press on the screen.
struct Skipper {
    const char* name;
    std::function<void(GameFixture&)> press;
};
void PressKey(GameFixture& g, Key k) {
    g.engine.PushInput({InputEvent::Kind::KeyDown, {}, k});
    g.Frames(1);
}
const Skipper kSkippers[] = {
    {"Escape", [](GameFixture& g) { PressKey(g, Key::Escape); }},
    {"Enter", [](GameFixture& g) { PressKey(g, Key::Enter); }},
    {"ArrowKey", [](GameFixture& g) { PressKey(g, Key::Right); }},
    {"PadA", [](GameFixture& g) { PressKey(g, platform::KeyForPad(platform::PadButton::A)); }},
    {"PressOnTheHomeControl",
     [](GameFixture& g) {
         platform::Vec2 c =
             g.Find(g.Panel() == "panelWin" ? "btnNoThank" : "EventHome")->WorldPosition().xy();
         g.engine.PushInput({InputEvent::Kind::PointerDown, c});
         g.engine.PushInput({InputEvent::Kind::PointerUp, c});
         g.Frames(1);
     }},
};

struct SkipCase {
    const Skipper* skipper;
    int framesIn;  // frames into the wait when the press comes
};
void PrintTo(const SkipCase& c, std::ostream* os) {
    *os << c.skipper->name << " after " << c.framesIn << " frames";
}
std::vector<SkipCase> Cases(std::initializer_list<int> moments) {
    std::vector<SkipCase> out;
    for (const Skipper& s : kSkippers)
        for (int f : moments) out.push_back({&s, f});
    return out;
}
std::string CaseName(const ::testing::TestParamInfo<SkipCase>& info) {
    return std::string(info.param.skipper->name) + "_" + std::to_string(info.param.framesIn);
}

}  // namespace

// ---------------------------------------------------------------- the times stand when nothing is pressed

TEST(ResultWait, LeftAloneTheCardsComeAtTheirTimes) {
    GameFixture g(kWinLevels);
    WinUntilTheCrawl(g);
    double start = g.Time();
    ASSERT_TRUE(g.StepUntil([&] { return g.Panel() == "panelWin"; }));
    EXPECT_NEAR(g.Time() - start, 2.0, 1.5 / 60);
    double shown = g.Time();
    ASSERT_TRUE(g.StepUntil([&] { return Win().btnVideo->LocalScale().x == 1; }));
    EXPECT_NEAR(g.Time() - shown, 1.8, 1.5 / 60);
    ASSERT_TRUE(g.StepUntil(WinLive));
    EXPECT_NEAR(g.Time() - shown, 3.5, 1.5 / 60);

    GameFixture h(kLoseLevel);
    DieUntilTheWait(h);
    start = h.Time();
    ASSERT_TRUE(h.StepUntil(LoseLive));
    EXPECT_NEAR(h.Time() - start, 2.0, 1.5 / 60);
}

// ---------------------------------------------------------------- a press jumps, through the same steps

namespace {
// The same wait twice: left alone to the live card, then skipped; both leave the same behind.
void ExpectTheSkipDoesWhatTheWaitDoes(const std::string& level, void (*reach)(GameFixture&), bool (*live)(),
                                      const SkipCase& c) {
    Outcome waited;
    {
        GameFixture g(level);
        reach(g);
        ASSERT_TRUE(g.StepUntil(live));
        waited = Take(g);
    }
    GameFixture g(level);
    reach(g);
    g.Frames(c.framesIn);
    ASSERT_FALSE(live());
    c.skipper->press(g);
    EXPECT_TRUE(live());
    EXPECT_EQ(Take(g), waited);
    // The press that skipped is used up: nothing on the card was pressed by it.
    g.Seconds(2);
    EXPECT_EQ(g.Panel(), waited.panel);
    EXPECT_EQ(InfoPlayer::GemPlayer, 0);
}
}  // namespace

class SkipTheWin : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipTheWin, JumpsToTheLiveCardThroughTheSameSteps) {
    ExpectTheSkipDoesWhatTheWaitDoes(kWinLevels, WinUntilTheCrawl, WinLive, GetParam());
}

// Into the crawl, on the card before its offers pop up, between the video offer and the way on.
INSTANTIATE_TEST_SUITE_P(ResultWait, SkipTheWin, ::testing::ValuesIn(Cases({1, 125, 240})), CaseName);

class SkipTheLoss : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipTheLoss, ShowsTheLoseCardThroughTheSameSteps) {
    ExpectTheSkipDoesWhatTheWaitDoes(kLoseLevel, DieUntilTheWait, LoseLive, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ResultWait, SkipTheLoss, ::testing::ValuesIn(Cases({1, 90})), CaseName);

// ---------------------------------------------------------------- presses after the skip

TEST(ResultWait, AfterTheSkipAConfirmWaitsForTheCardAndOtherKeysAreDropped) {
    GameFixture g(kWinLevels);
    WinUntilTheCrawl(g);
    // Game time stands still (the social service hides the game): the jump cannot reach the card.
    g.engine.clock.timeScale = 0;
    PressKey(g, Key::Escape);
    ASSERT_FALSE(WinLive());
    PressKey(g, Key::Enter);   // kept
    PressKey(g, Key::Escape);  // dropped
    g.engine.clock.timeScale = 1;
    ASSERT_TRUE(g.StepUntil(WinLive));
    g.Seconds(1.7f);  // the kept Enter took the way on: the gems fly, then the next board
    EXPECT_EQ(InfoPlayer::GemPlayer, Win().plusGem);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(g.Map().CurrentMapIndex(), 1);
}

TEST(ResultWait, EnterDuringTheWaitSkipsAndASecondEnterTakesTheWayOn) {
    GameFixture g(kWinLevels);
    WinUntilTheCrawl(g);
    g.Frames(10);
    PressKey(g, Key::Enter);
    ASSERT_TRUE(WinLive());
    EXPECT_EQ(g.Panel(), "panelWin");
    PressKey(g, Key::Enter);
    g.Seconds(1.7f);
    EXPECT_EQ(InfoPlayer::GemPlayer, Win().plusGem);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
}
