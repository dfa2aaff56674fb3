// Event delivery of the ad service.
#include "platform/ads/ads.h"

#include <utility>

namespace platform {

void AdService::Pump() {
    // Handlers may raise further events (a reload); those wait for the next pump.
    auto events = std::move(queue_);
    queue_.clear();
    for (auto& [event, args] : events) {
        auto handlers = handlers_;
        for (auto& [e, h] : handlers)
            if (e == event) h(args);
    }
}

const char* AdScreenName(AdScreen screen) {
    switch (screen) {
        case AdScreen::Interstitial: return "interstitial";
        case AdScreen::Rewarded: return "rewarded";
        case AdScreen::None: break;
    }
    return nullptr;
}

// ---------------------------------------------------------------- the scripted service

void ScriptedAds::LoadBanner(BannerPosition) {
    calls.push_back("banner");
    banner_ = true;
    Raise(AdEvent::BannerAdLoaded);
    Raise(AdEvent::BannerOnAdLoaded);
}

void ScriptedAds::DestroyBanner() {
    calls.push_back("destroy banner");
    banner_ = false;
}

void ScriptedAds::Impression(const std::string& unit) {
    AdEventArgs a;
    a.impression = impression;
    a.impression.adUnit = unit;
    a.impression.text = "scripted impression of " + unit;
    a.impression.raw = "{\"unit\":\"" + unit + "\"}";
    Raise(AdEvent::ImpressionSuccess, a);
    Raise(AdEvent::ImpressionDataReady, a);
}

void ScriptedAds::ShowInterstitial() {
    calls.push_back("show interstitial");
    if (!IsInterstitialReady()) return;
    if (interstitial == ScriptedFill::Fail) {
        AdEventArgs a;
        a.error = {509, "scripted show failure"};
        Raise(AdEvent::InterstitialAdShowFailed, a);
        Raise(AdEvent::InterstitialOnAdShowFailed, a);
        return;
    }
    showing_ = AdScreen::Interstitial;
    ++interstitialsShown_;
    Raise(AdEvent::InterstitialAdOpened);
    Raise(AdEvent::InterstitialOnAdOpened);
    Raise(AdEvent::InterstitialAdShowSucceeded);
    Raise(AdEvent::InterstitialOnAdShowSucceeded);
    Impression("interstitial");
}

void ScriptedAds::ShowRewardedVideo() {
    calls.push_back("show rewarded");
    if (!IsRewardedVideoAvailable()) return;
    if (rewarded == ScriptedFill::Fail) {
        AdEventArgs a;
        a.error = {520, "scripted show failure"};
        Raise(AdEvent::RewardedVideoAdShowFailed, a);
        Raise(AdEvent::RewardedOnAdShowFailed, a);
        return;
    }
    showing_ = AdScreen::Rewarded;
    Raise(AdEvent::RewardedVideoAdOpened);
    Raise(AdEvent::RewardedOnAdOpened);
    Raise(AdEvent::RewardedVideoAdStarted);
    Impression("rewarded_video");
}

void ScriptedAds::CloseShown() {
    AdScreen was = std::exchange(showing_, AdScreen::None);
    if (was == AdScreen::Interstitial) {
        Raise(AdEvent::InterstitialAdClosed);
        Raise(AdEvent::InterstitialOnAdClosed);
    } else if (was == AdScreen::Rewarded) {
        if (rewarded == ScriptedFill::Ready) {
            AdEventArgs a;
            a.placement = {"reward", 1, "DefaultPlacement"};
            Raise(AdEvent::RewardedVideoAdEnded);
            Raise(AdEvent::RewardedVideoAdRewarded, a);
            Raise(AdEvent::RewardedOnAdRewarded, a);
        }
        Raise(AdEvent::RewardedVideoAdClosed);
        Raise(AdEvent::RewardedOnAdClosed);
    }
}

}  // namespace platform
