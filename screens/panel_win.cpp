// The win and lose screens.
#include "screens/panel_win.h"

#include <algorithm>
#include <cmath>

#include "levels/daily.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/core/engine.h"
#include "platform/store/prefs.h"
#include "platform/tween/tween.h"
#include "screens/audio_manager.h"
#include "screens/event_ani_money.h"
#include "screens/ui_manager.h"
#include "services/manager_ads.h"

using namespace platform;

namespace {
// Fills the win and lose cards and carries out their buttons: gem payments, the skin bar, undo and
// skipping a level. When the win card is shown, it first settles whether the board is a daily one,
// which decides the reward, the buttons and whether the skin bar moves. Payments are handed as
// callbacks to the gem flight, and leaving the card is part of the same callback, so it follows
// the payment. Skin and level progress live in InfoPlayer and are stored as they change, so the
// cards can be shown again from them.
int SkinCount() {
    return MapManager::instance ? static_cast<int>(MapManager::instance->datashop.dataShops.size()) : 0;
}
Sprite SkinPicture(int index) {
    // An index outside the catalogue, or no map manager, gives a null picture.
    if (!MapManager::instance || index < 0 || index >= SkinCount()) return nullptr;
    return MapManager::instance->datashop.dataShops[static_cast<size_t>(index)].sprProduct;
}
}  // namespace

// ---------------------------------------------------------------- win

void PanelWin::OnEnable() {
    // The win is on the disk before its card shows: the unlock was stored at the crawl-in, but a
    // slow disk may not have finished it yet, and a crash now must not take the shown win back.
    platform::PrefStore::Current().Flush();
    // A daily board's card: the moves, the streak and the day's reward (once), then home.
    const DailyManager* daily =
        DailyManager::instance && DailyManager::instance->Active() ? DailyManager::instance : nullptr;
    bool pays = daily && daily::Pays(daily->ActiveDay(), daily::Today());
    for (auto& o : levelOnly)
        if (GameObject* g = o.get()) g->SetActive(!daily);
    if (Text* t = txtStreak.get()) {
        t->gameObject().SetActive(daily != nullptr);
        int streak = daily::Streak(daily::Today());
        t->text = "streak: " + std::to_string(streak) + (streak == 1 ? " day" : " days");
    }
    if (GameObject* r = reward.get()) r->SetActive(!daily || pays);
    // Set on each show, because EventPlusGemVideo hides the button once a video has been watched.
    if (GameObject* v = btnVideo.get()) v->SetActive(!daily);
    if (Text* t = txtGem.get()) t->text = "+ " + std::to_string(daily ? daily::kReward : plusGem);
    if (MapManager::instance) MapManager::instance->isHint = false;
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipWin);
    // A daily board and the last offered level have no next level, so they show the home button
    // instead.
    bool next = !daily && MapManager::instance && InfoPlayer::LevelNow < MapManager::instance->allLevel;
    if (GameObject* b = btnNextLevel.get()) b->SetActive(next);
    if (GameObject* b = btnHome.get()) b->SetActive(!next);
    ShowResult();
    if (!daily) StartRoutine(RunProcess());
    // At scale 0 the button is out of sight, and the zero-length scaling brings it up at full size
    // after 3.5 s. ResultSkip takes this button's scale reaching 1 as the end of the win wait, so
    // a change to the delay or the final scale also changes how far a skip jumps.
    if (GameObject* no = btnNoThank.get()) {
        no->SetLocalScale(0);
        ScaleLocal(no, 1.0f, 0).SetDelay(3.5f);
    }
    if (GameObject* v = btnVideo.get()) {
        v->SetLocalScale(0);
        ScaleLocal(v, 1.0f, 0).SetDelay(1.8f);
    }
    if (ManagerAds::ins) ManagerAds::ins->ShowInterstitial([] {});
}

void PanelWin::ShowResult() {
    MapManager* map = MapManager::instance;
    if (!map) return;
    int level = map->BuiltIndex(), moves = map->MovesMade(), shortest = map->BuiltShortest();
    if (Text* t = txtResult.get())
        t->text = map->BuiltTitle(false) + ": " + std::to_string(moves) + (moves == 1 ? " move" : " moves");
    if (Text* t = txtShortest.get()) t->text = shortest > 0 ? "shortest: " + std::to_string(shortest) : "";
    // A shortest count of 0 or less shows neither text nor mark. With a shortest of 12, 12 moves
    // earn the mark and 13 do not.
    if (GameObject* mark = imgBest.get()) mark->SetActive(shortest > 0 && moves <= shortest);
    if (GameObject* done = popupAllDone.get()) done->SetActive(map->IsBonus(level));
}

void PanelWin::EventCloseAllDone() {
    if (GameObject* done = popupAllDone.get()) done->SetActive(false);
}

