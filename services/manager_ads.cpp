// The ad gateway, its event handlers and the revenue reports.
#include "services/manager_ads.h"

#include "platform/analytics/analytics.h"
#include "platform/attribution/attribution.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"

using namespace platform;

// Starts the ad service, asks it for banners, interstitials and rewarded videos, and turns its
// events into log lines, reloads, callbacks and revenue reports. Start initialises the service,
// then Init subscribes one lambda per row of kHandlers, and each lambda ends in Handle, which
// finds the row again, logs the event and acts on it. A show request stores its caller's callback
// in a member, and a later reward or close event takes it out and runs it. The service pointer may
// be null, so it is fetched and tested before use.
ManagerAds* ManagerAds::ins = nullptr;

namespace {

// How a handler's log line is made from what its event carries.
enum class Line {
    Name,
    Flag,
    Error,
    Reward,
    // Prints the same rewardName field as Reward, without the amount.
    PlacementName,
    Instance,
    InstanceError,
    Info,
    // Takes the error's own Text(), where Error writes the code and the description separately.
    ErrorText,
    ErrorInfo,
    PlacementInfo,
    Credits,
    // Handle writes these itself, as two lines, and does not go through Describe.
    Impression
};

// One row ties an event to the name and the format of its log line. What the game does on the
// event is decided in Handle's switch, so a new row by itself gets the event subscribed and
// logged, nothing more.
struct HandlerEntry {
    AdEvent event;
    const char* name;
    Line line;
};

// Every handler, in the order they are subscribed.
constexpr HandlerEntry kHandlers[] = {
    {AdEvent::SdkInitializationCompleted, "SdkInitializationCompletedEvent", Line::Name},
    {AdEvent::RewardedVideoAdOpened, "RewardedVideoAdOpenedEvent", Line::Name},
    {AdEvent::RewardedVideoAdClosed, "RewardedVideoAdClosedEvent", Line::Name},
    {AdEvent::RewardedVideoAvailabilityChanged, "RewardedVideoAvailabilityChangedEvent", Line::Flag},
    {AdEvent::RewardedVideoAdStarted, "RewardedVideoAdStartedEvent", Line::Name},
    {AdEvent::RewardedVideoAdEnded, "RewardedVideoAdEndedEvent", Line::Name},
    {AdEvent::RewardedVideoAdRewarded, "RewardedVideoAdRewardedEvent", Line::Reward},
    {AdEvent::RewardedVideoAdShowFailed, "RewardedVideoAdShowFailedEvent", Line::Error},
    {AdEvent::RewardedVideoAdClicked, "RewardedVideoAdClickedEvent", Line::PlacementName},
    {AdEvent::RewardedVideoAdOpenedDemandOnly, "RewardedVideoAdOpenedDemandOnlyEvent", Line::Instance},
    {AdEvent::RewardedVideoAdClosedDemandOnly, "RewardedVideoAdClosedDemandOnlyEvent", Line::Instance},
    {AdEvent::RewardedVideoAdLoadedDemandOnly, "RewardedVideoAdLoadedDemandOnlyEvent", Line::Instance},
    {AdEvent::RewardedVideoAdRewardedDemandOnly, "RewardedVideoAdRewardedDemandOnlyEvent", Line::Instance},
    {AdEvent::RewardedVideoAdShowFailedDemandOnly, "RewardedVideoAdShowFailedDemandOnlyEvent",
     Line::InstanceError},
    {AdEvent::RewardedVideoAdClickedDemandOnly, "RewardedVideoAdClickedDemandOnlyEvent", Line::Instance},
    {AdEvent::RewardedVideoAdLoadFailedDemandOnly, "RewardedVideoAdLoadFailedDemandOnlyEvent",
     Line::InstanceError},
    {AdEvent::OfferwallClosed, "OfferwallClosedEvent", Line::Name},
    {AdEvent::OfferwallOpened, "OfferwallOpenedEvent", Line::Name},
    {AdEvent::OfferwallShowFailed, "OfferwallShowFailedEvent", Line::Error},
    {AdEvent::OfferwallAdCredited, "OfferwallAdCreditedEvent", Line::Credits},
    {AdEvent::GetOfferwallCreditsFailed, "GetOfferwallCreditsFailedEvent", Line::Error},
    {AdEvent::OfferwallAvailable, "OfferwallAvailableEvent", Line::Flag},
    {AdEvent::InterstitialAdReady, "InterstitialAdReadyEvent", Line::Name},
    {AdEvent::InterstitialAdLoadFailed, "InterstitialAdLoadFailedEvent", Line::Error},
    {AdEvent::InterstitialAdShowSucceeded, "InterstitialAdShowSucceededEvent", Line::Name},
    {AdEvent::InterstitialAdShowFailed, "InterstitialAdShowFailedEvent", Line::Error},
    {AdEvent::InterstitialAdClicked, "InterstitialAdClickedEvent", Line::Name},
    {AdEvent::InterstitialAdOpened, "InterstitialAdOpenedEvent", Line::Name},
    {AdEvent::InterstitialAdClosed, "InterstitialAdClosedEvent", Line::Name},
    {AdEvent::InterstitialAdReadyDemandOnly, "InterstitialAdReadyDemandOnlyEvent", Line::Instance},
    {AdEvent::InterstitialAdLoadFailedDemandOnly, "InterstitialAdLoadFailedDemandOnlyEvent",
     Line::InstanceError},
    {AdEvent::InterstitialAdShowFailedDemandOnly, "InterstitialAdShowFailedDemandOnlyEvent",
     Line::InstanceError},
    {AdEvent::InterstitialAdClickedDemandOnly, "InterstitialAdClickedDemandOnlyEvent", Line::Instance},
    {AdEvent::InterstitialAdOpenedDemandOnly, "InterstitialAdOpenedDemandOnlyEvent", Line::Instance},
    {AdEvent::InterstitialAdClosedDemandOnly, "InterstitialAdClosedDemandOnlyEvent", Line::Instance},
    {AdEvent::BannerAdLoaded, "BannerAdLoadedEvent", Line::Name},
    {AdEvent::BannerAdLoadFailed, "BannerAdLoadFailedEvent", Line::Error},
    {AdEvent::BannerAdClicked, "BannerAdClickedEvent", Line::Name},
    {AdEvent::BannerAdScreenPresented, "BannerAdScreenPresentedEvent", Line::Name},
    {AdEvent::BannerAdScreenDismissed, "BannerAdScreenDismissedEvent", Line::Name},
    {AdEvent::BannerAdLeftApplication, "BannerAdLeftApplicationEvent", Line::Name},
    {AdEvent::ImpressionSuccess, "ImpressionSuccessEvent", Line::Impression},
    {AdEvent::ImpressionDataReady, "ImpressionDataReadyEvent", Line::Impression},
    {AdEvent::RewardedOnAdOpened, "ReardedVideoOnAdOpenedEvent", Line::Info},
    {AdEvent::RewardedOnAdClosed, "ReardedVideoOnAdClosedEvent", Line::Info},
    {AdEvent::RewardedOnAdAvailable, "ReardedVideoOnAdAvailable", Line::Info},
    {AdEvent::RewardedOnAdUnavailable, "ReardedVideoOnAdUnavailable", Line::Name},
    {AdEvent::RewardedOnAdShowFailed, "ReardedVideoOnAdShowFailedEvent", Line::ErrorInfo},
    {AdEvent::RewardedOnAdRewarded, "ReardedVideoOnAdRewardedEvent", Line::PlacementInfo},
    {AdEvent::RewardedOnAdClicked, "ReardedVideoOnAdClickedEvent", Line::PlacementInfo},
    {AdEvent::InterstitialOnAdReady, "InterstitialOnAdReadyEvent", Line::Info},
    {AdEvent::InterstitialOnAdLoadFailed, "InterstitialOnAdLoadFailed", Line::ErrorText},
    {AdEvent::InterstitialOnAdOpened, "InterstitialOnAdOpenedEvent", Line::Info},
    {AdEvent::InterstitialOnAdClicked, "InterstitialOnAdClickedEvent", Line::Info},
    {AdEvent::InterstitialOnAdShowSucceeded, "InterstitialOnAdShowSucceededEvent", Line::Info},
    {AdEvent::InterstitialOnAdShowFailed, "InterstitialOnAdShowFailedEvent", Line::ErrorInfo},
    {AdEvent::InterstitialOnAdClosed, "InterstitialOnAdClosedEvent", Line::Info},
    {AdEvent::BannerOnAdLoaded, "BannerOnAdLoadedEvent", Line::Info},
    {AdEvent::BannerOnAdLoadFailed, "BannerOnAdLoadFailedEvent", Line::ErrorText},
    {AdEvent::BannerOnAdClicked, "BannerOnAdClickedEvent", Line::Info},
    {AdEvent::BannerOnAdScreenPresented, "BannerOnAdScreenPresentedEvent", Line::Info},
    {AdEvent::BannerOnAdScreenDismissed, "BannerOnAdScreenDismissedEvent", Line::Info},
    {AdEvent::BannerOnAdLeftApplication, "BannerOnAdLeftApplicationEvent", Line::Info},
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(std::size(kHandlers) == 63);

// Scans the table from the top and returns the row itself, which lives as long as the program. An
// event without a row gives null, and Handle then drops it without a log line.
const HandlerEntry* Entry(AdEvent e) {
    for (auto& h : kHandlers)
        if (h.event == e) return &h;
    return nullptr;
}

// Builds the text of one log line without the tag, which Handle puts in front where it is wanted.
// A Flag row with flag set gives, for example, "RewardedVideoAvailabilityChangedEvent value:
// True".
std::string Describe(const HandlerEntry& h, const AdEventArgs& a) {
    std::string n = h.name;
    // A key can be present in the dictionary and still hold no string; that prints as empty text,
    // just as a missing key does.
    auto opt = [](const std::optional<std::string>& v) { return v ? *v : std::string(); };
    switch (h.line) {
        case Line::Name:
            return n;
        case Line::Flag:
            return n + " value: " + (a.flag ? "True" : "False");
        case Line::Error:
            return n + " code: " + std::to_string(a.error.code) + ", description: " + a.error.description;
        case Line::Reward:
            return n + " amount: " + std::to_string(a.placement.rewardAmount) +
                   ", name: " + a.placement.rewardName;
        case Line::PlacementName:
            return n + " name: " + a.placement.rewardName;
        case Line::Instance:
            return n + " instance: " + a.instanceId;
        case Line::InstanceError:
            return n + " instance: " + a.instanceId + ", code: " + std::to_string(a.error.code) +
                   ", description: " + a.error.description;
        case Line::Info:
            return n + " info: " + a.adInfo;
        case Line::ErrorText:
            return n + " error: " + a.error.Text();
        case Line::ErrorInfo:
            return n + " error: " + a.error.Text() + ", info: " + a.adInfo;
        case Line::PlacementInfo:
            return n + " placement: " + a.placement.Text() + ", info: " + a.adInfo;
        case Line::Credits: {
            // This line leaves out the handler's name. With credits "10" and no totalCredits key
            // it reads "credits: 10, totalCredits: " and ends there.
            auto credits = a.dictionary.find("credits"), total = a.dictionary.find("totalCredits");
            return "credits: " + (credits == a.dictionary.end() ? std::string() : opt(credits->second)) +
                   ", totalCredits: " + (total == a.dictionary.end() ? std::string() : opt(total->second));
        }
        case Line::Impression:
            return n;
    }
    // Each enumerator returns inside the switch, so this is reached just for a value outside the
    // enum.
    return n;
}

// Names the offerwall events one by one; Handle logs these without kTag. An offerwall row added to
// the table gets the tag unless its event is added here as well.
bool Untagged(const HandlerEntry& h) {
    return h.event == AdEvent::OfferwallClosed || h.event == AdEvent::OfferwallOpened ||
           h.event == AdEvent::OfferwallShowFailed || h.event == AdEvent::OfferwallAdCredited ||
           h.event == AdEvent::GetOfferwallCreditsFailed || h.event == AdEvent::OfferwallAvailable;
}

}  // namespace

ManagerAds::ManagerAds() = default;

// Other code reaches the gateway through ins and tests it for null, so it is set here rather than
// in Start.
void ManagerAds::Awake() {
    ins = this;
}

// Clears the pointer just when it still names this object, so that destroying an older gateway
// does not cut off a newer one that has taken its place.
void ManagerAds::OnDestroy() {
    if (ins == this) ins = nullptr;
}

void ManagerAds::Start() {
    // The subscriptions and the pause listener hold a pointer to this component, so its object has
    // to outlive the scene that created it.
    engine().DontDestroyOnLoad(&gameObject());
    // The key is chosen once, before the service's Init takes it; changing enableTestMode after
    // this point has no effect on it.
    appKey = enableTestMode ? testKey : appKeyAndroid;
    AdService* service = Service();
    Log::Write(std::string(kTag) + " checking the ad integration");
    if (service) service->ValidateIntegration();
    Log::Write(std::string(kTag) +
               " ad service version: " + (service ? service->EngineVersion() : std::string("none")));
    Log::Write(std::string(kTag) + " initialising the ad service");
    if (service) service->Init(appKey);
    Init();
    ShowBanner();
    // The service is looked up again at each pause or resume, instead of keeping the pointer that
    // Start obtained.
    pauseListener_ = engine().ListenPause([this](bool paused) {
        Log::Write(std::string(kTag) + " app " + (paused ? "paused" : "resumed"));
        if (AdService* s = Service()) s->OnApplicationPause(paused);
    });
}

void ManagerAds::Update() {
    if (AdService* s = Service()) s->Pump();
}

// Handlers are subscribed before the first loads are requested, so that the outcome of those loads
// finds Handle in place. Calling this twice would subscribe each handler a second time.
void ManagerAds::Init() {
    if (AdService* service = Service())
        for (auto& h : kHandlers) {
            AdEvent event = h.event;
            // Each lambda carries its own copy of the event, which is how the single Handle knows
            // which subscription fired.
            service->Subscribe(event, [this, event](const AdEventArgs& args) { Handle(event, args); });
        }
    LoadInterstitial();
    LoadRewardedAd();
}

// Works in three steps: revenue reports, the log line, then the reaction. Events that fall to the
// switch's default end with the log line.
void ManagerAds::Handle(AdEvent event, const AdEventArgs& a) {
    const HandlerEntry* h = Entry(event);
    if (!h) return;
    // ImpressionSuccess shares the log format but is not reported; reporting both events would
    // count an impression that raises the two of them twice.
    if (event == AdEvent::ImpressionDataReady) {
        // Both report methods dereference revenue without a test of their own, so this check has
        // to come before them. The return also skips the usual log lines for the event.
        if (!a.impression.revenue) {
            Log::Error(std::string(kSpacedTag) + " ImpressionDataReadyEvent without revenue: no report");
            return;
        }
        sendRevenueToAnalytics(a.impression);
        sendRevenueToAttribution(a.impression);
    }
    if (h->line == Line::Impression) {
        Log::Write(std::string(kSpacedTag) + " " + h->name + " " + a.impression.text);
        Log::Write(std::string(kSpacedTag) + " " + h->name + " raw: " + a.impression.raw);
    } else {
        Log::Write(Untagged(*h) ? Describe(*h, a) : std::string(kTag) + " " + Describe(*h, a));
    }
    switch (event) {
        case AdEvent::RewardedVideoAdRewarded:
            // Set before the callback runs, so that the close event which follows a granted reward
            // does not report a failure.
            receivedRewardComplete = true;
            CompleteRewardedVideo(true);
            break;
        case AdEvent::RewardedVideoAdClosed:
            LoadRewardedAd();
            // A close with no reward before it means that the video granted nothing, and the
            // requester is told false.
            if (!receivedRewardComplete) CompleteRewardedVideo(false);
            break;
        case AdEvent::RewardedVideoAdShowFailed:
            LoadRewardedAd();
            break;
        case AdEvent::InterstitialAdLoadFailed:
        case AdEvent::InterstitialAdLoadFailedDemandOnly:
            LoadInterstitial();
            break;
        case AdEvent::InterstitialAdClosed:
            // The next interstitial is requested first, so its loading does not wait for whatever
            // the callback does.
            LoadInterstitial();
            CompleteInterstitial();
            break;
        case AdEvent::BannerOnAdLoadFailed:
            // The failed banner is destroyed before another is requested. The retry goes through
            // ShowBanner and so raises bannerRequests too.
            HideBanner();
            ShowBanner();
            break;
        default:
            break;
    }
}

// The request is counted before the service is looked up, so it counts even when there is no
// service.
void ManagerAds::ShowBanner() {
    ++bannerRequests;
    if (AdService* s = Service()) s->LoadBanner(bannerPosition);
}

void ManagerAds::HideBanner() {
    if (AdService* s = Service()) s->DestroyBanner();
}

void ManagerAds::LoadInterstitial() {
    if (AdService* s = Service()) s->LoadInterstitial();
}

void ManagerAds::LoadRewardedAd() {
    if (AdService* s = Service()) s->LoadRewardedVideo();
}

// The cooldown starts when an ad is shown, not when it closes. With timeShowAds at its default of
// 60, a request 30 seconds after a shown ad runs its callback at once and shows nothing.
void ManagerAds::ShowInterstitial(std::function<void()> callback) {
    ++interstitialRequests;
    if (checkShowFull) {
        if (callback) callback();
        return;
    }
    Log::Write(std::string(kTag) + " interstitial requested");
    AdService* s = Service();
    // When no ad is ready the cooldown is not started, so the next request may try again straight
    // away.
    if (!s || !s->IsInterstitialReady()) {
        if (callback) callback();
        return;
    }
    // Must be set before the routine starts: CountDownTime ends at once when it finds the flag
    // false, and then nothing would clear the flag after the wait.
    checkShowFull = true;
    StartRoutine(CountDownTime());
    // Stored before the ad is shown, so that the close event finds it.
    OnInterstitialClosed = std::move(callback);
    s->ShowInterstitial();
}

// Holds the cooldown for timeShowAds, then lets ShowInterstitial through again by clearing
// checkShowFull.
Routine ManagerAds::CountDownTime() {
    if (!checkShowFull) co_return;
    co_await WaitSeconds(timeShowAds);
    checkShowFull = false;
}

// Runs the stored callback at most once. The member is emptied before the call, so the callback
// may itself request another interstitial without its new callback being wiped afterwards.
void ManagerAds::CompleteInterstitial() {
    if (!OnInterstitialClosed) return;
    auto cb = std::move(OnInterstitialClosed);
    // A moved-from std::function is left in an unspecified state; the explicit null is what makes
    // the test at the top reliable next time.
    OnInterstitialClosed = nullptr;
    cb();
}

// One callback is held at a time, so a new request replaces the stored one. Both flags are reset
// before the video is shown, or the answer to an earlier request would be taken for this one's.
void ManagerAds::ShowRewarded(std::function<void(bool)> callback) {
    ++rewardedRequests;
    OnCompleteRewardMethod = std::move(callback);
    receivedRewardComplete = false;
    rewardedAnswered_ = false;
    AdService* s = Service();
    if (s && s->IsRewardedVideoAvailable()) {
        s->ShowRewardedVideo();
        return;
    }
    // RewardedWaiting looks at the stored callback and at this flag, so the flag is what makes it
    // return false here. It is set before the call so that the callback already sees the request
    // as answered.
    rewardedAnswered_ = true;
    if (OnCompleteRewardMethod) OnCompleteRewardMethod(false);  // it stays stored
}

// The first event to arrive takes the callback. After a reward has been answered with true, the
// close event finds the member empty and does nothing.
void ManagerAds::CompleteRewardedVideo(bool canAction) {
    if (!OnCompleteRewardMethod) return;
    auto cb = std::move(OnCompleteRewardMethod);
    OnCompleteRewardMethod = nullptr;
    cb(canAction);
}

// Needs d.revenue to hold a value; Handle checks that before calling.
void ManagerAds::sendRevenueToAnalytics(const ImpressionData& d) {
    // The trip through float rounds to single precision: a revenue of 0.1 is sent as about
    // 0.1000000015.
    double value = static_cast<double>(static_cast<float>(*d.revenue));
    Analytics::Current().LogEvent("ad_impression", {{"ad_platform", std::string("house_ads")},
                                                    {"ad_source", d.adNetwork},
                                                    {"ad_unit_name", d.adUnit},
                                                    {"ad_format", d.instanceName},
                                                    {"currency", std::string("USD")},
                                                    {"value", value}});
}

// Has the same need for a present revenue, but passes it on without the rounding through float.
// The currency is the fixed text USD; no conversion takes place.
void ManagerAds::sendRevenueToAttribution(const ImpressionData& d) {
    AdRevenue r;
    r.source = "house_ads";
    r.revenue = *d.revenue;
    r.currency = "USD";
    r.network = d.adNetwork;
    r.unit = d.adUnit;
    r.placement = d.placement;
    Attribution::Current().TrackAdRevenue(r);
}
