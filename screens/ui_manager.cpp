// The screen switch.
#include "screens/ui_manager.h"

#include "levels/daily.h"
#include "levels/map_manager.h"
#include "platform/core/engine.h"
#include "platform/tween/tween.h"
#include "screens/audio_manager.h"
#include "screens/event_ani_money.h"
#include "services/manager_ads.h"

using namespace platform;

// Switches screens by activating one object of a roster and deactivating the others. EventHome and
// EventBtnPlay leave the daily board first, then go through LoadPanel and reset the map. Awake
// publishes the instance and stores the title's resting place, from which ShowTitleHome starts
// each drop, at Start and on every return home.
UiManager* UiManager::instance = nullptr;

void UiManager::Awake() {
    instance = this;
    if (GameObject* t = titleHome.get()) posFirstTitleHome = t->LocalPosition().xy();
}

void UiManager::Start() {
    ShowTitleHome();
}

void UiManager::EventHome() {
    // Home and the level selection lead to main levels only: a daily board is left here.
    if (DailyManager::instance) DailyManager::instance->Leave();
    LoadPanel(panelHome.get());
    if (MapManager::instance) MapManager::instance->ResetMap();
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipClick);
    ShowTitleHome();
    if (MapManager::instance) MapManager::instance->isHint = false;
}

void UiManager::EventBtnPlay() {
    if (DailyManager::instance) DailyManager::instance->Leave();
    LoadPanel(panelSelectLevel.get());
    if (MapManager::instance) MapManager::instance->ResetMap();
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipClick);
}

void UiManager::GetGemVideo() {
    if (!ManagerAds::ins) return;
    ManagerAds::ins->ShowRewarded([this](bool watched) {
        // A video that was not watched to its reward ends here, with no flight and no gems.
        if (!watched) return;
        GameObject* button = btnGetGem.get();
        Vec3 start = button ? button->WorldPosition() : Vec3{};
        if (EventAniMoney::instance)
            EventAniMoney::instance->RunAniMoney(start, [](bool) {
                if (MapManager::instance) MapManager::instance->UpdateGem(true, 30);
            });
    });
}

void UiManager::ShowTitleHome() {
    if (!isFirstTitle) {
        isFirstTitle = true;
        timeDelay = 1;
    } else {
        timeDelay = 0;
    }
    GameObject* title = titleHome.get();
    if (!title) return;
    // An earlier drop left the title at y = 300, so it must go back up before it can fall again.
    title->SetLocalPosition(Vec3(posFirstTitleHome, 0));
    // Back to the scale it had before its pulsing began.
    engine().Tweens().Rewind(title);
    MoveLocalY(title, 300, 1.3f).SetEase(Ease::OutBounce).SetDelay(timeDelay).OnComplete([title] {
        ScaleLocal(title, 0.8f, 1).SetEase(Ease::InQuad).SetLoops(-1, LoopType::Yoyo).SetDelay(0.5f);
    });
}

void UiManager::OnDestroy() {
    // A newer instance may have taken the pointer in its Awake; that one is kept.
    if (instance == this) instance = nullptr;
}

void UiManager::LoadPanel(platform::GameObject* panel) {
    ++panelChanges_;
    // A null panel, or one outside the roster, matches no member and leaves them all hidden.
    for (auto& p : panelGame)
        if (auto* o = p.get()) o->SetActive(o == panel);
}

platform::GameObject* UiManager::ShownPanel() const {
    // Should several be active, the first in roster order is returned.
    for (auto& p : panelGame)
        if (auto* o = p.get(); o && o->ActiveSelf()) return o;
    return nullptr;
}