void PanelWin::CollectGems(int amount, bool thenHome) {
    GameObject* from = posStartGem.get();
    Vec3 start = from ? from->WorldPosition() : Vec3{};
    // The amount and the destination are captured by value and the panel is not, so the payment
    // does not depend on this card when the flight ends. Without a map manager it neither pays nor
    // leaves the card.
    auto pay = [amount, thenHome](bool) {
        if (!MapManager::instance) return;
        MapManager::instance->UpdateGem(true, amount);
        if (thenHome && UiManager::instance)
            UiManager::instance->EventHome();
        else
            MapManager::instance->ReplayGame();
    };
    // With no flight to wait for, the payment is made at once.
    if (EventAniMoney::instance)
        EventAniMoney::instance->RunAniMoney(start, pay);
    else
        pay(true);
}

void PanelWin::EventNoThankWin() {
    CollectGems(plusGem);
}

void PanelWin::EventHomeWin() {
    DailyManager* daily = DailyManager::instance;
    if (!daily || !daily->Active()) return CollectGems(plusGem, true);
    // The day's reward flies only the first time its own day is won.
    if (!daily::Pays(daily->ActiveDay(), daily::Today())) {
        if (UiManager::instance) UiManager::instance->EventHome();
        return;
    }
    GameObject* from = posStartGem.get();
    Vec3 start = from ? from->WorldPosition() : Vec3{};
    auto pay = [](bool) {
        // The payment comes before going home, because the home screen calls Leave on the daily
        // manager when it is shown.
        if (DailyManager::instance) DailyManager::instance->PayReward();
        if (UiManager::instance) UiManager::instance->EventHome();
    };
    if (EventAniMoney::instance)
        EventAniMoney::instance->RunAniMoney(start, pay);
    else
        pay(true);
}

void PanelWin::EventPlusGemVideo() {
    if (ManagerAds::ins)
        ManagerAds::ins->ShowRewarded([this](bool watched) {
            // A video not watched to its end pays nothing and leaves the button up. With plusGem
            // 10, a watched one pays 30.
            if (!watched) return;
            if (GameObject* v = btnVideo.get()) v->SetActive(false);
            CollectGems(3 * plusGem);
        });
    AudioManager::Click();
}

void PanelWin::EventGetProcess() {
    if (!ManagerAds::ins) return;
    ManagerAds::ins->ShowRewarded([this](bool watched) {
        if (!watched) return;
        // A stored 1 under the "Skin" key marks the skin as owned, which takes it out of later
        // choices.
        InfoPlayer::SetInt(InfoPlayer::Key("Skin", InfoPlayer::idSkinProcess), 1);
        if (GameObject* p = popupGetSkin.get()) p->SetActive(false);
    });
}

void PanelWin::EventNoThankProcessSkin() {
    if (GameObject* p = popupGetSkin.get()) p->SetActive(false);
}

// Picks the first skin that is neither owned nor offered before; index 0 is left out, as it stands
// for no skin here. With four skins, 1 owned and 2 offered, it picks 3. Once 3 has been offered
// too, the reset starts a new round and gives 2.
int PanelWin::SelectSkinProcess() {
    for (int i = 1; i < SkinCount(); ++i)
        if (InfoPlayer::GetInt(InfoPlayer::Key("Skin", i)) == 0 &&
            InfoPlayer::GetInt(InfoPlayer::Key("SkinSelectedProcess", i)) == 0)
            return i;
    return ResetSkinSelectedProcess();
}

int PanelWin::ResetSkinSelectedProcess() {
    int n = SkinCount();
    for (int i = 1; i < n; ++i) InfoPlayer::SetInt(InfoPlayer::Key("SkinSelectedProcess", i), 0);
    for (int i = 1; i < n; ++i)
        if (InfoPlayer::GetInt(InfoPlayer::Key("Skin", i)) == 0) return i;
    // Every skin is owned, so there is none to offer.
    return 0;
}

