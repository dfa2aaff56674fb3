// The game's only gateway to the ad service. This is the part the board needs: the banner,
// paced interstitials and rewarded videos as their callers rely on them.
#pragma once

#include <functional>

#include "platform/core/object.h"

class ManagerAds : public platform::Component {
public:
    static ManagerAds* ins;

    float timeShowAds = 60;  // interstitial cooldown, seconds of game time
    bool checkShowFull = false;

    void Awake() override;
    void OnDestroy() override;
    void Start() override;

    void ShowBanner();
    void HideBanner();
    // The callback runs at once when no interstitial is shown, else when it closes.
    void ShowInterstitial(std::function<void()> callback);
    // The callback gets true when a video granted its reward, false otherwise (at once when none
    // is available).
    void ShowRewarded(std::function<void(bool)> callback);

    // For tests and the dumps: what was asked of the service.
    int bannerRequests = 0;
    int interstitialRequests = 0;
    int rewardedRequests = 0;
};
