// The ad gateway against a scripted ad service: pacing, reward callbacks, handlers, revenue.
#include <gtest/gtest.h>

#include "platform/ads/ads.h"
#include "platform/ads/house_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/attribution/attribution.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"
#include "services/manager_ads.h"

using namespace platform;

namespace {

// Drives the ad gateway, and then the house ad service on its own, frame by frame, checking what
// they request, call back and record. The gateway tests mostly share a rig that installs recording
// doubles for ads, analytics and attribution, raises ad events by hand and steps the engine;
// results are read from the call list, the log and the recorded reports. The house ad tests
// instead run the real service with short timings and collect its events in order.
AdEventArgs WithError(int code, const std::string& description) {
    AdEventArgs a;
    a.error = {code, description};
    return a;
}
AdEventArgs WithFlag(bool flag) {
    AdEventArgs a;
    a.flag = flag;
    return a;
}
AdEventArgs WithPlacement(const std::string& reward, int amount, const std::string& placement) {
    AdEventArgs a;
    a.placement = {reward, amount, placement};
    return a;
}

struct Ads {
    Ads() {
        Log::SetEcho(false);
        ads = engine.CreateObject("ManagerAds")->AddComponent<ManagerAds>();
        // The key must be in place before the first step, since that is when the gateway starts
        // and hands it to the service.
        ads->appKeyAndroid = "0a1b2c3d";
        engine.Step(1.0f / 60);
        // Discards the start-up lines, so tests can count exactly the lines their own events
        // write.
        Log::TakeLines();
    }
    // Runs one frame after raising, so a test sees the result whether a handler acts at once or on
    // the next frame. That frame also adds a sixtieth of a second to game time.
    void Raise(AdEvent e, AdEventArgs a = {}) {
        service.Raise(e, std::move(a));
        engine.Step(1.0f / 60);
    }
    void Seconds(float s) {
        // Adding a half rounds to the nearest frame, so a product that lands just under a whole
        // number does not lose one: 59.5 seconds are 3570 frames.
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) engine.Step(1.0f / 60);
    }
    ScriptedAds service;
    RecordingAnalytics analytics;
    RecordingAttribution attribution;
    // Member order matters here. The doubles are built before the scope that installs them, and
    // the engine after it; destruction runs backwards, so the engine and its ManagerAds go while
    // the services are still installed.
    ServiceScope installed{{.analytics = &analytics, .attribution = &attribution, .ads = &service}};
    Engine engine;
    ManagerAds* ads;
};

// The list is compared whole, so a missing, extra or reordered call fails, not only a wrong key.
TEST(AdGateway, StartsTheServiceWithItsKeyAndRequestsFirstAdsAndBanner) {
    Ads a;
    EXPECT_EQ(a.service.calls, (std::vector<std::string>{"validate", "init 0a1b2c3d", "load interstitial",
                                                         "load rewarded", "banner"}));
}

// The keys are settings from the services file; in test mode the test key is used; no key ever
// reaches the log, whichever service the game runs.
TEST(AdGateway, TestModeUsesTheTestKeyAndNoKeyIsLogged) {
    Log::SetEcho(false);
    Log::TakeLines();
    Engine engine;
    SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    ScriptedAds scripted;
    HouseAds house(engine, HouseAdsSettings{});
    // The casts give both elements one type, without which the braced list could not be deduced.
    for (AdService* service : {static_cast<AdService*>(&scripted), static_cast<AdService*>(&house)}) {
        ServiceScope installed({.ads = service});
        GameObject* holder = engine.CreateObject("ManagerAds");
        auto* ads = holder->AddComponent<ManagerAds>();
        ads->appKeyAndroid = "0a1b2c3d";
        ads->testKey = "feedbeef";
        ads->enableTestMode = true;
        // A second and a half of frames takes in the start and what follows it, so lines written
        // later than the first frame are searched too.
        for (int i = 0; i < 90; ++i) engine.Step(1.0f / 60);
        EXPECT_EQ(ads->appKey, "feedbeef");
        for (auto& line : Log::TakeLines()) {
            EXPECT_EQ(line.find("feedbeef"), std::string::npos) << line;
            EXPECT_EQ(line.find("0a1b2c3d"), std::string::npos) << line;
        }
        // The holder is destroyed and a frame run while this round's service is still installed,
        // so the next round does not begin with two gateways.
        engine.Destroy(holder);
        engine.Step(1.0f / 60);
    }
    // The first recorded call is "validate", so the init call is at index 1.
    EXPECT_EQ(scripted.calls[1], "init feedbeef");
}

