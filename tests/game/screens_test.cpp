// Going home and playing from there: the home label, the title's drop and pulse, the play control.
#include "platform/device/device.h"
#include "platform/services/services.h"
#include "platform/tween/tween.h"
#include "screens/audio_manager.h"
#include "screens/panel_home.h"
#include "tests/game/game_fixture.h"

namespace {

// The title is fetched through UiManager::instance on each call, so the pointer belongs to the
// scene now alive. Don't keep it from one fixture to the next.
platform::GameObject* Title() {
    return UiManager::instance->titleHome.get();
}

// LevelPlayer and LevelNow are given different values so that the two can't be mixed up unnoticed.
// The label counts from 1 and shows LevelPlayer 4 as "Level 5", while Play builds index 2 from
// LevelNow.
TEST(Home, HomeButtonClearsBoardAndPlayBuildsTheCurrentLevel) {
    std::vector<std::string> recs(6, LevelRecord({"aH..", "####"}));
    GameFixture g(LevelText(recs), {{"LevelPlayer", 4}, {"LevelNow", 2}});
    // Set by hand so that going home has a hint to clear.
    g.Map().isHint = true;
    g.Tap("EventHome");
    EXPECT_EQ(g.Panel(), "panelHome");
    EXPECT_FALSE(g.Map().isHint);
    EXPECT_TRUE(g.Worm().listPartWorm.empty());
    g.Frames(2);
    EXPECT_EQ(g.engine.FindDeep("txtLevel")->GetComponent<platform::Text>()->text,
              "Level 5");  // the frontier
    // Counted after going home, so the difference is what Play alone builds. The checks at 0.9 s
    // and 1.1 s stand on either side of the one-second crawl: no build before its end, one after.
    int builds = g.Map().BuildCount();
    g.Tap("PlayNow");
    g.Seconds(0.9f);
    EXPECT_EQ(g.Map().BuildCount(), builds);  // the worm is still crawling off
    g.Seconds(0.2f);
    EXPECT_EQ(g.Map().BuildCount(), builds + 1);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(g.Map().CurrentMapIndex(), 2);  // plays LevelNow, not the label's level
}

// While the worm crawls off after Play, the screen's other controls take no press: a second
// later the game is on the board of the current level and nothing else has happened.
TEST(Home, OtherControlsAreInertDuringPlaysCrawl) {
    std::vector<std::string> recs(3, LevelRecord({"aH..", "####"}));
    GameFixture g(LevelText(recs), {{"LevelNow", 1}, {"LevelPlayer", 2}});
    g.Tap("EventHome");
    int builds = g.Map().BuildCount();
    g.Tap("PlayNow");
    // PlayNow is in the list too, because a second press during the crawl must not start another
    // crawl with its own build at the end.
    for (const char* control : {"EventBtnPlay", "OpenShop", "OpenCloseSetting", "btnGetGem", "PlayNow"}) {
        g.Tap(control);
        EXPECT_EQ(g.Panel(), "panelHome") << control;
    }
    // The settings popup opens on top of the home panel without changing which panel is shown, so
    // the panel check in the loop would miss it and the flag is read as well.
    EXPECT_FALSE(g.engine.FindDeep("panelHome")->GetComponent<PanelHome>()->isOpenSetting);
    g.Seconds(1.1f);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(g.Map().BuildCount(), builds + 1);
    EXPECT_EQ(g.Map().CurrentMapIndex(), 1);
    // A second press that had been taken would build about a second after its own crawl began.
    // This extra second gives such a build the time to show up in the count.
    g.Seconds(1);
    EXPECT_EQ(g.Map().BuildCount(), builds + 1) << "a second press of Play built nothing more";
    g.Tap("EventHome");
    g.Tap("EventBtnPlay");
    EXPECT_EQ(g.Panel(), "panelSelectLevel") << "the controls work again once the board is built";
}

// The full-screen button is there only while the device offers full screen (a browser page that
// may fill the screen and does not yet), and a press asks the device for it.
TEST(Home, FullScreenButtonShowsWhileTheDeviceOffersIt) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    platform::ScriptedDevice device;
    // Declared after the device, so the scope ends first and the services never point to a device
    // that is already gone.
    platform::ServiceScope scope(platform::Services{.device = &device});
    g.Tap("EventHome");
    g.Frames(1);
    EXPECT_EQ(g.Find("FullScreen"), nullptr) << "a desktop window has F11 instead";
    device.fullScreenOffered = true;
    // A frame has to run after each change of the offer before the button is looked for or
    // pressed.
    g.Frames(1);
    g.Tap("FullScreen");
    EXPECT_EQ(device.fullScreenRequests, 1);
    EXPECT_EQ(g.Panel(), "panelHome");
    device.fullScreenOffered = false;  // the page fills the screen now
    g.Frames(1);
    EXPECT_EQ(g.Find("FullScreen"), nullptr);
}

// With three levels the indexes run from 0 to 2, so a frontier of 3 names no level. The label then
// falls back to LevelNow: index 1, shown as "Level 2".
TEST(Home, LabelShowsCurrentLevelWhenFrontierIsPastTheTable) {
    std::vector<std::string> recs(3, LevelRecord({"aH..", "####"}));
    GameFixture g(LevelText(recs), {{"LevelPlayer", 3}, {"LevelNow", 1}});
    g.Tap("EventHome");
    g.Frames(2);
    EXPECT_EQ(g.engine.FindDeep("txtLevel")->GetComponent<platform::Text>()->text, "Level 2");
}

// Each visit starts the title's drop again. Unless the earlier tweens are cancelled, they pile up
// over the twenty visits and pull the title about together, which is why the number of tweens on
// it is checked each time.
TEST(Home, GoingHomeAgainAndAgainKeepsTheTitleToOneDropAndOnePulse) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    for (int visit = 0; visit < 20; ++visit) {
        g.Seconds(visit % 2 ? 3.0f : 0.5f);  // some visits find it pulsing, some still dropping
        UiManager::instance->EventHome();
        EXPECT_LE(g.engine.Tweens().CountFor(Title()), 2u) << "visit " << visit;
    }
    g.Seconds(3);
    EXPECT_EQ(g.engine.Tweens().CountFor(Title()), 1u);  // the pulse
    EXPECT_LT(Title()->LocalScale().x, 1.0f);
}

