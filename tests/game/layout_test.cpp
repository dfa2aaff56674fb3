// The screens' layout as built by the real layout code: on every main screen, once settled, no
// pressable control lies over another, and none lies over a text label that is not its own.
#include <string>
#include <vector>

#include "levels/daily.h"
#include "tests/game/game_fixture.h"
#include "tests/game/layout_check.h"

namespace layout_check {

std::string Levels() {
    return LevelText({LevelRecord({".....", "aH..E", "#####"}), LevelRecord({"aH^.E", "#####"}),
                      LevelRecord({".....", "aH..E", "#####"})});
}

void Expect(GameFixture& g, const char* screen) {
    std::vector<std::string> found = Overlaps(g.engine);
    std::string list;
    for (const auto& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << screen << ":" << list;
}

TEST(Layout, NoControlCoversAnotherOrALabelOnAnyMainScreen) {
    // A month of six weeks on the calendar, the most rows it shows.
    daily::SetToday(daily::Date{2027, 5, 10});
    struct Reset {
        ~Reset() { daily::SetToday(std::nullopt); }
    } reset;
    GameFixture g(Levels(), {{"LevelPlayer", 2}});
    g.Settle();
    Expect(g, "the gameplay screen");
    g.Tap("EventHome");
    g.Seconds(2.5f);  // the title's drop
    Expect(g, "home");
    g.Tap("OpenCloseSetting");
    g.Seconds(1.1f);
    Expect(g, "home with the settings");
    g.Tap("CloseSetting");
    g.Seconds(1.1f);
    g.Tap("EventOpenCalendar");
    g.Seconds(0.6f);
    Expect(g, "the daily calendar");
    g.Tap("EventCloseCalendar");
    g.Seconds(0.6f);
    g.Tap("OpenShop");
    g.Seconds(0.6f);
    Expect(g, "the shop");
    g.Tap("CloseShop");
    g.Seconds(0.6f);
    g.Tap("EventBtnPlay");
    g.Seconds(0.6f);
    Expect(g, "the level selection");
    g.Tap("EventHome");
    g.Tap("PlayNow");
    g.Seconds(1.2f);
    ASSERT_EQ(g.Panel(), "panelGamePlay");
    g.Settle();
    g.Play("RRR");
    g.Seconds(1.2f);
    if (g.Find("CloseAd")) g.Tap("CloseAd");  // the interstitial
    ASSERT_EQ(g.Panel(), "panelWin");
    g.Seconds(3.5f);  // the way on appears
    Expect(g, "the win card");
    InfoPlayer::LevelNow = 1;
    g.Map().CreateFromData();
    UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    g.Settle();
    g.Play("R");
    g.Seconds(1.2f);
    if (g.Find("CloseAd")) g.Tap("CloseAd");
    ASSERT_EQ(g.Panel(), "panelLose");
    g.Seconds(1);
    Expect(g, "the lose card");
}

}  // namespace layout_check
