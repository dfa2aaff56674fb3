// Event delivery of the ad service.
#include "platform/ads/ads.h"

#include <utility>

namespace platform {

// Events take two steps: Raise only appends to queue_, and Pump later hands each event to its
// handlers in the order raised. The whole queue is taken out first, so the loop never walks a
// vector that a handler's Raise is growing. Handlers of one event run in the order they
// subscribed.
void AdService::Pump() {
    // Handlers may raise further events (a reload); those wait for the next pump.
    auto events = std::move(queue_);
    // Must come before the first handler runs: clearing after the loop would throw away the events
    // raised by handlers.
    queue_.clear();
    for (auto& [event, args] : events) {
        // A copy, because a handler may call Subscribe and make handlers_ reallocate during the
        // loop. A handler added this way misses the current event but gets the later ones of the
        // same pump.
        auto handlers = handlers_;
        for (auto& [e, h] : handlers)
            if (e == event) h(args);
    }
}

// None, or a value outside the enum, falls through to nullptr, so check the result before making a
// std::string of it.
const char* AdScreenName(AdScreen screen) {
    switch (screen) {
        case AdScreen::Interstitial:
            return "interstitial";
        case AdScreen::Rewarded:
            return "rewarded";
        case AdScreen::None:
            break;
    }
    return nullptr;
}

// ---------------------------------------------------------------- events of an ad's life

namespace {
AdEventArgs WithError(const AdError& e) {
    AdEventArgs a;
    a.error = e;
    return a;
}
}  // namespace

// Each moment is raised under its general name and its per-format name, with the general one
// first. A listener needs only one of the two; subscribing to both runs it twice.
void AdService::RaiseBannerLoaded() {
    Raise(AdEvent::BannerAdLoaded);
    Raise(AdEvent::BannerOnAdLoaded);
}

void AdService::RaiseInterstitialReady() {
    Raise(AdEvent::InterstitialAdReady);
    Raise(AdEvent::InterstitialOnAdReady);
}

// Both opened events go out before both show-succeeded events, so handlers can rely on that order.
void AdService::RaiseInterstitialOpened() {
    Raise(AdEvent::InterstitialAdOpened);
    Raise(AdEvent::InterstitialOnAdOpened);
    Raise(AdEvent::InterstitialAdShowSucceeded);
    Raise(AdEvent::InterstitialOnAdShowSucceeded);
}

void AdService::RaiseInterstitialShowFailed(const AdError& error) {
    Raise(AdEvent::InterstitialAdShowFailed, WithError(error));
    Raise(AdEvent::InterstitialOnAdShowFailed, WithError(error));
}

void AdService::RaiseInterstitialClosed() {
    Raise(AdEvent::InterstitialAdClosed);
    Raise(AdEvent::InterstitialOnAdClosed);
}

void AdService::RaiseRewardedOpened() {
    Raise(AdEvent::RewardedVideoAdOpened);
    Raise(AdEvent::RewardedOnAdOpened);
    Raise(AdEvent::RewardedVideoAdStarted);
}

void AdService::RaiseRewardedShowFailed(const AdError& error) {
    Raise(AdEvent::RewardedVideoAdShowFailed, WithError(error));
    Raise(AdEvent::RewardedOnAdShowFailed, WithError(error));
}

// The ended event carries no placement; the two rewarded events carry the same one. Call this
// before RaiseRewardedClosed, so that handlers learn of the reward before the close.
void AdService::RaiseRewardGranted(const AdPlacement& placement) {
    AdEventArgs a;
    a.placement = placement;
    Raise(AdEvent::RewardedVideoAdEnded);
    Raise(AdEvent::RewardedVideoAdRewarded, a);
    Raise(AdEvent::RewardedOnAdRewarded, a);
}

void AdService::RaiseRewardedClosed() {
    Raise(AdEvent::RewardedVideoAdClosed);
    Raise(AdEvent::RewardedOnAdClosed);
}

void AdService::RaiseImpression(const ImpressionData& impression) {
    AdEventArgs a;
    a.impression = impression;
    Raise(AdEvent::ImpressionSuccess, a);
    Raise(AdEvent::ImpressionDataReady, a);
}

// ---------------------------------------------------------------- the scripted service

void ScriptedAds::LoadBanner(BannerPosition) {
    // There is no latency here: BannerShown() is true on return, while the loaded events still
    // wait for Pump.
    calls.push_back("banner");
    banner_ = true;
    RaiseBannerLoaded();
}

void ScriptedAds::DestroyBanner() {
    calls.push_back("destroy banner");
    banner_ = false;
}

void ScriptedAds::Impression(const std::string& unit) {
    // Starts from the public template, so revenue and network set by a test are kept; only the
    // unit and the two texts are replaced.
    ImpressionData i = impression;
    i.adUnit = unit;
    i.text = "scripted impression of " + unit;
    i.raw = "{\"unit\":\"" + unit + "\"}";
    RaiseImpression(i);
}

void ScriptedAds::ShowInterstitial() {
    // Recorded before the readiness check, so calls also lists shows that were refused without any
    // event.
    calls.push_back("show interstitial");
    if (!IsInterstitialReady()) return;
    // Fail counts as ready, so it gets this far; showing_ and the shown count stay untouched.
    if (interstitial == ScriptedFill::Fail)
        return RaiseInterstitialShowFailed({509, "scripted show failure"});
    showing_ = AdScreen::Interstitial;
    ++interstitialsShown_;
    RaiseInterstitialOpened();
    Impression("interstitial");
}

void ScriptedAds::ShowRewardedVideo() {
    calls.push_back("show rewarded");
    if (!IsRewardedVideoAvailable()) return;
    if (rewarded == ScriptedFill::Fail) return RaiseRewardedShowFailed({520, "scripted show failure"});
    showing_ = AdScreen::Rewarded;
    RaiseRewardedOpened();
    Impression("rewarded_video");
}

void ScriptedAds::CloseShown() {
    // Clearing showing_ first makes a second call find None and raise nothing.
    AdScreen was = std::exchange(showing_, AdScreen::None);
    if (was == AdScreen::Interstitial) RaiseInterstitialClosed();
    if (was != AdScreen::Rewarded) return;
    // The fill is read at the close, not at the show: with Skip only the closed events follow.
    if (rewarded == ScriptedFill::Ready) RaiseRewardGranted({"reward", 1, "DefaultPlacement"});
    RaiseRewardedClosed();
}

}  // namespace platform