// The start height is compared exactly, first because nothing may move during the opening second,
// and later because no frame runs between EventHome and the check. The title comes to rest at
// height 300.
TEST(Home, FirstTitleDropWaitsASecondLaterOnesStartAtOnceAndPulseIsRewound) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    float start = UiManager::instance->posFirstTitleHome.y;
    g.Seconds(0.9f);
    EXPECT_EQ(Title()->LocalPosition().y, start);  // the first drop waits one second
    g.Seconds(1.5f);
    EXPECT_FLOAT_EQ(Title()->LocalPosition().y, 300);
    g.Seconds(1.0f);  // pulsing by now
    EXPECT_LT(Title()->LocalScale().x, 1.0f);
    UiManager::instance->EventHome();  // what the home button runs
    EXPECT_EQ(Title()->LocalPosition().y, start);
    // Stopping the pulse alone would leave the title at whatever smaller size it had reached, and
    // the next pulse would start from there.
    EXPECT_EQ(Title()->LocalScale().x, 1.0f);  // back to the scale before the pulse
    // Well under the one-second wait of the first drop, so any movement by now shows that this
    // drop did not wait.
    g.Seconds(0.3f);
    EXPECT_LT(Title()->LocalPosition().y, start);  // this drop starts at once
}

}  // namespace

namespace {

platform::AudioSource* Music() {
    return AudioManager::instance->audioMusic.get();
}
platform::AudioSource* Effects() {
    return AudioManager::instance->audioSound.get();
}

TEST(Sound, SwitchesToggleStoreAndShowTheirMarkers) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    EXPECT_FALSE(AudioManager::instance->SoundOff->ActiveSelf());
    EXPECT_FALSE(Music()->Mute());
    // Empties the record of sounds from the scene's start, so that the list at the end holds the
    // switches' clicks alone.
    platform::Audio::TakePlayed();
    AudioManager::instance->SettingSound();
    EXPECT_EQ(InfoPlayer::SettingSound, 1);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("SettingSound"), 1);
    EXPECT_TRUE(Effects()->Mute());  // the switch's own click is silent
    EXPECT_TRUE(AudioManager::instance->SoundOff->ActiveSelf());
    AudioManager::instance->SettingSound();
    EXPECT_FALSE(Effects()->Mute());
    AudioManager::instance->SettingMusic();
    EXPECT_TRUE(Music()->Mute());
    EXPECT_TRUE(AudioManager::instance->MusicOff->ActiveSelf());
    // The record lists what was played, heard or not: three switch calls give three clicks,
    // although the first fell on a source already muted.
    EXPECT_EQ(platform::Audio::TakePlayed(), (std::vector<std::string>{"click", "click", "click"}));
}

// The markers and mutes must follow the store as soon as the scene is up, without a press. A
// stored 2 counts as off just as 1 does, and switching from it stores 0, not the next number.
TEST(Sound, StoredStateIsShownBeforeAnyInputAndAnyNonZeroIsOff) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}), {{"SettingMusic", 2}, {"SettingSound", 0}});
    EXPECT_TRUE(Music()->Mute());
    EXPECT_TRUE(AudioManager::instance->MusicOff->ActiveSelf());
    EXPECT_FALSE(Effects()->Mute());
    AudioManager::instance->SettingMusic();
    EXPECT_EQ(platform::PrefStore::Current().GetInt("SettingMusic"), 0);
    EXPECT_FALSE(Music()->Mute());
}

TEST(Sound, LatestEffectWins) {
    GameFixture g(LevelText({LevelRecord({"aH@.", "####"})}));
    platform::Audio::TakePlayed();
    g.Play("R");  // the step's sound, then eating replaces it on the one channel
    EXPECT_EQ(Effects()->clip->name, "eat");
}

// The popup is opened and closed through its vertical scale, 0 for closed and 1 for open. Each
// wait of 1.1 s lets the scaling finish before the scale is compared exactly.
TEST(Settings, PopupOpensAndClosesAndLeavingHomeClosesIt) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    g.Tap("EventHome");
    platform::GameObject* popup = g.engine.FindDeep("setting");
    EXPECT_EQ(popup->LocalScale().y, 0);
    g.Tap("OpenCloseSetting");
    g.Seconds(1.1f);
    EXPECT_EQ(popup->LocalScale().y, 1);
    g.Tap("SettingMusic");
    EXPECT_EQ(InfoPlayer::SettingMusic, 1);
    g.Tap("CloseSetting");
    g.Seconds(1.1f);
    EXPECT_EQ(popup->LocalScale().y, 0);
    g.Tap("OpenCloseSetting");
    g.Seconds(1.1f);
    g.Tap("PlayNow");  // leaving home (after the worm's crawl) with the popup open closes it
    // Long enough for the one-second crawl and then for the popup to finish closing.
    g.Seconds(2.2f);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(popup->LocalScale().y, 0);
    // The popup must also stay closed on the next visit, not come back as it was left.
    g.Tap("EventHome");
    EXPECT_EQ(popup->LocalScale().y, 0);
}

}  // namespace

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "screens/select_level.h"