Routine PanelWin::RunProcess() {
    // A stored index outside the catalogue names no skin: choose again.
    bool known = InfoPlayer::idSkinProcess > 0 && InfoPlayer::idSkinProcess < SkinCount();
    // A full bar is kept until the next win, and only then does a new skin start from 0.
    if (!known || InfoPlayer::ProcessSkin >= 100.0f) {
        InfoPlayer::idSkinProcess = SelectSkinProcess();
        InfoPlayer::SetInt("idSkinProcess", InfoPlayer::idSkinProcess);
        InfoPlayer::ProcessSkin = 0;
        InfoPlayer::SetFloat("ProcessSkin", 0);
    }
    Sprite picture = SkinPicture(InfoPlayer::idSkinProcess);
    if (Image* img = imgProcess.get()) img->sprite = picture;
    if (Image* img = imgBlurProcess.get()) img->sprite = picture;
    // The bar never passes full, so a step that does not divide 100 still ends on a full bar.
    float target = std::clamp(InfoPlayer::ProcessSkin + valueOneProcess, 0.0f, 100.0f);
    // The two pictures fill in opposite directions: at 35 the first is filled to 0.35 and the
    // blurred one to 0.65.
    auto showBar = [this](float value) {
        float shown = std::clamp(value, 0.0f, 100.0f);
        if (Text* t = txtProcess.get())
            t->text = std::to_string(static_cast<int>(std::lround(shown))) + ConstanKeyWord::KeyPhanTram;
        if (Image* img = imgProcess.get()) img->fillAmount = shown * 0.01f;
        if (Image* img = imgBlurProcess.get()) img->fillAmount = 1 - shown * 0.01f;
    };
    if (Image* img = imgProcess.get())
        img->fillAmount = std::clamp(InfoPlayer::ProcessSkin, 0.0f, 100.0f) * 0.01f;
    // The target is stored before the count starts, so the saved progress does not wait for the
    // animation.
    InfoPlayer::SetFloat("ProcessSkin", target);
    // Adds one percent a frame. From 20 with a step of 15 it runs to 35; with a step of 33.3 the
    // value 54 passes the target and is set back to 53.3.
    for (;;) {
        InfoPlayer::ProcessSkin += 1;
        // The count ends at its target or past it (a step that is not a whole number).
        if (InfoPlayer::ProcessSkin >= target) {
            InfoPlayer::ProcessSkin = target;
            showBar(target);
            break;
        }
        showBar(InfoPlayer::ProcessSkin);
        co_await NextFrame();
    }
    if (target >= 100) {
        // The skin may have been bought in the shop since it was chosen: offer one still missing.
        if (InfoPlayer::GetInt(InfoPlayer::Key("Skin", InfoPlayer::idSkinProcess)) != 0) {
            InfoPlayer::idSkinProcess = SelectSkinProcess();
            InfoPlayer::SetInt("idSkinProcess", InfoPlayer::idSkinProcess);
            picture = SkinPicture(InfoPlayer::idSkinProcess);
        }
        // Index 0 means no skin is missing, so the bar stays full and no offer opens.
        if (InfoPlayer::idSkinProcess != 0) {
            // Marked when offered, whether or not the video is then watched, so the next choice
            // moves on to another skin.
            InfoPlayer::SetInt(InfoPlayer::Key("SkinSelectedProcess", InfoPlayer::idSkinProcess), 1);
            if (GameObject* p = popupGetSkin.get()) p->SetActive(true);
            if (Image* img = imgGetProcess.get()) img->sprite = picture;
        }
    }
    StopAllRoutines();
}

// ---------------------------------------------------------------- lose

void PanelLose::OnEnable() {
    // A daily level cannot be skipped.
    if (GameObject* v = btnVideo.get())
        v->SetActive(!(DailyManager::instance && DailyManager::instance->Active()));
    // Undo is offered only while the board holds a move to take back.
    if (GameObject* u = btnUndo.get())
        u->SetActive(MapManager::instance && MapManager::instance->undo.Depth() > 0);
    if (MapManager::instance) MapManager::instance->isHint = false;
    if (GameObject* card = bgWin.get()) {
        card->SetLocalScale(0.5f);
        ScaleLocal(card, 1.0f, 0.5f).SetEase(Ease::OutBack);
    }
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipLose);
    if (ManagerAds::ins) ManagerAds::ins->ShowInterstitial([] {});
}

void PanelLose::EventUndo() {
    // Ignored unless the lose screen is showing, so a stray call cannot take back a move during
    // play.
    if (!gameObject().ActiveInHierarchy() || !MapManager::instance) return;
    MapManager::instance->RestoreLastMove();
}

void PanelLose::EventSkipLevel() {
    if (ManagerAds::ins)
        ManagerAds::ins->ShowRewarded([this](bool watched) {
            if (!watched) return;
            MapManager* map = MapManager::instance;
            int all = map ? map->allLevel : 0;
            // The furthest level moves only when the skipped level is that one, and this must be
            // tested before LevelNow changes below. With 20 levels, skipping 7 when LevelPlayer is
            // 7 makes both 8; skipping 3 makes LevelNow 4 and leaves LevelPlayer at 7.
            if (InfoPlayer::LevelNow == InfoPlayer::LevelPlayer && InfoPlayer::LevelNow < all) {
                InfoPlayer::LevelPlayer = InfoPlayer::LevelNow + 1;
                InfoPlayer::SetInt("LevelPlayer", InfoPlayer::LevelPlayer);
            }
            // At the last level, or with no map manager and so a limit of 0, the level stays as it
            // is.
            if (InfoPlayer::LevelNow < all) {
                InfoPlayer::LevelNow = InfoPlayer::LevelNow + 1;
                InfoPlayer::SetInt("LevelNow", InfoPlayer::LevelNow);
            }
            if (map) map->ReplayGame();
            if (GameObject* v = btnVideo.get()) v->SetActive(false);
        });
    AudioManager::Click();
}
