// The ad gateway: no ad service is attached yet, so no ad is ever ready.
#include "services/manager_ads.h"

#include "platform/core/engine.h"

ManagerAds* ManagerAds::ins = nullptr;

void ManagerAds::Awake() { ins = this; }

void ManagerAds::OnDestroy() {
    if (ins == this) ins = nullptr;
}

void ManagerAds::Start() { engine().DontDestroyOnLoad(&gameObject()); }

void ManagerAds::ShowBanner() { ++bannerRequests; }
void ManagerAds::HideBanner() {}

void ManagerAds::ShowInterstitial(std::function<void()> callback) {
    ++interstitialRequests;
    if (callback) callback();
}

void ManagerAds::ShowRewarded(std::function<void(bool)> callback) {
    ++rewardedRequests;
    if (callback) callback(false);
}
