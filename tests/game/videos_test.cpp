// Every rewarded video of every screen, watched and not watched, through the real screens and
// the scripted ad service: the player presses the offer, the video plays, the player closes it.
// Then interstitial pacing and the impression reports.
#include "tests/game/game_fixture.h"

#include <functional>

#include "screens/panel_win.h"
#include "shop/shop_manager.h"

using platform::ScriptedFill;

namespace {

const std::string kTwoMoveLevel =
    LevelRecord({"aH...", "#####"}, R"([{"x":2,"y":1,"d":3},{"x":3,"y":1,"d":3}])");

// How the offer's video goes: watched to its reward, or one of the ways it gives none.
enum class Video { Watched, NoneReady, Skipped, ShowFailed };
const char* Name(Video v) {
    switch (v) {
        case Video::Watched:
            return "watched";
        case Video::NoneReady:
            return "no video ready";
        case Video::Skipped:
            return "closed before its reward";
        case Video::ShowFailed:
            return "show failed";
    }
    return "?";
}

// Presses an offer and lets its video go as asked; the player closes whatever shows.
void Offer(GameFixture& g, Video v, const std::function<void()>& press) {
    g.ads.rewarded = v == Video::Watched      ? ScriptedFill::Ready
                     : v == Video::Skipped    ? ScriptedFill::Skip
                     : v == Video::ShowFailed ? ScriptedFill::Fail
                                              : ScriptedFill::None;
    press();
    g.Frames(30);  // half a second of video
    if (g.ads.Showing() != platform::AdScreen::None) g.CloseAd();
    g.ads.rewarded = ScriptedFill::None;
}

void ShowPanel(platform::GameObject* panel) {
    UiManager::instance->LoadPanel(panel);
}
PanelWin& WinCard() {
    return *UiManager::instance->panelWin->GetComponent<PanelWin>();
}

struct VideoPath {
    const char* name;
    std::map<std::string, int> prefs;
    std::function<void(GameFixture&)> arrange;  // up to the moment the offer can be pressed
    std::function<void(GameFixture&)> press;
    std::function<void(GameFixture&, bool watched)> check;  // some seconds after the video
};

const VideoPath kPaths[] = {
    {"hint",
     {{"LevelNow", 1}, {"LevelPlayer", 1}},
     [](GameFixture& g) { g.Frames(40); },
     [](GameFixture& g) { g.Tap("EventHintGame"); },
     [](GameFixture& g, bool watched) {
         EXPECT_EQ(g.Map().isHint, watched);
         EXPECT_EQ(g.Map().imgItemHint->ActiveSelf(), watched);
         EXPECT_EQ(g.Panel(), "panelGamePlay");
     }},
    {"level skip",
     {{"LevelNow", 0}, {"LevelPlayer", 0}},
     [](GameFixture& g) {
         ShowPanel(UiManager::instance->panelLose.get());
         g.Seconds(0.6f);
     },
     [](GameFixture& g) { g.Tap("btnVideo"); },
     [](GameFixture& g, bool watched) {
         EXPECT_EQ(InfoPlayer::LevelNow, watched ? 1 : 0);
         EXPECT_EQ(platform::PrefStore::Current().GetInt("LevelPlayer"), watched ? 1 : 0);
         EXPECT_EQ(platform::PrefStore::Current().GetInt("LevelNow"), watched ? 1 : 0);
         EXPECT_EQ(g.Panel(), watched ? "panelGamePlay" : "panelLose");
         EXPECT_EQ(UiManager::instance->panelLose->GetComponent<PanelLose>()->btnVideo->ActiveSelf(),
                   !watched);
     }},
    {"three times the win's gems",
     {{"LevelNow", 1}, {"LevelPlayer", 1}, {"GemPlayer", 5}},
     [](GameFixture& g) {
         ShowPanel(UiManager::instance->panelWin.get());
         g.Seconds(2);  // the offer has scaled in
     },
     [](GameFixture& g) { g.Tap("btnVideo"); },
     [](GameFixture& g, bool watched) {
         EXPECT_EQ(InfoPlayer::GemPlayer, watched ? 5 + 3 * WinCard().plusGem : 5)
             << "three times instead of once, once";
         EXPECT_EQ(g.Panel(), watched ? "panelGamePlay" : "panelWin");
         EXPECT_EQ(WinCard().btnVideo->ActiveSelf(), !watched);
     }},
    {"skin offered by the full bar",
     {{"idSkinProcess", 1}},
     [](GameFixture& g) {
         g.Map().datashop.dataShops.resize(3, g.Map().datashop.dataShops[0]);
         WinCard().valueOneProcess = 100;
         ShowPanel(UiManager::instance->panelWin.get());
         g.Seconds(2);
         ASSERT_TRUE(WinCard().popupGetSkin->ActiveSelf());
     },
     [](GameFixture& g) { g.Tap("EventGetProcess"); },
     [](GameFixture&, bool watched) {
         EXPECT_EQ(platform::PrefStore::Current().GetInt("Skin1"), watched ? 1 : 0);
         EXPECT_EQ(WinCard().popupGetSkin->ActiveSelf(), !watched);
         EXPECT_EQ(InfoPlayer::SkinPlayer, 0) << "owned, not worn";
     }},
    {"free gems",
     {{"GemPlayer", 7}},
     [](GameFixture& g) {
         UiManager::instance->EventHome();
         g.Frames(2);
     },
     [](GameFixture& g) { g.Tap("btnGetGem"); },
     [](GameFixture&, bool watched) {
         EXPECT_EQ(InfoPlayer::GemPlayer, watched ? 37 : 7);
         EXPECT_EQ(platform::PrefStore::Current().GetInt("GemPlayer"), watched ? 37 : 7);
     }},
};

TEST(Videos, EveryOfferPaysOnceWhenWatchedAndNothingOtherwise) {
    for (const VideoPath& path : kPaths)
        for (Video v : {Video::Watched, Video::NoneReady, Video::Skipped, Video::ShowFailed}) {
            SCOPED_TRACE(std::string(path.name) + ", " + Name(v));
            GameFixture g(LevelText({kTwoMoveLevel, kTwoMoveLevel, kTwoMoveLevel}), path.prefs);
            path.arrange(g);
            if (::testing::Test::HasFatalFailure()) return;
            Offer(g, v, [&] { path.press(g); });
            g.Seconds(4);  // gem flights land, later calls would have come
            path.check(g, v == Video::Watched);
        }
}

// The shop's video price is paid one video at a time; the count is stored until the last video,
// which makes the skin owned and worn instead.
TEST(Videos, ShopCountsVideosUntilTheSkinIsOwned) {
    for (Video missed : {Video::NoneReady, Video::Skipped, Video::ShowFailed}) {
        SCOPED_TRACE(Name(missed));
        GameFixture g(LevelText({kTwoMoveLevel}));
        auto& skins = ShopManager::instance->dataShop.dataShops;
        DetailDataShop byVideo = skins[0];
        byVideo.priceProduct = 1000;
        byVideo.videoProduct = 2;
        skins = {skins[0], byVideo};
        g.Tap("OpenShop");
        g.Frames(2);
        g.Tap("ItemShop/1");
        auto watch = [&](Video v) { Offer(g, v, [&] { g.Tap("BuyWithVideo"); }); };
        watch(missed);
        EXPECT_EQ(ShopManager::instance->txtVideoShop->text, "0/2");
        EXPECT_FALSE(platform::PrefStore::Current().HasKey("VideoSkin1"));
        watch(Video::Watched);
        EXPECT_EQ(ShopManager::instance->txtVideoShop->text, "1/2");
        EXPECT_EQ(platform::PrefStore::Current().GetInt("VideoSkin1"), 1);
        watch(missed);
        EXPECT_EQ(platform::PrefStore::Current().GetInt("VideoSkin1"), 1);
        EXPECT_EQ(platform::PrefStore::Current().GetInt("Skin1"), 0);
        watch(Video::Watched);
        EXPECT_EQ(platform::PrefStore::Current().GetInt("Skin1"), 1);
        EXPECT_EQ(InfoPlayer::SkinPlayer, 1);
        EXPECT_EQ(platform::PrefStore::Current().GetInt("VideoSkin1"), 1)
            << "the last video's count is not stored";
        EXPECT_FALSE(ShopManager::instance->btnBuy->ActiveSelf());
    }
}

// The win and lose screens each ask for an interstitial; one is shown at most every 60 s of game
// time, counted from the show, also when the show fails.
TEST(Interstitials, WinAndLoseScreensShowOneAtMostEverySixtySeconds) {
    GameFixture g(LevelText({kTwoMoveLevel, kTwoMoveLevel, kTwoMoveLevel}),
                  {{"LevelNow", 1}, {"LevelPlayer", 1}});
    g.ads.interstitial = ScriptedFill::Ready;
    ShowPanel(UiManager::instance->panelWin.get());
    g.Frames(1);
    EXPECT_EQ(g.ads.InterstitialsShown(), 1);
    EXPECT_EQ(g.ads.Showing(), platform::AdScreen::Interstitial);
    g.Seconds(5);
    g.CloseAd();
    ShowPanel(UiManager::instance->panelLose.get());
    g.Seconds(50);
    ShowPanel(UiManager::instance->panelWin.get());
    g.Frames(1);
    EXPECT_EQ(g.ads.InterstitialsShown(), 1) << "55 s after the first";
    g.Seconds(6);
    ShowPanel(UiManager::instance->panelLose.get());
    g.Frames(1);
    EXPECT_EQ(g.ads.InterstitialsShown(), 2) << "61 s after the first";
    g.CloseAd();
    // A show that fails starts the cooldown all the same.
    g.Seconds(61);
    g.ads.interstitial = ScriptedFill::Fail;
    ShowPanel(UiManager::instance->panelWin.get());
    g.Frames(1);
    EXPECT_TRUE(ManagerAds::ins->checkShowFull);
    g.ads.interstitial = ScriptedFill::Ready;
    ShowPanel(UiManager::instance->panelLose.get());
    g.Frames(1);
    EXPECT_EQ(g.ads.InterstitialsShown(), 2);
    // None ready: no cooldown starts.
    g.Seconds(61);
    g.ads.interstitial = ScriptedFill::None;
    ShowPanel(UiManager::instance->panelWin.get());
    g.Frames(1);
    EXPECT_FALSE(ManagerAds::ins->checkShowFull);
}

// A watched video's impression reaches analytics with each parameter under its own name.
TEST(Impressions, AnalyticsGetsEveryParameterByName) {
    GameFixture g(LevelText({kTwoMoveLevel}), {{"GemPlayer", 7}});
    UiManager::instance->EventHome();
    g.Frames(2);
    g.analytics.Take();
    Offer(g, Video::Watched, [&] { g.Tap("btnGetGem"); });
    std::vector<platform::AnalyticsEvent> impressions;
    for (auto& e : g.analytics.Take())
        if (e.name == "ad_impression") impressions.push_back(e);
    ASSERT_EQ(impressions.size(), 1u);
    std::map<std::string, platform::AnalyticsValue> p(impressions[0].params.begin(),
                                                      impressions[0].params.end());
    auto text = [&](const char* name) {
        return p.count(name) ? std::get<std::string>(p[name]) : std::string("(missing)");
    };
    EXPECT_EQ(text("ad_platform"), "house_ads");
    EXPECT_EQ(text("ad_source"), g.ads.impression.adNetwork);
    EXPECT_EQ(text("ad_unit_name"), "rewarded_video");
    EXPECT_EQ(text("ad_format"), g.ads.impression.instanceName);
    EXPECT_EQ(text("currency"), "USD");
    ASSERT_TRUE(p.count("value"));
    EXPECT_EQ(std::get<double>(p["value"]),
              static_cast<double>(static_cast<float>(*g.ads.impression.revenue)));
    EXPECT_EQ(p.size(), 6u);
}

}  // namespace