namespace {

// Opens the level select screen the way a player does, through home and its levels button, on a
// table of equal small levels. The table holds one record more than the levels offered.
struct SelectFixture {
    // Every level has a two-move stored solution, so that a best of 2 is a star.
    explicit SelectFixture(int allLevel, std::map<std::string, int> prefs = {},
                           std::vector<LevelChapter> chapters = {})
        : g(LevelText(std::vector<std::string>(
                static_cast<size_t>(allLevel + 1),
                LevelRecord({"aH..", "####"}, "[{\"x\":2,\"y\":1,\"d\":3},{\"x\":3,\"y\":1,\"d\":3}]"))),
            prefs) {
        // The number of levels and the chapters are set before the screen is opened, since its
        // pages and their heads are built from them.
        g.Map().allLevel = allLevel;
        g.Map().chapters = std::move(chapters);
        g.Tap("EventHome");
        g.Frames(1);
        g.Tap("EventBtnPlay");
        g.Frames(2);
    }
    // Counts the level buttons below each page in page order, so 31 levels give 15, 15, 1.
    std::vector<int> PageSizes() {
        std::vector<int> out;
        for (auto& p : g.engine.FindDeep("parentItem")->Children()) {
            std::vector<ItemSelectLevel*> items;
            p->GetComponentsInChildren(items);
            out.push_back(static_cast<int>(items.size()));
        }
        return out;
    }
    // A page with no head at all gives a text of its own, so it can be told from a page whose head
    // is there but empty.
    std::string PageHead(int page) {
        auto* head = g.engine.FindDeep("parentItem")->Child(page)->GetComponent<PageChapters>();
        return head && head->txtChapters ? head->txtChapters->text.Value() : "(no page head)";
    }
    SwipPage& Pager() { return *g.engine.FindDeep("strip")->GetComponent<SwipPage>(); }
    // Takes the buttons of all pages in tree order and uses the id as the index, so it relies on
    // pages and buttons being laid out in level order. The id is not range-checked: it must be
    // below the number of levels.
    ItemSelectLevel& Item(int id) {
        std::vector<ItemSelectLevel*> items;
        g.engine.FindDeep("parentItem")->GetComponentsInChildren(items);
        return *items[static_cast<size_t>(id)];
    }
    // A press, ten even moves and a release, all queued before a single frame runs; the 0.6 s
    // after it lets the page come to rest. A negative dx pulls the strip left, towards the next
    // page. A page is 1000 wide, so dx -200 is 20 %.
    void Drag(float dx) {
        platform::Vec2 c{0, 20};
        g.engine.PushInput({platform::InputEvent::Kind::PointerDown, c});
        for (int i = 1; i <= 10; ++i)
            g.engine.PushInput({platform::InputEvent::Kind::PointerMove,
                                c + platform::Vec2{dx * static_cast<float>(i) / 10, 0}});
        g.engine.PushInput({platform::InputEvent::Kind::PointerUp, c + platform::Vec2{dx, 0}});
        g.Frames(1);
        g.Seconds(0.6f);
    }
    GameFixture g;
};

// 30 is the edge case: two full pages and no empty third one. 31 puts a single button on a third
// page, and 10 does not fill even the first.
TEST(LevelSelect, PagesHoldFifteenAndTheLastMayBeShort) {
    struct Case {
        int all;
        std::vector<int> pages;
    };
    for (auto& c : {Case{31, {15, 15, 1}}, Case{30, {15, 15}}, Case{10, {10}}}) {
        SelectFixture s(c.all);
        EXPECT_EQ(s.PageSizes(), c.pages) << c.all;
        EXPECT_EQ(s.Pager().totalPages, static_cast<int>(c.pages.size()));
        EXPECT_EQ(s.g.engine.FindDeep("parentDot")->ChildCount(), static_cast<int>(c.pages.size()));
        // Shows that the last button in tree order carries the last id, which Item() depends on.
        EXPECT_EQ(s.Item(c.all - 1).id, c.all - 1);
    }
}

// With 20 levels, Walking holds 0-2, Gravity 3-16 and Apples 17-19, while the pages split at level
// 15. Bests of 2 on level 3 and 1 on level 16 are Gravity's two stars, the 5 on level 4 is none,
// and the 2 on level 18 is the star of Apples.
TEST(LevelSelect, EachPageNamesTheChaptersOfItsLevelsWithTheStarsWonInThem) {
    // A star is a win in the stored solution's two moves; a longer best is none. The middle
    // chapter spans both pages and counts its stars over all its levels on each.
    SelectFixture s(
        20,
        {{"LevelPlayer", 19}, {"BestMoves3", 2}, {"BestMoves4", 5}, {"BestMoves18", 2}, {"BestMoves16", 1}},
        {{0, "Walking"}, {3, "Gravity"}, {17, "Apples"}});
    EXPECT_EQ(s.PageHead(0), "Walking: 0 / 3 stars\nGravity: 2 / 14 stars");
    EXPECT_EQ(s.PageHead(1), "Gravity: 2 / 14 stars\nApples: 1 / 3 stars");
    EXPECT_TRUE(s.Item(3).iconBest->ActiveSelf());
    EXPECT_FALSE(s.Item(4).iconBest->ActiveSelf());

    // A star won since the pages were built shows the next time the screen is shown.
    s.g.Tap("ItemSelectLevel/0");
    s.g.Seconds(1.1f);
    // Written straight to the store, so the head can only learn of it by reading the bests again
    // when the screen is next shown. Two moves match the stored solution, and Walking goes from 0
    // to 1.
    platform::PrefStore::Current().SetInt("BestMoves0", 2);
    s.g.Tap("EventHome");
    s.g.Frames(1);
    s.g.Tap("EventBtnPlay");
    s.g.Frames(2);
    EXPECT_EQ(s.PageHead(0), "Walking: 1 / 3 stars\nGravity: 2 / 14 stars");
}

TEST(LevelSelect, WithoutChaptersThePagesHaveNoHead) {
    SelectFixture s(20);
    EXPECT_EQ(s.PageHead(0), "");
}

// LevelPlayer 4 splits the buttons three ways: ids 0-3 are unlocked, id 4 is the frontier with its
// own background and no lock, and id 5 onwards is locked with an empty label. Labels are the id
// plus 1.
TEST(LevelSelect, ButtonsShowFrontierUnlockedAndLocked) {
    SelectFixture s(20, {{"LevelPlayer", 4}});
    for (int id : {0, 3}) {
        EXPECT_TRUE(s.Item(id).isUnlock);
        EXPECT_EQ(s.Item(id).txtLevel->text, std::to_string(id + 1));
        EXPECT_EQ(s.Item(id).imgBg->sprite, s.Item(id).bgUnlock);
    }
    EXPECT_EQ(s.Item(4).imgBg->sprite, s.Item(4).bgSelect);
    EXPECT_FALSE(s.Item(4).iconLock->ActiveSelf());
    EXPECT_FALSE(s.Item(5).isUnlock);
    EXPECT_EQ(s.Item(5).txtLevel->text, "");
    EXPECT_TRUE(s.Item(5).iconLock->ActiveSelf());
}

TEST(LevelSelect, ChoosingAnUnlockedLevelPlaysItWithoutStoringIt) {
    SelectFixture s(20, {{"LevelPlayer", 4}, {"LevelNow", 4}});
    s.g.Tap("ItemSelectLevel/0");
    EXPECT_EQ(s.g.Panel(), "panelGamePlay");
    EXPECT_EQ(InfoPlayer::LevelNow, 0);
    // The choice changes LevelNow in memory only. The store still holds the level from before, so
    // choosing an old level does not overwrite the saved one.
    EXPECT_EQ(platform::PrefStore::Current().GetInt("LevelNow"), 4);
    s.g.Tap("EventHome");
    s.g.Tap("EventBtnPlay");
    s.g.Tap("ItemSelectLevel/9");  // locked: nothing happens
    EXPECT_EQ(s.g.Panel(), "panelSelectLevel");
}

// The threshold is part of the turn: on a page 1000 wide, 189 snaps back and 200 turns.
TEST(LevelSelect, DragPastTwentyPercentTurnsThePageLessSnapsBack) {
    SelectFixture s(31);
    // The resting place of page 1, from which the others follow: page 2 lies at x0 - 1000 and page
    // 3 at x0 - 2000.
    float x0 = s.Pager().gameObject().LocalPosition().x;
    s.Drag(-189);  // 18.9 % of a page
    EXPECT_EQ(s.Pager().currentPage, 1);
    EXPECT_NEAR(s.Pager().gameObject().LocalPosition().x, x0, 1e-3);
    s.Drag(-200);  // exactly the threshold
    EXPECT_EQ(s.Pager().currentPage, 2);
    EXPECT_NEAR(s.Pager().gameObject().LocalPosition().x, x0 - 1000, 1e-3);
    // The first child of each dot is its lit marker, so this is the dot of page 2.
    EXPECT_TRUE(s.g.engine.FindDeep("parentDot")->Child(1)->Child(0)->ActiveSelf());
    s.Drag(-400);
    s.Drag(-400);  // on the last page: snaps back
    EXPECT_EQ(s.Pager().currentPage, 3);
    EXPECT_NEAR(s.Pager().gameObject().LocalPosition().x, x0 - 2000, 1e-3);
    EXPECT_FALSE(s.Pager().btnNext->ActiveSelf());
    s.g.Tap("btnPre");
    s.g.Seconds(0.6f);
    EXPECT_EQ(s.Pager().currentPage, 2);
    EXPECT_TRUE(s.Pager().btnNext->ActiveSelf());
}

// The shipped levels and settings: the pager reaches every page, each page shows its own fifteen
// buttons inside the screen, and the last offered level can be chosen from the last page.
TEST(LevelSelect, TheShippedSetShowsEveryPage) {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream text;
    text << in.rdbuf();
    // A frontier of 60 lies past the last index, 59, so all sixty levels are unlocked and the last
    // one can be chosen.
    GameFixture g(text.str(), {{"LevelPlayer", 60}});
    std::ifstream chaptersFile(std::string(WRIGGLE_ASSETS_DIR) + "/chapters.json");
    std::stringstream chaptersText;
    chaptersText << chaptersFile.rdbuf();
    std::string error;
    g.Map().chapters = ReadChapters(chaptersText.str(), &error);
    // Stops here with the reader's own message; the page loop below needs chapters to find.
    ASSERT_FALSE(g.Map().chapters.empty()) << error;
    const int all = g.Map().allLevel;
    ASSERT_EQ(all, 60);
    g.Tap("EventHome");
    g.Frames(1);
    g.Tap("EventBtnPlay");
    g.Frames(2);
    auto& pager = *g.engine.FindDeep("strip")->GetComponent<SwipPage>();
    std::vector<ItemSelectLevel*> items;
    g.engine.FindDeep("parentItem")->GetComponentsInChildren(items);
    ASSERT_EQ(static_cast<int>(items.size()), all);
    // The page in view is centred on x 0, so a button is on the screen when its distance from 0 is
    // less than half the panel's width.
    const float half = g.engine.FindDeep("panelSelectLevel")->size->x / 2;
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(pager.currentPage, page);
        for (ItemSelectLevel* item : items) {
            const float x = item->gameObject().WorldPosition().x;
            // Ids count from 0 and pages from 1: id 14 gives page 1, id 15 page 2, id 59 page 4.
            const bool here = item->id / 15 + 1 == page;
            EXPECT_EQ(std::abs(x) < half, here) << "level button " << item->id;
        }
        EXPECT_TRUE(g.engine.FindDeep("parentDot")->Child(page - 1)->Child(0)->ActiveSelf());
        // The head names the chapter of the page's first level, none won in the fewest moves yet.
        auto* head = g.engine.FindDeep("parentItem")->Child(page - 1)->GetComponent<PageChapters>();
        ASSERT_NE(head, nullptr);
        const LevelChapter* first = nullptr;
        // The last match wins, which is the chapter of the page's first level as long as the
        // chapters are listed in rising order. For page 3 that level is index 30.
        for (const LevelChapter& c : g.Map().chapters)
            if (c.first <= (page - 1) * 15) first = &c;
        ASSERT_NE(first, nullptr);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // "starts with" test. The total after the slash is left open, because it depends on the
        // shipped chapters.
        EXPECT_EQ(head->txtChapters->text->rfind(first->name + ": 0 / ", 0), 0u) << head->txtChapters->text;
        // The last page has no next step, so the button is pressed three times in all and its
        // absence is checked after the loop.
        if (page < 4) {
            ASSERT_TRUE(pager.btnNext->ActiveSelf());
            g.Tap("btnNext");
            g.Seconds(0.6f);
        }
    }
    EXPECT_FALSE(pager.btnNext->ActiveSelf());
    // A press on the last button of the last page, where the player sees it.
    const platform::Vec2 last = items.back()->gameObject().WorldPosition().xy();
    g.engine.PushInput({platform::InputEvent::Kind::PointerDown, last});
    g.engine.PushInput({platform::InputEvent::Kind::PointerUp, last});
    g.Frames(1);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(InfoPlayer::LevelNow, 59);
}

