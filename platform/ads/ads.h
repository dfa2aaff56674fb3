// The ad service: initialisation with an application key, banner, interstitial and rewarded
// video, and the events a mediation service raises. Events reach their handlers on the main
// thread, between frames (Pump).
//
// HouseAds (house_ads.h) shows the game's own full-screen ads in its window; ScriptedAds is the
// one tests drive.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class AdEvent {
    // general events
    SdkInitializationCompleted,
    RewardedVideoAdOpened,
    RewardedVideoAdClosed,
    RewardedVideoAvailabilityChanged,
    RewardedVideoAdStarted,
    RewardedVideoAdEnded,
    RewardedVideoAdRewarded,
    RewardedVideoAdShowFailed,
    RewardedVideoAdClicked,
    RewardedVideoAdOpenedDemandOnly,
    RewardedVideoAdClosedDemandOnly,
    RewardedVideoAdLoadedDemandOnly,
    RewardedVideoAdRewardedDemandOnly,
    RewardedVideoAdShowFailedDemandOnly,
    RewardedVideoAdClickedDemandOnly,
    RewardedVideoAdLoadFailedDemandOnly,
    OfferwallClosed,
    OfferwallOpened,
    OfferwallShowFailed,
    OfferwallAdCredited,
    GetOfferwallCreditsFailed,
    OfferwallAvailable,
    InterstitialAdReady,
    InterstitialAdLoadFailed,
    InterstitialAdShowSucceeded,
    InterstitialAdShowFailed,
    InterstitialAdClicked,
    InterstitialAdOpened,
    InterstitialAdClosed,
    InterstitialAdReadyDemandOnly,
    InterstitialAdLoadFailedDemandOnly,
    InterstitialAdShowFailedDemandOnly,
    InterstitialAdClickedDemandOnly,
    InterstitialAdOpenedDemandOnly,
    InterstitialAdClosedDemandOnly,
    BannerAdLoaded,
    BannerAdLoadFailed,
    BannerAdClicked,
    BannerAdScreenPresented,
    BannerAdScreenDismissed,
    BannerAdLeftApplication,
    ImpressionSuccess,
    ImpressionDataReady,
    // per-format events
    RewardedOnAdOpened,
    RewardedOnAdClosed,
    RewardedOnAdAvailable,
    RewardedOnAdUnavailable,
    RewardedOnAdShowFailed,
    RewardedOnAdRewarded,
    RewardedOnAdClicked,
    InterstitialOnAdReady,
    InterstitialOnAdLoadFailed,
    InterstitialOnAdOpened,
    InterstitialOnAdClicked,
    InterstitialOnAdShowSucceeded,
    InterstitialOnAdShowFailed,
    InterstitialOnAdClosed,
    BannerOnAdLoaded,
    BannerOnAdLoadFailed,
    BannerOnAdClicked,
    BannerOnAdScreenPresented,
    BannerOnAdScreenDismissed,
    BannerOnAdLeftApplication,
};

struct AdError {
    int code = 0;
    std::string description;
    std::string Text() const { return "code " + std::to_string(code) + ", " + description; }
};

struct AdPlacement {
    std::string rewardName;
    int rewardAmount = 0;
    std::string placementName;
    std::string Text() const {
        return "placement " + placementName + ", reward " + std::to_string(rewardAmount) + " " + rewardName;
    }
};

struct ImpressionData {
    std::string adNetwork, adUnit, instanceName, placement;
    std::optional<double> revenue;
    std::string text, raw;
};

// What comes with an event; each event fills the parts it has.
struct AdEventArgs {
    bool flag = false;
    AdError error;
    AdPlacement placement;
    std::string instanceId;
    std::string adInfo;  // the ad info record's text form
    std::map<std::string, std::optional<std::string>> dictionary;
    ImpressionData impression;
};

enum class BannerPosition { Top, Bottom };
enum class AdScreen { None, Interstitial, Rewarded };
const char* AdScreenName(AdScreen screen);  // "interstitial", "rewarded"; nullptr for None

