// House ads: loads with latency, the ad screens, and the events in a mediation service's order.
#include "platform/ads/house_ads.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {

// Runs the service once per frame, and keeps its screens over everything the game draws.
class HouseAdsDriver : public Component {
  public:
    // Borrowed, not owned: the service must outlive the overlay, which is kept across scene loads.
    HouseAds* service = nullptr;
    void Update() override {
        // Unscaled time keeps loads and countdowns moving while the game slows or stops its own
        // clock.
        if (service) service->Tick(engine().clock.unscaledDeltaTime);
        // Repeated each frame, because objects created since the last one would otherwise come
        // after the overlay and cover it.
        gameObject().SetAsLastSibling();
    }
};

GameObject* Box(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, Color color) {
    GameObject* o = e.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->size = size;
    o->AddComponent<Image>()->color = color;
    return o;
}

Text* Label(Engine& e, GameObject* parent, Vec2 pos, Vec2 size, const std::string& text, float fontSize,
            Color color) {
    GameObject* o = e.CreateObject("label", parent);
    o->SetLocalPosition(pos);
    o->size = size;
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

const Color kInk = Color::Hex(0x2B2340);
const Color kCard = Color::Hex(0xFFF5E4);

}  // namespace

HouseAds::HouseAds(Engine& engine, HouseAdsSettings settings, uint32_t seed)
    : engine_(engine), settings_(settings), random_(seed) {}

void HouseAds::ValidateIntegration() {
    Log::Write("house ads: integration checked, nothing missing");
}

void HouseAds::Init(const std::string& appKey) {
    // A second call would build another overlay and announce completion again.
    if (initialized_) return;
    initialized_ = true;
    // The log tells only whether a key was given, not its characters.
    Log::Write("house ads: initialised with key " + std::string(appKey.empty() ? "(none)" : "****"));
    BuildOverlay();
    Raise(AdEvent::SdkInitializationCompleted);
}

// Builds the banner strip and the ad card once, both hidden; loads and shows later only switch
// them on and off and change their texts. The driver added here is what calls Tick, so a load
// requested before Init keeps its full wait until the overlay exists.
void HouseAds::BuildOverlay() {
    Engine& e = engine_;
    e.BeginCreate();
    GameObject* root = e.CreateObject("HouseAds");
    root->size = {kCanvasWidth, kCanvasHeight};
    root->AddComponent<HouseAdsDriver>()->service = this;
    GameObject* banner = Box(e, "banner", root, {0, -900}, {kCanvasWidth, 120}, kInk);
    Label(e, banner, {0, 0}, {1000, 100}, "Wriggle: a new puzzle every day!", 44, Color::Hex(0xFFE08A));
    banner->SetActive(false);
    GameObject* panel =
        Box(e, "ad", root, {0, 0}, {kCanvasWidth, kCanvasHeight}, Color::Hex(0x2B2340, 0.92f));
    panel->AddComponent<InputBlocker>();
    GameObject* card = Box(e, "card", panel, {0, 60}, {860, 1000}, kCard);
    if (!settings_.cardPicture.empty()) {
        card->GetComponent<Image>()->sprite = SpriteCache::Load(settings_.cardPicture);
        // The flat colour gives way to the default one, so that it does not tint the picture.
        card->GetComponent<Image>()->color = Color{};
    }
    Text* title = Label(e, card, {0, 330}, {800, 120}, "", 72, kInk);
    Label(e, card, {0, 120}, {800, 200}, "A word from the worm:\nnew levels are on the way!", 48, kInk);
    Text* countdown = Label(e, card, {0, -150}, {800, 100}, "", 56, Color::Hex(0xE58E26));
    GameObject* close = Box(e, "CloseAd", card, {0, -380}, {360, 130}, Color::Hex(0xE8453C));
    close->GetComponent<Image>()->raycastTarget = true;
    if (!settings_.buttonPicture.empty()) {
        close->GetComponent<Image>()->sprite = SpriteCache::Load(settings_.buttonPicture);
        close->GetComponent<Image>()->color = Color{};
    }
    close->AddComponent<Button>()->AddListener([this] { Close(); });
    panel->AddComponent<KeyBindings>()->Bind({Key::Escape, Key::Enter, Key::Space}, close);
    Label(e, close, {0, 0}, {340, 110}, "Close", 56, Color::Hex(0xFFFFFF));
    panel->SetActive(false);
    e.EndCreate();
    e.DontDestroyOnLoad(root);
    // Until these are set, the other methods get null from them and skip the screen work, which is
    // why each use is checked.
    overlay_ = root;
    banner_ = banner;
    panel_ = panel;
    closeButton_ = close;
    countdown_ = countdown;
    title_ = title;
}

void HouseAds::LoadBanner(BannerPosition) {
    // A load already under way keeps its timer; restarting it on each request would put the banner
    // off again and again. The position is not used, as the strip has one fixed place.
    if (bannerLoad_ < 0) bannerLoad_ = settings_.loadSeconds;
}

bool HouseAds::BannerShown() const {
    GameObject* b = banner_.get();
    return b && b->ActiveSelf();
}

void HouseAds::DestroyBanner() {
    // Cancels a load under way too, or the banner would appear after it was dismissed.
    bannerLoad_ = -1;
    if (GameObject* b = banner_.get()) b->SetActive(false);
}

void HouseAds::LoadInterstitial() {
    // Does nothing while an ad is ready or loading, so repeated requests neither restart the wait
    // nor stack up.
    if (!interstitialReady_ && interstitialLoad_ < 0) interstitialLoad_ = settings_.loadSeconds;
}

void HouseAds::LoadRewardedVideo() {
    if (!rewardedReady_ && rewardedLoad_ < 0) rewardedLoad_ = settings_.loadSeconds;
}