// Pager() goes through each fixture's own engine and not through the global instances, so both
// screens can be read while the two are alive together.
TEST(LevelSelect, OnlyStepsToExistingPagesShowAtFirst) {
    SelectFixture one(10), three(31);
    EXPECT_FALSE(one.Pager().btnNext->ActiveSelf());
    EXPECT_FALSE(one.Pager().btnPre->ActiveSelf());
    EXPECT_TRUE(three.Pager().btnNext->ActiveSelf());
    EXPECT_FALSE(three.Pager().btnPre->ActiveSelf());
}

}  // namespace

#include "screens/event_ani_money.h"
#include "screens/panel_win.h"

namespace {

PanelWin& Win() {
    return *UiManager::instance->panelWin->GetComponent<PanelWin>();
}
// Showing the card is what counts as a win: with no level played, this call alone moves the skin
// progress on and asks for an interstitial.
void ShowWin() {
    UiManager::instance->LoadPanel(UiManager::instance->panelWin.get());
}

// The checks at 1.55 s and 1.65 s stand on either side of the landing. The overlay is up from the
// start and goes down with the callback, and two more seconds show that the callback does not come
// again.
TEST(GemFlight, CallbackOnceAfterOnePointSixSecondsWithTheOverlayUp) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    int calls = 0;
    bool value = false;
    EventAniMoney::instance->RunAniMoney({100, 100, 0}, [&](bool v) {
        ++calls;
        value = v;
    });
    EXPECT_TRUE(EventAniMoney::instance->lockMoney->ActiveSelf());
    platform::Audio::TakePlayed();
    g.Seconds(1.55f);
    EXPECT_EQ(calls, 0);
    g.Seconds(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(value);
    EXPECT_FALSE(EventAniMoney::instance->lockMoney->ActiveSelf());
    EXPECT_EQ(platform::Audio::TakePlayed(), (std::vector<std::string>{"gem"}));
    for (auto& gem : EventAniMoney::instance->parentMoney->Children()) EXPECT_FALSE(gem->ActiveSelf());
    g.Seconds(2);
    EXPECT_EQ(calls, 1);
}

// The first flight lands at 1.6 s and the second, started at 0.5 s, at 2.1 s. The checks at 1.7 s
// and 2.2 s fall after each landing. The overlay must outlast the first landing, or presses would
// get through while gems are still on their way.
TEST(GemFlight, EachOfTwoOverlappingFlightsPaysItsOwnCallbackOnce) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    std::vector<std::string> paid;
    EventAniMoney::instance->RunAniMoney({0, 0, 0}, [&](bool) { paid.push_back("first"); });
    g.Seconds(0.5f);
    EventAniMoney::instance->RunAniMoney({0, 0, 0}, [&](bool) { paid.push_back("second"); });
    g.Seconds(1.2f);
    EXPECT_EQ(paid, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(EventAniMoney::instance->lockMoney->ActiveSelf()) << "the second flight is still on its way";
    g.Seconds(0.5f);
    EXPECT_EQ(paid, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(EventAniMoney::instance->lockMoney->ActiveSelf());
    g.Seconds(2);
    EXPECT_EQ(paid.size(), 2u);
}

TEST(WinScreen, OffersAppearLaterAndThePlainRewardBuildsTheNextLevel) {
    std::vector<std::string> recs(3, LevelRecord({"aH..", "####"}));
    GameFixture g(LevelText(recs), {{"LevelNow", 1}, {"LevelPlayer", 1}, {"GemPlayer", 5}});
    // Read beforehand and compared as a difference, so requests made while the scene started do
    // not matter.
    int asked = ManagerAds::ins->interstitialRequests;
    g.Map().isHint = true;
    ShowWin();
    EXPECT_FALSE(g.Map().isHint);
    EXPECT_EQ(ManagerAds::ins->interstitialRequests, asked + 1);
    EXPECT_EQ(Win().txtGem->text, "+ 10");
    EXPECT_TRUE(Win().btnNextLevel->ActiveSelf());
    EXPECT_FALSE(Win().btnHome->ActiveSelf());
    // The video offer comes at 1.8 s and the way on at 3.5 s. The checks at 1.7, 1.9 and 3.6 s
    // show the first still hidden, then the first alone, then both.
    g.Seconds(1.7f);
    EXPECT_EQ(Win().btnVideo->LocalScale().x, 0);
    g.Seconds(0.2f);
    EXPECT_EQ(Win().btnVideo->LocalScale().x, 1);
    EXPECT_EQ(Win().btnNoThank->LocalScale().x, 0);
    g.Seconds(1.7f);
    EXPECT_EQ(Win().btnNoThank->LocalScale().x, 1);
    g.Tap("btnNextLevel");
    g.Tap("btnNextLevel");  // the flight's overlay takes the second press
    g.Seconds(1.7f);
    // The 5 gems from the start plus one reward of 10. Had the second press been paid as well, it
    // would be 25.
    EXPECT_EQ(InfoPlayer::GemPlayer, 15);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
}

// LevelNow 2 is the last of the three records and allLevel is lowered to match, so there is no
// level to go on to.
TEST(WinScreen, AfterTheLastLevelTheHomeButtonShows) {
    std::vector<std::string> recs(3, LevelRecord({"aH..", "####"}));
    GameFixture g(LevelText(recs), {{"LevelNow", 2}, {"LevelPlayer", 2}});
    g.Map().allLevel = 2;
    ShowWin();
    EXPECT_FALSE(Win().btnNextLevel->ActiveSelf());
    EXPECT_TRUE(Win().btnHome->ActiveSelf());
}

// Each win adds 25, so the fourth reaches 100 and opens the offer. The fifth starts the next
// skin's bar at 25 instead of carrying on from the full one.
TEST(SkinProgress, FourWinsFillTheBarAndTheFifthPicksTheNextSkin) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    auto& skins = g.Map().datashop.dataShops;
    skins.push_back(skins[0]);
    skins.push_back(skins[0]);  // three skins: 1 and 2 can be earned
    for (int win = 1; win <= 4; ++win) {
        ShowWin();
        EXPECT_EQ(InfoPlayer::idSkinProcess, 1);
        // Read before any frame has run: the store gets the target when the card is shown, and
        // only the bar and its label take time to count up to it.
        EXPECT_EQ(platform::PrefStore::Current().GetFloat("ProcessSkin"), 25.0f * static_cast<float>(win))
            << "stored at once";
        g.Seconds(0.5f);
        EXPECT_EQ(Win().txtProcess->text, std::to_string(25 * win) + "%");
        EXPECT_EQ(Win().popupGetSkin->ActiveSelf(), win == 4);
        // The card is left after each win so that the next ShowWin() is a new showing.
        UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    }
    EXPECT_EQ(platform::PrefStore::Current().GetInt("SkinSelectedProcess1"), 1);
    // The offer for skin 1 was marked as made when it appeared, so turning it down still moves the
    // next win on to skin 2.
    Win().EventNoThankProcessSkin();
    ShowWin();
    EXPECT_EQ(InfoPlayer::idSkinProcess, 2);
    g.Seconds(0.5f);
    EXPECT_EQ(Win().txtProcess->text, "25%");
}

// Steps that do not divide 100, and a damaged store's value past full: every count ends, and
// neither the bar nor its label leaves 0-100.
TEST(SkinProgress, EveryCountEndsAndTheBarStaysWithinZeroToAHundred) {
    struct Case {
        float step;
        float stored;
        int wins;
    };
    // Without a cap, a fourth step of 30 would reach 120 and 95 + 7 would reach 102. The stored
    // 110 and -40 lie outside the range before the first win, and steps of 2.5 make the label
    // round a fraction.
    for (Case c : {Case{2.5f, 0, 3}, Case{30, 0, 5}, Case{7, 95, 2}, Case{25, 110, 1}, Case{25, -40, 1}}) {
        SCOPED_TRACE("step " + std::to_string(c.step) + ", stored " + std::to_string(c.stored));
        GameFixture g(LevelText({LevelRecord({"aH..", "####"})}), {{"idSkinProcess", 1}});
        // The fixture's preferences are whole numbers, so the float is stored here, after the
        // scene is up. That is why the profile has to be read a second time below.
        platform::PrefStore::Current().SetFloat("ProcessSkin", c.stored);
        auto& skins = g.Map().datashop.dataShops;
        skins.resize(3, skins[0]);
        InfoPlayer* profile = g.engine.FindDeep("InfoPlayer")->GetComponent<InfoPlayer>();
        profile->Awake();  // the profile read again, from the store as it is now
        EXPECT_GE(InfoPlayer::ProcessSkin, 0.0f);
        EXPECT_LE(InfoPlayer::ProcessSkin, 100.0f);
        Win().valueOneProcess = c.step;
        for (int win = 0; win < c.wins; ++win) {
            ShowWin();
            // The limit of 200 frames makes a count that never reaches its target fail the check
            // after the loop instead of hanging the test.
            for (int f = 0; f < 200 && Win().RunningRoutines() > 0; ++f) {
                g.Frames(1);
                // stoi stops at the percent sign, so "25%" reads as 25.
                int shown = std::stoi(Win().txtProcess->text);
                ASSERT_GE(shown, 0);
                ASSERT_LE(shown, 100);
                ASSERT_GE(Win().imgProcess->fillAmount, 0.0f);
                ASSERT_LE(Win().imgProcess->fillAmount, 1.0f);
            }
            ASSERT_EQ(Win().RunningRoutines(), 0) << "win " << win << ": the count did not end";
            float stored = platform::PrefStore::Current().GetFloat("ProcessSkin");
            EXPECT_GE(stored, 0.0f);
            EXPECT_LE(stored, 100.0f);
            // Compared exactly: the count has to finish on the stored target itself, not a step
            // short of it or past it.
            EXPECT_EQ(InfoPlayer::ProcessSkin, stored) << "the bar rests on its target";
            UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
        }
    }
}

TEST(SkinProgress, FullBarOffersASkinStillMissingOrNoneWhenAllAreOwned) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    auto& skins = g.Map().datashop.dataShops;
    skins.resize(4, skins[0]);
    // Copies of the first skin would share its picture. Giving each a single pixel of a different
    // alpha lets the check below tell which skin is on offer.
    for (int i = 1; i < 4; ++i)
        skins[static_cast<size_t>(i)].sprProduct =
            platform::SpriteCache::FromPixels(1, 1, {0, 0, 0, static_cast<uint8_t>(i)});
    // Two wins fill the bar, so the skin can be bought between the one that starts it and the one
    // that completes it.
    Win().valueOneProcess = 50;
    ShowWin();
    g.Seconds(1);
    EXPECT_EQ(InfoPlayer::idSkinProcess, 1);
    UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    // The bar was begun for skin 1. Once that is owned, filling the bar has to offer the next one
    // still missing, skin 2, and mark that one as offered.
    InfoPlayer::SetInt("Skin1", 1);  // bought in the shop meanwhile
    ShowWin();
    g.Seconds(1);
    ASSERT_TRUE(Win().popupGetSkin->ActiveSelf());
    EXPECT_EQ(InfoPlayer::idSkinProcess, 2);
    EXPECT_EQ(Win().imgGetProcess->sprite, skins[2].sprProduct);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("SkinSelectedProcess2"), 1);
    Win().EventNoThankProcessSkin();
    UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    // Every skin owned before the next bar fills: no offer at all.
    ShowWin();
    g.Seconds(1);
    UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    // The win just before this took the new bar to half, so the next one fills it with nothing
    // left to give.
    for (int i = 1; i < 4; ++i) InfoPlayer::SetInt(InfoPlayer::Key("Skin", i), 1);
    ShowWin();
    g.Seconds(1);
    EXPECT_FALSE(Win().popupGetSkin->ActiveSelf());
}