// No frame is stepped between the request and the check, so the answer must come from inside
// ShowRewarded itself.
TEST(AdGateway, NoVideoAnswersFalseBeforeReturning) {
    Ads a;
    std::vector<bool> got;
    a.ads->ShowRewarded([&](bool v) { got.push_back(v); });
    EXPECT_EQ(got, (std::vector<bool>{false}));
}

// The reward and the close both reach the gateway, but the callback may run only once. The close
// also asks for the next video, hence the last call.
TEST(AdGateway, RewardThenCloseCompletesOnceWithTrue) {
    Ads a;
    a.service.rewarded = ScriptedFill::Ready;
    std::vector<bool> got;
    a.ads->ShowRewarded([&](bool v) { got.push_back(v); });
    a.Raise(AdEvent::RewardedVideoAdRewarded);
    a.Raise(AdEvent::RewardedVideoAdClosed);
    EXPECT_EQ(got, (std::vector<bool>{true}));
    EXPECT_EQ(a.service.calls.back(), "load rewarded");
}

// The close answers false and lets the callback go, so a reward arriving afterwards has nobody to
// tell; it still sets receivedRewardComplete.
TEST(AdGateway, CloseBeforeRewardCompletesWithFalseAndLateRewardFindsNothing) {
    Ads a;
    a.service.rewarded = ScriptedFill::Ready;
    std::vector<bool> got;
    a.ads->ShowRewarded([&](bool v) { got.push_back(v); });
    a.Raise(AdEvent::RewardedVideoAdClosed);
    a.Raise(AdEvent::RewardedVideoAdRewarded);
    EXPECT_EQ(got, (std::vector<bool>{false}));
    EXPECT_TRUE(a.ads->receivedRewardComplete);
}