class AdService {
  public:
    virtual ~AdService() = default;
    virtual void ValidateIntegration() = 0;
    virtual std::string EngineVersion() const = 0;
    virtual void Init(const std::string& appKey) = 0;
    virtual void OnApplicationPause(bool paused) = 0;
    virtual void LoadBanner(BannerPosition position) = 0;
    virtual void DestroyBanner() = 0;
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial() = 0;
    virtual void LoadRewardedVideo() = 0;
    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual void ShowRewardedVideo() = 0;

    // What is on screen, for scripts and dumps.
    virtual AdScreen Showing() const { return AdScreen::None; }
    virtual bool BannerShown() const { return false; }
    virtual int InterstitialsShown() const { return 0; }
    // The close control of the ad on screen, if any.
    virtual void CloseShown() {}

    using Handler = std::function<void(const AdEventArgs&)>;
    void Subscribe(AdEvent event, Handler handler) { handlers_.emplace_back(event, std::move(handler)); }
    // Queues an event; Pump hands it to its handlers.
    void Raise(AdEvent event, AdEventArgs args = {}) { queue_.emplace_back(event, std::move(args)); }
    // Delivers the queued events in order (called between frames on the main thread).
    void Pump();
    size_t Pending() const { return queue_.size(); }

    // The service in use (platform/services); nullptr when there is none.
    static AdService* Current();

  protected:
    // The events of each moment of an ad's life, in the order a mediation service raises them.
    void RaiseBannerLoaded();
    void RaiseInterstitialReady();
    void RaiseInterstitialOpened();
    void RaiseInterstitialShowFailed(const AdError& error);
    void RaiseInterstitialClosed();
    void RaiseRewardedOpened();
    void RaiseRewardedShowFailed(const AdError& error);
    void RaiseRewardGranted(const AdPlacement& placement);
    void RaiseRewardedClosed();
    void RaiseImpression(const ImpressionData& impression);

  private:
    std::vector<std::pair<AdEvent, Handler>> handlers_;
    std::vector<std::pair<AdEvent, AdEventArgs>> queue_;
};

// The service tests and scripts drive. It records what it is asked; how it answers is set per
// format, and it raises the events a mediation service raises, in their order:
//   Ready  a show opens the ad (impression included); CloseShown() ends it, a rewarded video
//          with its reward
//   Skip   (rewarded) a show opens the video; CloseShown() closes it before its reward
//   Fail   the ad is ready, but its show fails
//   None   no ad is ready
enum class ScriptedFill { Ready, None, Fail, Skip };

class ScriptedAds : public AdService {
  public:
    void ValidateIntegration() override { calls.push_back("validate"); }
    std::string EngineVersion() const override { return "scripted"; }
    void Init(const std::string& appKey) override { calls.push_back("init " + appKey); }
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    void LoadBanner(BannerPosition) override;
    void DestroyBanner() override;
    void LoadInterstitial() override { calls.push_back("load interstitial"); }
    bool IsInterstitialReady() const override {
        return interstitial != ScriptedFill::None && showing_ == AdScreen::None;
    }
    void ShowInterstitial() override;
    void LoadRewardedVideo() override { calls.push_back("load rewarded"); }
    bool IsRewardedVideoAvailable() const override {
        return rewarded != ScriptedFill::None && showing_ == AdScreen::None;
    }
    void ShowRewardedVideo() override;

    AdScreen Showing() const override { return showing_; }
    bool BannerShown() const override { return banner_; }
    int InterstitialsShown() const override { return interstitialsShown_; }
    void CloseShown() override;

    ScriptedFill interstitial = ScriptedFill::None;
    ScriptedFill rewarded = ScriptedFill::None;
    // What each impression reports.
    ImpressionData impression{
        "scripted_network", "", "scripted_instance", "DefaultPlacement", 0.0123456789, "", ""};
    std::vector<std::string> calls;

  private:
    void Impression(const std::string& unit);
    AdScreen showing_ = AdScreen::None;
    bool banner_ = false;
    int interstitialsShown_ = 0;
};

}  // namespace platform