// After five frames the value in memory is still counting up, while the store already holds 25.
// Leaving the card halfway therefore costs the player no progress.
TEST(SkinProgress, HidingTheScreenMidCountKeepsTheStoredTarget) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    ShowWin();
    g.Frames(5);
    UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    EXPECT_LT(InfoPlayer::ProcessSkin, 25.0f);
    EXPECT_EQ(platform::PrefStore::Current().GetFloat("ProcessSkin"), 25.0f);
}

TEST(LoseScreen, CardPopsFromHalfSizeEveryTimeAndSkipWithoutVideoDoesNothing) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    auto* lose = UiManager::instance->panelLose.get();
    platform::GameObject* card = lose->GetComponent<PanelLose>()->bgWin.get();
    platform::Audio::TakePlayed();
    for (int i = 0; i < 2; ++i) {
        UiManager::instance->LoadPanel(lose);
        EXPECT_EQ(card->LocalScale().x, 0.5f);
        g.Seconds(0.6f);
        EXPECT_EQ(card->LocalScale().x, 1.0f);
        // Left only after the first round: the second one stays on the lose card, where the video
        // button is pressed next.
        if (i == 0) UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    }
    EXPECT_EQ(platform::Audio::TakePlayed(), (std::vector<std::string>{"lose", "lose"}));
    g.Tap("btnVideo");
    EXPECT_EQ(g.Panel(), "panelLose");
    EXPECT_EQ(InfoPlayer::LevelNow, 0);
}

}  // namespace