// The gateway holds one reward callback at a time. The first is dropped without an answer, not
// even false, and the second counts only if it is given true.
TEST(AdGateway, SecondRequestReplacesTheFirstCallback) {
    Ads a;
    a.service.rewarded = ScriptedFill::Ready;
    int first = 0, second = 0;
    a.ads->ShowRewarded([&](bool) { ++first; });
    a.ads->ShowRewarded([&](bool v) { second += v ? 1 : 0; });
    a.Raise(AdEvent::RewardedVideoAdRewarded);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(AdGateway, InterstitialCooldownOfSixtySecondsOfGameTime) {
    Ads a;
    a.service.interstitial = ScriptedFill::Ready;
    int closed = 0;
    a.ads->ShowInterstitial([&] { ++closed; });
    // A shown ad answers when it closes, not when it opens.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(a.service.calls.back(), "show interstitial");
    int during = 0;
    a.ads->ShowInterstitial([&] { ++during; });  // cooldown: at once, no ad
    EXPECT_EQ(during, 1);
    a.Raise(AdEvent::InterstitialAdClosed);
    // The request made during the cooldown was answered separately and did not displace the
    // callback waiting for this close.
    EXPECT_EQ(closed, 1);
    a.engine.clock.timeScale = 0;
    a.Seconds(90);  // frozen game time does not count
    EXPECT_TRUE(a.ads->checkShowFull);
    a.engine.clock.timeScale = 1;
    // The cooldown has run since the show: the one frame stepped by Raise and these 59.5 seconds
    // come to about 59.52, still short of 60. The next second takes it past.
    a.Seconds(59.5f);
    EXPECT_TRUE(a.ads->checkShowFull);
    a.Seconds(1);
    EXPECT_FALSE(a.ads->checkShowFull);
}

TEST(AdGateway, FailedInterstitialShowKeepsItsCallbackUntilAClose) {
    Ads a;
    a.service.interstitial = ScriptedFill::Ready;
    int closed = 0;
    a.ads->ShowInterstitial([&] { ++closed; });
    a.Raise(AdEvent::InterstitialAdShowFailed, WithError(520, "no fill"));
    EXPECT_EQ(closed, 0);
    a.Raise(AdEvent::InterstitialAdClosed);
    EXPECT_EQ(closed, 1);
}

// Only an ad that was really shown starts the cooldown, so a caller turned away for want of one
// can ask again at once.
TEST(AdGateway, NoInterstitialReadyAnswersAtOnceWithoutCooldown) {
    Ads a;
    int closed = 0;
    a.ads->ShowInterstitial([&] { ++closed; });
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(a.ads->checkShowFull);
}

TEST(AdReports, ImpressionRevenueGoesToAnalyticsAsAFloatAndToAttributionInFull) {
    Ads a;
    AdEventArgs args;
    args.impression = {"net", "rewarded_video", "instance-7", "Home", 0.0123456789, "text form", "raw form"};
    a.Raise(AdEvent::ImpressionSuccess, args);
    // The same impression arrives as two events; only ImpressionDataReady is reported, otherwise
    // the revenue would be counted twice.
    EXPECT_TRUE(a.analytics.events.empty());
    a.Raise(AdEvent::ImpressionDataReady, args);
    ASSERT_EQ(a.analytics.events.size(), 1u);
    const auto& e = a.analytics.events[0];
    EXPECT_EQ(e.name, "ad_impression");
    ASSERT_EQ(e.params.size(), 6u);
    EXPECT_EQ(e.params[2].first, "ad_unit_name");
    EXPECT_EQ(std::get<std::string>(e.params[2].second), "rewarded_video");
    EXPECT_EQ(std::get<std::string>(e.params[3].second), "instance-7");  // ad_format carries the instance
    // Analytics gets the revenue narrowed to a float and widened again, so 0.0123456789 comes back
    // as 0.012345679104328156. Attribution, checked below, keeps the double unchanged.
    EXPECT_EQ(std::get<double>(e.params[5].second), 0.012345679104328156);
    ASSERT_EQ(a.attribution.records.size(), 1u);
    EXPECT_EQ(a.attribution.records[0].revenue, 0.0123456789);
    EXPECT_EQ(a.attribution.records[0].placement, "Home");
    auto lines = Log::TakeLines();
    EXPECT_EQ(lines.size(), 4u);  // two for each impression event
}

TEST(AdReports, ImpressionWithoutRevenueSendsNothingAndLogsAnError) {
    Ads a;
    AdEventArgs args;
    // Only the network is filled in; the revenue is left unset, which must stop both reports and
    // not send a zero.
    args.impression.adNetwork = "net";
    a.Raise(AdEvent::ImpressionDataReady, args);
    EXPECT_TRUE(a.analytics.events.empty());
    EXPECT_TRUE(a.attribution.records.empty());
    auto lines = Log::TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    // Finding the text at position 0 makes this a test of how the line begins.
    EXPECT_EQ(lines[0].rfind("error:", 0), 0u);
}

TEST(AdHandlers, EveryEventWritesOneLineWithItsValues) {
    Ads a;
    AdEventArgs credits;
    // An entry without a value must still be written, as its name followed by nothing.
    credits.dictionary = {{"credits", "5"}, {"totalCredits", std::nullopt}};
    a.Raise(AdEvent::OfferwallAdCredited, credits);
    a.Raise(AdEvent::RewardedVideoAvailabilityChanged, WithFlag(true));
    a.Raise(AdEvent::RewardedVideoAdRewarded, WithPlacement("gems", 30, "Shop"));
    auto lines = Log::TakeLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "credits: 5, totalCredits: ");  // the offer wall's lines carry no tag
    EXPECT_NE(lines[1].find("RewardedVideoAvailabilityChangedEvent value: True"), std::string::npos);
    EXPECT_NE(lines[2].find("amount: 30, name: gems"), std::string::npos);
    EXPECT_EQ(lines[2].rfind(ManagerAds::kTag, 0), 0u);
}

