// The game's only gateway to the ad service: the banner, interstitials paced by a cooldown, and
// rewarded videos reported to their requester; every event of the service is logged, and each
// impression's revenue is reported to analytics and attribution.
#pragma once

#include <functional>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/time/routine.h"

class ManagerAds : public platform::Component {
  public:
    ManagerAds();
    static ManagerAds* ins;

    // ---- settings (the keys come from the services file, not the code)
    std::string appKeyAndroid, appKeyIOS, appKeyUnexpected = "unexpected_platform";
    std::string testKey;  // used instead of appKeyAndroid in test mode
    bool enableTestMode = false;
    platform::BannerPosition bannerPosition = platform::BannerPosition::Bottom;
    float timeShowAds = 60;

    // ---- state
    std::string appKey;
    bool receivedRewardComplete = false;
    std::function<void()> OnInterstitialClosed;
    std::function<void(bool)> OnCompleteRewardMethod;
    bool checkShowFull = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void ShowBanner();
    void HideBanner();
    // The callback runs at once when no interstitial is shown, else when it closes.
    void ShowInterstitial(std::function<void()> callback);
    // The callback gets true when a video granted its reward, false otherwise (at once when none
    // is available).
    void ShowRewarded(std::function<void(bool)> callback);

    // A rewarded request whose video is on its way: shown, not yet completed.
    bool RewardedWaiting() const { return OnCompleteRewardMethod && !rewardedAnswered_; }

    // For tests and dumps: what was asked of the gateway.
    int bannerRequests = 0;
    int interstitialRequests = 0;
    int rewardedRequests = 0;

    static constexpr const char* kTag = "[ManagerAds]";
    static constexpr const char* kSpacedTag = "[ ManagerAds ]";

  private:
    void Init();
    void LoadInterstitial();
    void LoadRewardedAd();
    platform::Routine CountDownTime();
    void CompleteInterstitial();
    void CompleteRewardedVideo(bool canAction);
    void Handle(platform::AdEvent event, const platform::AdEventArgs& args);
    void sendRevenueToAnalytics(const platform::ImpressionData& data);
    void sendRevenueToAttribution(const platform::ImpressionData& data);
    platform::AdService* Service() const { return platform::AdService::Current(); }

    platform::PauseListener pauseListener_;  // the app's pause and resume, told to the ad service
    bool rewardedAnswered_ = false;          // the stored callback already had its answer (no video)
};