#include "shop/shop_manager.h"

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "app/game/game_scene.h"

namespace {

// Opens the shop on three tiles: 0 is the default skin, 1 costs 30 gems or 2 videos, and 2 is
// free. All three share the default's pictures and animations.
struct ShopFixture {
    explicit ShopFixture(std::map<std::string, int> prefs = {})
        : g(LevelText({LevelRecord({"aH..", "####"})}), prefs) {
        auto& skins = ShopManager::instance->dataShop.dataShops;
        DetailDataShop paid = skins[0], free = skins[0];
        paid.priceProduct = 30;
        paid.videoProduct = 2;
        free.priceProduct = 0;
        // The list copies its elements before the assignment replaces the vector, so reading
        // skins[0] here is sound. It must happen before the shop is opened, which shows a tile for
        // each skin.
        skins = {skins[0], paid, free};
        g.Tap("OpenShop");
        g.Frames(2);
    }
    ItemShop& Tile(int id) { return *ShopManager::instance->parentItem->Child(id)->GetComponent<ItemShop>(); }
    // The border hangs below the tile of the skin being worn, so its parent tells which tile that
    // is.
    platform::GameObject* BorderTile() { return ShopManager::instance->boderSelect->Parent(); }
    GameFixture g;
};

// What a window reads on another thread while SDL starts is what the build of "Game" takes: after
// it, the catalogue's skins load with no file of theirs left to read.
TEST(Shop, TheSkinCatalogueReadAheadIsWhatTheBuildTakes) {
    platform::SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    std::thread(ReadSkinCatalogueAhead).join();
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path bare =
        std::filesystem::temp_directory_path() / ("wriggle-catalogue-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bare / "skins");
    std::filesystem::copy_file(std::filesystem::path(WRIGGLE_ASSETS_DIR) / "skins" / "catalogue.json",
                               bare / "skins" / "catalogue.json");
    // From here on the assets folder holds the catalogue and nothing else, so a skin picture not
    // already read ahead could not be found.
    platform::SpriteCache::SetAssetsDir(bare.string());
    size_t skins = 0;
    EXPECT_NO_THROW(skins = DataShop::Load("skins/catalogue.json").dataShops.size());
    EXPECT_EQ(skins, 10u);
    // The assets folder is shared by the whole process, so it is set back for the tests that
    // follow. The checks above are EXPECTs, which let the test get here even when they fail.
    platform::SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    std::filesystem::remove_all(bare);
}

// Every shipped skin plays every state the worm asks of its default, with pictures of its own, and
// its straight body differs from every other skin's in shape, not only in colour; prices rise.
TEST(Shop, EveryShippedSkinIsCompleteAndToldApartByPattern) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    const DataShop shipped = DataShop::Load("skins/catalogue.json");
    const auto& skins = shipped.dataShops;
    ASSERT_EQ(skins.size(), 10u);
    const platform::AnimatorController& def = *skins[0].aniProduct;
    auto names = [](const platform::AnimatorController& c) {
        std::vector<std::string> n;
        for (const auto& [name, state] : c.states) n.push_back(name);
        return n;
    };
    std::set<std::string> shapes;
    for (size_t i = 0; i < skins.size(); ++i) {
        const platform::AnimatorController& c = *skins[i].aniProduct;
        SCOPED_TRACE(c.path);
        // The path up to and including its last slash. Each frame of the skin must start with it,
        // which rules out pictures borrowed from another skin's folder.
        const std::string folder = c.path.substr(0, c.path.rfind('/') + 1);
        EXPECT_EQ(names(c), names(def));
        EXPECT_EQ(c.triggers, def.triggers);
        EXPECT_EQ(c.initial, def.initial);
        EXPECT_EQ(c.bools.at("HaMom").when, def.bools.at("HaMom").when);
        for (const auto& [name, state] : def.states) {
            const platform::AnimationState& mine = c.states.at(name);
            EXPECT_EQ(mine.frames.size(), state.frames.size()) << name;
            EXPECT_EQ(mine.durations, state.durations) << name;
            for (const auto& frame : mine.frames) EXPECT_EQ(frame->path.rfind(folder, 0), 0u) << frame->path;
        }
        // The body's shapes without its colours and comments.
        std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/" + c.states.at("BodyLight").frames[0]->path);
        std::stringstream body;
        body << in.rdbuf();
        // Two drawings that differ only in six-digit colours or comments become the same text, and
        // the insert below then reports a duplicate. In this pattern [^] matches line breaks too,
        // so comments over several lines go as well.
        std::string shape = std::regex_replace(body.str(), std::regex("#[0-9A-Fa-f]{6}|<!--[^]*?-->"), "");
        EXPECT_TRUE(shapes.insert(shape).second) << "the same pattern as an earlier skin";
        if (i > 0) {
            // Gem prices must rise from each skin to the next, while the number of videos may stay
            // the same.
            EXPECT_GT(skins[i].priceProduct, skins[i - 1].priceProduct);
            EXPECT_GE(skins[i].videoProduct, skins[i - 1].videoProduct);
        }
    }
}

TEST(Shop, NewPlayerSeesTheDefaultSkinOwnedAndWorn) {
    ShopFixture s;
    EXPECT_EQ(s.g.Panel(), "panelShop");
    EXPECT_EQ(s.Tile(0).isBuy, 1);
    EXPECT_FALSE(s.Tile(0).iconLock->ActiveSelf());
    EXPECT_TRUE(s.Tile(1).iconLock->ActiveSelf());
    EXPECT_EQ(s.BorderTile(), &s.Tile(0).gameObject());
    EXPECT_FALSE(ShopManager::instance->btnBuy->ActiveSelf());
}

// 29 gems against a price of 30: the purchase is refused and the balance is untouched. One more
// gem makes it exactly enough and leaves 0, so a balance equal to the price must pass.
TEST(Shop, BuyingWithGemsOwnsAndWearsItOnlyWhenAffordable) {
    ShopFixture s({{"GemPlayer", 29}});
    s.g.Tap("ItemShop/1");
    EXPECT_TRUE(ShopManager::instance->btnBuy->ActiveSelf());
    EXPECT_EQ(ShopManager::instance->txtPriceShop->text, "30");
    EXPECT_EQ(ShopManager::instance->txtVideoShop->text, "0/2");
    EXPECT_EQ(s.BorderTile(), &s.Tile(0).gameObject());  // selecting an unowned tile moves nothing
    s.g.Tap("BuyWithGem");
    EXPECT_EQ(s.Tile(1).isBuy, 0);
    EXPECT_EQ(InfoPlayer::GemPlayer, 29);
    MapManager::instance->UpdateGem(true, 1);
    s.g.Tap("BuyWithGem");
    EXPECT_EQ(s.Tile(1).isBuy, 1);
    EXPECT_EQ(InfoPlayer::GemPlayer, 0);
    EXPECT_EQ(InfoPlayer::SkinPlayer, 1);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("Skin1"), 1);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("SkinPlayer"), 0);  // stored only when the shop closes
    EXPECT_EQ(s.BorderTile(), &s.Tile(1).gameObject());
    s.g.Tap("CloseShop");
    EXPECT_EQ(platform::PrefStore::Current().GetInt("SkinPlayer"), 1);
    EXPECT_EQ(s.g.Panel(), "panelHome");
}