TEST(AdHandlers, PerFormatBannerFailureReloadsTheBanner) {
    Ads a;
    // Start-up has already asked for a banner, so the list is emptied to leave only the calls this
    // failure causes.
    a.service.calls.clear();
    a.Raise(AdEvent::BannerOnAdLoadFailed, WithError(606, "no fill"));
    EXPECT_EQ(a.service.calls, (std::vector<std::string>{"destroy banner", "banner"}));
    a.service.calls.clear();
    a.Raise(AdEvent::BannerAdLoadFailed, WithError(606, "no fill"));
    EXPECT_TRUE(a.service.calls.empty());  // the general family only logs
}

}  // namespace

#include "platform/ads/house_ads.h"
#include "platform/ui/ui.h"

namespace {

// Runs HouseAds without the gateway and writes each subscribed event as a word, so a test can
// compare a whole sequence. The engine is declared before the service that is built on it.
struct House {
    House() : ads(engine, Settings(), 1) {
        SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
        ads.Subscribe(AdEvent::SdkInitializationCompleted,
                      [this](const AdEventArgs&) { events.push_back("init"); });
        for (auto [e, name] : std::initializer_list<std::pair<AdEvent, const char*>>{
                 {AdEvent::RewardedVideoAvailabilityChanged, "availability"},
                 {AdEvent::RewardedVideoAdOpened, "opened"},
                 {AdEvent::RewardedVideoAdStarted, "started"},
                 {AdEvent::RewardedVideoAdEnded, "ended"},
                 {AdEvent::RewardedVideoAdRewarded, "rewarded"},
                 {AdEvent::RewardedVideoAdClosed, "closed"},
                 {AdEvent::InterstitialAdReady, "interstitial ready"},
                 {AdEvent::InterstitialAdClosed, "interstitial closed"},
                 {AdEvent::ImpressionDataReady, "impression"}})
            ads.Subscribe(e, [this, n = name](const AdEventArgs&) { events.push_back(n); });
        // Init comes after the subscriptions, so the initialization event is caught as well.
        ads.Init("key");
    }
    // Short timings keep the tests quick: a load takes half a second and a rewarded video two.
    static HouseAdsSettings Settings() {
        HouseAdsSettings s;
        s.loadSeconds = 0.5f;
        s.rewardedSeconds = 2;
        return s;
    }
    // No gateway is present to pump the service, so each frame is followed by a Pump here.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) {
            engine.Step(1.0f / 60);
            ads.Pump();
        }
    }
    Engine engine;
    HouseAds ads;
    std::vector<std::string> events;
};

TEST(HouseAds, RewardedVideoLoadsCountsDownAndPaysAsThePlayerClosesIt) {
    House h;
    h.ads.LoadRewardedVideo();
    EXPECT_FALSE(h.ads.IsRewardedVideoAvailable());
    // Just past the half-second load, so the video has become available.
    h.Seconds(0.6f);
    EXPECT_TRUE(h.ads.IsRewardedVideoAvailable());
    h.ads.ShowRewardedVideo();
    h.Seconds(1);
    EXPECT_TRUE(h.ads.IsShowing());
    EXPECT_EQ(h.engine.FindDeep("CloseAd")->ActiveSelf(), false);  // no way out before the reward
    // With the second already played this makes 2.1, just past the two-second video, so the close
    // button appears.
    h.Seconds(1.1f);
    EXPECT_TRUE(h.engine.FindDeep("CloseAd")->ActiveSelf());
    EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "rewarded"), 0)
        << "paid only when the player closes it";
    h.ads.Close();
    h.Seconds(0.1f);
    // The reward must come before the close: the gateway answers false to a close that arrives
    // first.
    EXPECT_EQ(h.events, (std::vector<std::string>{"init", "availability", "availability", "opened", "started",
                                                  "impression", "ended", "rewarded", "closed"}));
}

TEST(HouseAds, InterstitialIsReadyAfterItsLoadAndClosesOnce) {
    House h;
    h.ads.LoadInterstitial();
    h.Seconds(0.6f);
    ASSERT_TRUE(h.ads.IsInterstitialReady());
    h.ads.ShowInterstitial();
    // Showing uses up the loaded ad; it is no longer ready even while it is on screen.
    EXPECT_FALSE(h.ads.IsInterstitialReady());
    h.Seconds(1.1f);
    h.ads.Close();
    h.Seconds(0.1f);
    EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "interstitial closed"), 1);
    EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "impression"), 1);
}

}  // namespace
