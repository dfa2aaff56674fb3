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
    RewardedVideoAdOpened, RewardedVideoAdClosed, RewardedVideoAvailabilityChanged, RewardedVideoAdStarted,
    RewardedVideoAdEnded, RewardedVideoAdRewarded, RewardedVideoAdShowFailed, RewardedVideoAdClicked,
    RewardedVideoAdOpenedDemandOnly, RewardedVideoAdClosedDemandOnly, RewardedVideoAdLoadedDemandOnly,
    RewardedVideoAdRewardedDemandOnly, RewardedVideoAdShowFailedDemandOnly, RewardedVideoAdClickedDemandOnly,
    RewardedVideoAdLoadFailedDemandOnly,
    OfferwallClosed, OfferwallOpened, OfferwallShowFailed, OfferwallAdCredited, GetOfferwallCreditsFailed, OfferwallAvailable,
    InterstitialAdReady, InterstitialAdLoadFailed, InterstitialAdShowSucceeded, InterstitialAdShowFailed,
    InterstitialAdClicked, InterstitialAdOpened, InterstitialAdClosed,
    InterstitialAdReadyDemandOnly, InterstitialAdLoadFailedDemandOnly, InterstitialAdShowFailedDemandOnly,
    InterstitialAdClickedDemandOnly, InterstitialAdOpenedDemandOnly, InterstitialAdClosedDemandOnly,
    BannerAdLoaded, BannerAdLoadFailed, BannerAdClicked, BannerAdScreenPresented, BannerAdScreenDismissed,
    BannerAdLeftApplication,
    ImpressionSuccess, ImpressionDataReady,
    // per-format events
    RewardedOnAdOpened, RewardedOnAdClosed, RewardedOnAdAvailable, RewardedOnAdUnavailable, RewardedOnAdShowFailed,
    RewardedOnAdRewarded, RewardedOnAdClicked,
    InterstitialOnAdReady, InterstitialOnAdLoadFailed, InterstitialOnAdOpened, InterstitialOnAdClicked,
    InterstitialOnAdShowSucceeded, InterstitialOnAdShowFailed, InterstitialOnAdClosed,
    BannerOnAdLoaded, BannerOnAdLoadFailed, BannerOnAdClicked, BannerOnAdScreenPresented, BannerOnAdScreenDismissed,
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

    using Handler = std::function<void(const AdEventArgs&)>;
    void Subscribe(AdEvent event, Handler handler) { handlers_.emplace_back(event, std::move(handler)); }
    // Queues an event; Pump hands it to its handlers.
    void Raise(AdEvent event, AdEventArgs args = {}) { queue_.emplace_back(event, std::move(args)); }
    // Delivers the queued events in order (called between frames on the main thread).
    void Pump();
    size_t Pending() const { return queue_.size(); }

    // The service in use (platform/services); nullptr when there is none.
    static AdService* Current();

private:
    std::vector<std::pair<AdEvent, Handler>> handlers_;
    std::vector<std::pair<AdEvent, AdEventArgs>> queue_;
};

// The service tests drive: it records what it is asked and raises nothing by itself.
class ScriptedAds : public AdService {
public:
    void ValidateIntegration() override { calls.push_back("validate"); }
    std::string EngineVersion() const override { return "scripted"; }
    void Init(const std::string& appKey) override { calls.push_back("init " + appKey); }
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    void LoadBanner(BannerPosition) override { calls.push_back("banner"); }
    void DestroyBanner() override { calls.push_back("destroy banner"); }
    void LoadInterstitial() override { calls.push_back("load interstitial"); }
    bool IsInterstitialReady() const override { return interstitialReady; }
    void ShowInterstitial() override { calls.push_back("show interstitial"); }
    void LoadRewardedVideo() override { calls.push_back("load rewarded"); }
    bool IsRewardedVideoAvailable() const override { return rewardedAvailable; }
    void ShowRewardedVideo() override { calls.push_back("show rewarded"); }
    bool interstitialReady = false;
    bool rewardedAvailable = false;
    std::vector<std::string> calls;
};

}  // namespace platform