// A disk that takes 50 ms a save: the purchase is on it by the time the skin shows as bought.
TEST(Shop, APurchaseIsOnTheDiskBeforeItIsShownAsBought) {
    // Sleeps before each write, which widens the gap between queueing a save and having it on the
    // disk. A tile unlocked without waiting for the save would then be caught.
    class SlowDisk : public platform::DiskPrefFile {
      public:
        using DiskPrefFile::DiskPrefFile;
        bool Write(const std::string& bytes, std::string* error) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return DiskPrefFile::Write(bytes, error);
        }
    };
    ShopFixture s({{"GemPlayer", 40}});
    const std::string file = s.g.Store().Path() + ".slow";
    platform::PrefStore slow(std::make_unique<SlowDisk>(file));
    // The game read its 40 gems from the fixture's store, so the slow one is given the same
    // balance before it takes over.
    slow.SetInt("GemPlayer", 40);
    // Replaces the store while keeping the fixture's analytics and ads. Being declared after the
    // store, the scope ends before the store is destroyed.
    platform::ServiceScope installed({.prefs = &slow, .analytics = &s.g.analytics, .ads = &s.g.ads});
    s.g.Tap("ItemShop/1");
    s.g.Tap("BuyWithGem");
    ASSERT_FALSE(s.Tile(1).iconLock->ActiveSelf()) << "shown as bought";
    // Equal counts mean that no save is still waiting in the queue.
    EXPECT_EQ(slow.StoredWrites(), slow.QueuedWrites());
    std::string problem;
    platform::PrefStore::Values stored;
    std::vector<std::string> dropped;
    // Reads through a new file object on the same path, so the check sees the bytes on the disk
    // and not what the store holds in memory. The price of 30 leaves 10 of the 40 gems.
    ASSERT_TRUE(platform::PrefStore::Decode(platform::DiskPrefFile(file).Read(&problem).value_or(""), &stored,
                                            &dropped, &problem))
        << problem;
    EXPECT_EQ(stored.at("Skin1"), platform::PrefStore::Value(1));
    EXPECT_EQ(stored.at("GemPlayer"), platform::PrefStore::Value(10));
}