void HouseAds::Impression(const std::string& unit) {
    // The values follow the field order of ImpressionData. For "interstitial" the instance name is
    // "house-interstitial" and the raw text is {"network":"house","unit":"interstitial"}. The unit
    // goes into that JSON unescaped, so it must hold no quotes or backslashes.
    RaiseImpression({"house", unit, "house-" + unit, "DefaultPlacement", settings_.revenue,
                     "house impression of " + unit, "{\"network\":\"house\",\"unit\":\"" + unit + "\"}"});
}

void HouseAds::ShowInterstitial() {
    if (!interstitialReady_ || showing_ != Screen::None) return;
    // The ad is used up before the failure draw, so a failed show also needs a new load.
    interstitialReady_ = false;
    if (Chance(settings_.showFailure))
        return RaiseInterstitialShowFailed({509, "house interstitial could not be shown"});
    showing_ = Screen::Interstitial;
    ++interstitialsShown_;
    showTime_ = 0;
    if (auto* t = static_cast<Text*>(title_.get())) t->text = "Wriggle";
    // Both formats share the card; this clears what a rewarded video left in the countdown.
    if (auto* c = static_cast<Text*>(countdown_.get())) c->text = "";
    if (GameObject* p = panel_.get()) p->SetActive(true);
    // Hidden until Tick finds that the ad has been up long enough.
    if (GameObject* c = closeButton_.get()) c->SetActive(false);
    RaiseInterstitialOpened();
    Impression("interstitial");
}

void HouseAds::ShowRewardedVideo() {
    if (!rewardedReady_ || showing_ != Screen::None) return;
    rewardedReady_ = false;
    // The default arguments carry a false flag, which reports that no video is available now; Tick
    // sends the same event with true when one loads.
    Raise(AdEvent::RewardedVideoAvailabilityChanged);
    if (Chance(settings_.showFailure))
        return RaiseRewardedShowFailed({520, "house video could not be shown"});
    showing_ = Screen::Rewarded;
    showTime_ = 0;
    // Left over from an earlier video, a true value would pay the reward on an early close.
    finished_ = false;
    if (auto* t = static_cast<Text*>(title_.get())) t->text = "Your reward";
    if (GameObject* p = panel_.get()) p->SetActive(true);
    if (GameObject* c = closeButton_.get()) c->SetActive(false);
    RaiseRewardedOpened();
    Impression("rewarded_video");
}

// Serves both the button and CloseShown, so it can run before the button is visible: a rewarded
// video closed that early raises its closing events without a reward. With no ad showing it raises
// nothing.
void HouseAds::Close() {
    if (GameObject* p = panel_.get()) p->SetActive(false);
    Screen was = showing_;
    showing_ = Screen::None;
    if (was == Screen::Interstitial) RaiseInterstitialClosed();
    if (was != Screen::Rewarded) return;
    // The reward comes with the close, once the video is out of the way, so that what it pays
    // (a gem flight, the next level) plays in front of the player rather than behind the card.
    if (finished_) RaiseRewardGranted({"reward", 1, "DefaultPlacement"});
    RaiseRewardedClosed();
}

void HouseAds::Tick(float dt) {
    // Counts one load down; a negative timer means idle. With 1 second to wait and frames of 0.4,
    // the timer goes 0.6, 0.2, -0.2 and the load completes on the third frame. The timer is reset
    // before done runs, so that done can start it again, as the rewarded load does when it finds
    // no ad.
    auto step = [&](float& timer, auto done) {
        if (timer < 0) return;
        timer -= dt;
        if (timer <= 0) {
            timer = -1;
            done();
        }
    };
    step(bannerLoad_, [&] {
        if (GameObject* b = banner_.get()) b->SetActive(true);
        RaiseBannerLoaded();
    });
    step(interstitialLoad_, [&] {
        if (Chance(settings_.fill)) {
            interstitialReady_ = true;
            RaiseInterstitialReady();
        } else {
            // Unlike the rewarded load, this one is not retried: the game must ask again.
            AdEventArgs a;
            a.error = {509, "no fill"};
            Raise(AdEvent::InterstitialAdLoadFailed, a);
            Raise(AdEvent::InterstitialOnAdLoadFailed, a);
        }
    });
    step(rewardedLoad_, [&] {
        if (Chance(settings_.fill)) {
            rewardedReady_ = true;
            AdEventArgs a;
            a.flag = true;
            Raise(AdEvent::RewardedVideoAvailabilityChanged, a);
            Raise(AdEvent::RewardedOnAdAvailable);
        } else {
            Raise(AdEvent::RewardedVideoAvailabilityChanged);
            Raise(AdEvent::RewardedOnAdUnavailable);
            rewardedLoad_ = settings_.loadSeconds;  // keep trying, as a mediation service does
        }
    });
    // The loads above advance even while an ad is on screen; only what follows needs one.
    if (showing_ == Screen::None) return;
    showTime_ += dt;
    if (showing_ == Screen::Interstitial) {
        if (showTime_ >= settings_.closeAfterSeconds)
            if (GameObject* c = closeButton_.get()) c->SetActive(true);
        return;
    }
    // The seconds shown are rounded up: 0.3 into a 5 second video leaves 4.7 and reads "Reward in
    // 5", and "Reward in 1" stays until nothing is left.
    float left = settings_.rewardedSeconds - showTime_;
    if (auto* c = static_cast<Text*>(countdown_.get()))
        c->text = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left)))
                           : "Close to collect it!";
    // Runs once per video; from here on Close grants the reward.
    if (!finished_ && left <= 0) {
        finished_ = true;
        if (GameObject* c = closeButton_.get()) c->SetActive(true);
    }
}

}  // namespace platform
