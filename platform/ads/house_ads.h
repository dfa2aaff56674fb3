// The desktop's ad service: the game's own house ads, shown inside its window. A banner strip at
// the bottom, an interstitial with a close control, a rewarded video with a countdown. It raises
// the events a mediation service raises, in their order, after a load latency; fill, failures and
// revenue per impression are settings.
#pragma once

#include <random>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"

namespace platform {

struct HouseAdsSettings {
    float fill = 1;               // chance that a load finds an ad
    float loadSeconds = 1;        // load latency
    float showFailure = 0;        // chance that a show fails
    double revenue = 0.002;       // per impression, US dollars
    float rewardedSeconds = 5;    // the video's countdown
    float closeAfterSeconds = 1;  // the interstitial's close control appears after this
    // Pictures of the ad screens (paths under the assets folder); empty: flat colours.
    std::string cardPicture, buttonPicture;
};

class HouseAds : public AdService {
  public:
    HouseAds(Engine& engine, HouseAdsSettings settings, uint32_t seed = 1);

    void ValidateIntegration() override;
    std::string EngineVersion() const override { return "house ads 1.0"; }
    void Init(const std::string& appKey) override;
    void OnApplicationPause(bool) override {}
    void LoadBanner(BannerPosition position) override;
    void DestroyBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() const override { return interstitialReady_; }
    void ShowInterstitial() override;
    void LoadRewardedVideo() override;
    bool IsRewardedVideoAvailable() const override { return rewardedReady_; }
    void ShowRewardedVideo() override;

    // Advances loads and the ad on screen; run once per frame by the service's own object.
    void Tick(float dt);
    // The close control of the ad on screen (what a press of it does).
    void Close();
    bool IsShowing() const { return showing_ != Screen::None; }

    AdScreen Showing() const override { return showing_; }
    bool BannerShown() const override;
    int InterstitialsShown() const override { return interstitialsShown_; }
    void CloseShown() override { Close(); }

  private:
    using Screen = AdScreen;
    int interstitialsShown_ = 0;
    void BuildOverlay();
    void Impression(const std::string& unit);
    bool Chance(float p) { return std::uniform_real_distribution<float>(0, 1)(random_) < p; }

    Engine& engine_;
    HouseAdsSettings settings_;
    std::mt19937 random_;
    bool initialized_ = false;
    float interstitialLoad_ = -1, rewardedLoad_ = -1, bannerLoad_ = -1;  // seconds left; -1: none
    bool interstitialReady_ = false, rewardedReady_ = false;
    Screen showing_ = Screen::None;
    float showTime_ = 0;
    bool finished_ = false;  // the rewarded video played to its end: closing it grants the reward
    Ref<GameObject> overlay_, banner_, panel_, closeButton_;
    Ref<Component> countdown_, title_;
};

}  // namespace platform