TEST(Shop, FreeSkinIsBoughtWithAnyBalanceAndChoosingAnOwnedTileWearsIt) {
    ShopFixture s;
    s.g.Tap("ItemShop/2");
    s.g.Tap("BuyWithGem");
    EXPECT_EQ(InfoPlayer::SkinPlayer, 2);
    s.g.Tap("ItemShop/0");
    EXPECT_EQ(InfoPlayer::SkinPlayer, 0);
    EXPECT_EQ(s.BorderTile(), &s.Tile(0).gameObject());
}

// Owning and wearing are kept apart: Skin1 says the skin is owned, SkinPlayer which one is worn,
// and only a choice or a purchase in the shop changes the second.
TEST(Shop, SkinOwnedElsewhereShowsUnlockedButIsNotWorn) {
    ShopFixture s({{"Skin1", 1}});
    EXPECT_EQ(s.Tile(1).isBuy, 1);
    EXPECT_FALSE(s.Tile(1).iconLock->ActiveSelf());
    EXPECT_EQ(InfoPlayer::SkinPlayer, 0);
}

TEST(Shop, WornSkinReachesTheWormAtTheNextBuild) {
    ShopFixture s;
    auto& skins = ShopManager::instance->dataShop.dataShops;
    // As a copy of the default, skin 2 would share its controller, and the check at the end would
    // pass with either skin worn. A separate object makes the two differ by pointer.
    skins[2].aniProduct =
        std::make_shared<platform::AnimatorController>(*skins[0].aniProduct);  // a skin of its own
    // MapManager builds the worm from a catalogue of its own, so it has to be given the changed
    // one.
    MapManager::instance->datashop = ShopManager::instance->dataShop;
    s.g.Tap("ItemShop/2");
    s.g.Tap("BuyWithGem");
    s.g.Tap("CloseShop");
    MapManager::instance->CreateFromData();
    UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    for (auto& part : WormManager::instance->listPartWorm)
        EXPECT_EQ(part->aniPart->Controller(), skins[2].aniProduct);
}

}  // namespace

#include "platform/services/services.h"
#include "platform/social/social.h"
#include "services/init_analytics.h"

namespace {

// Runs the start-up component alone, on an engine without the game scene. The engine is declared
// last and so goes first, while its services are still there, and the destructor waits for the
// dependency check before analytics is destroyed.
struct Startup {
    Startup() {
        platform::Log::SetEcho(false);
        platform::Log::TakeLines();
    }
    ~Startup() { analytics.WaitForCheck(); }
    // Kept apart from the constructor so that a test can first set how the services will answer.
    // Waiting for the check lets the test look at its effects straight away.
    void Create() {
        engine.CreateObject("InitAnalytics")->AddComponent<InitAnalytics>();
        analytics.WaitForCheck();
    }
    platform::RecordingAnalytics analytics;
    platform::LocalSocial social;
    platform::ServiceScope installed{{.analytics = &analytics, .social = &social}};
    platform::Engine engine;
};

TEST(Startup, FailedDependencyCheckStillEnablesCollectionAndLogsTheStatus) {
    Startup s;
    // Switched off first, so that finding it on afterwards proves the start-up did it.
    s.analytics.SetCollectionEnabled(false);
    s.analytics.checkResult = platform::DependencyStatus::UnavailableMissing;
    s.Create();
    EXPECT_TRUE(s.analytics.CollectionEnabled());
    auto lines = platform::Log::TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("UnavailableMissing"), std::string::npos);
}

TEST(Startup, SocialAlreadyInitialisedOnlyReportsActivation) {
    Startup s;
    s.social.initialized = true;
    s.Create();
    EXPECT_EQ(s.social.inits, 0);
    EXPECT_EQ(s.social.activations, 1);
}

// The callback's argument says whether the game is visible: false stops time and true starts it
// again. Two hide notices in a row still need only one show to bring the scale back to 1.
TEST(Startup, HideAndShowNoticesSetTheTimeScale) {
    Startup s;
    s.Create();
    EXPECT_EQ(s.social.inits, 1);
    EXPECT_EQ(s.social.activations, 1);
    s.social.hideCallback(false);
    s.social.hideCallback(false);
    EXPECT_EQ(s.engine.clock.timeScale, 0.0f);
    s.social.hideCallback(true);
    EXPECT_EQ(s.engine.clock.timeScale, 1.0f);
}

// The social service keeps the callback longer than the component lives, so the callback must not
// reach through the component to set the time scale.
TEST(Startup, HideNoticeAfterTheStartUpComponentIsGoneStillStopsTime) {
    Startup s;
    s.Create();
    s.engine.Destroy(s.engine.Find("InitAnalytics"));
    s.engine.Step(1.0f / 60);  // gone at the end of the frame, as when "Game" replaces the loading scene
    ASSERT_EQ(s.engine.Find("InitAnalytics"), nullptr);
    s.social.hideCallback(false);
    EXPECT_EQ(s.engine.clock.timeScale, 0.0f);
    s.social.hideCallback(true);
    EXPECT_EQ(s.engine.clock.timeScale, 1.0f);
}

// A failed initialisation must leave exactly one line in the log. The fixture empties the log when
// it is set up, so the line comes from this start.
TEST(Startup, FailedSocialInitialisationReportsNoActivation) {
    Startup s;
    s.social.failInit = true;
    s.Create();
    EXPECT_EQ(s.social.activations, 0);
    auto lines = platform::Log::TakeLines();
    ASSERT_EQ(lines.size(), 1u);
}

}  // namespace