namespace {

// The screens ask for interstitials too; the player closes one that came up.
void CloseInterstitial(GameFixture& g) {
    if (platform::AdService::Current()->Showing() != platform::AdScreen::Interstitial) return;
    g.Seconds(0.6f);
    g.Tap("CloseAd");
    g.Frames(1);
}

// The desktop's house video pays when the player closes it after it has played to its end, not
// while its card still covers the screen: the gem flight and the next level play in sight.
TEST(HouseVideos, TheRewardComesWhenThePlayerClosesTheFinishedVideo) {
    struct Offer {
        const char* name;
        std::map<std::string, int> prefs;
        std::function<void(GameFixture&)> press;
        std::function<void(GameFixture&)> expectUnpaid, expectPaid;
    };
    const Offer offers[] = {
        {"free gems",
         {{"GemPlayer", 7}},
         [](GameFixture& g) {
             UiManager::instance->EventHome();
             g.Frames(2);
             CloseInterstitial(g);
             g.Tap("btnGetGem");
         },
         [](GameFixture&) { EXPECT_EQ(InfoPlayer::GemPlayer, 7); },
         [](GameFixture&) { EXPECT_EQ(InfoPlayer::GemPlayer, 37); }},
        {"three times the win's gems",
         {{"LevelNow", 1}, {"LevelPlayer", 1}, {"GemPlayer", 5}},
         [](GameFixture& g) {
             ShowPanel(UiManager::instance->panelWin.get());
             g.Seconds(2);
             CloseInterstitial(g);
             g.Tap("btnVideo");
         },
         [](GameFixture& g) {
             EXPECT_EQ(InfoPlayer::GemPlayer, 5);
             EXPECT_EQ(g.Panel(), "panelWin") << "the next level is not built behind the card";
         },
         [](GameFixture& g) {
             EXPECT_EQ(InfoPlayer::GemPlayer, 5 + 3 * WinCard().plusGem);
             EXPECT_EQ(g.Panel(), "panelGamePlay");
         }},
    };
    for (const Offer& offer : offers) {
        SCOPED_TRACE(offer.name);
        platform::HouseAdsSettings house;
        house.loadSeconds = 0.1f;
        house.rewardedSeconds = 2;
        house.closeAfterSeconds = 0.5f;
        GameFixture g(LevelText({kTwoMoveLevel, kTwoMoveLevel, kTwoMoveLevel}), offer.prefs, &house);
        g.Seconds(0.5f);  // the video has loaded
        offer.press(g);
        ASSERT_EQ(platform::AdService::Current()->Showing(), platform::AdScreen::Rewarded);
        g.Seconds(4);  // played to its end; the player has not closed it yet
        ASSERT_TRUE(g.engine.FindDeep("CloseAd")->ActiveInHierarchy());
        offer.expectUnpaid(g);
        g.Tap("CloseAd");
        EXPECT_EQ(platform::AdService::Current()->Showing(), platform::AdScreen::None);
        g.Seconds(4);
        offer.expectPaid(g);
    }
}

}  // namespace
