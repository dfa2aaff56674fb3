// The home screen.
#include "screens/panel_home.h"

#include "levels/daily.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/tween/tween.h"
#include "screens/audio_manager.h"
#include "screens/ui_manager.h"

using namespace platform;

// Runs the home screen: it dresses the worm, fills the level label and the daily button, and leads
// to a main level, a daily board or the calendar. Registering DelayTextLevel by name lets OnEnable
// call it through Invoke a moment after each show. Play first locks the screen for the worm's
// crawl, and the end of that crawl builds the board and changes the panel.
PanelHome::PanelHome() {
    RegisterMethod("DelayTextLevel", [this] { DelayTextLevel(); });
}

namespace {
// The worm on the home screen wears the skin the player wears.
void WearWornSkin(GameObject* worm) {
    // A skin index outside the catalogue, or a skin without a picture, leaves the worm's present
    // sprite alone.
    Image* img = worm ? worm->GetComponent<Image>() : nullptr;
    MapManager* map = MapManager::instance;
    if (!img || !map) return;
    const auto& skins = map->datashop.dataShops;
    if (InfoPlayer::SkinPlayer >= 0 && InfoPlayer::SkinPlayer < static_cast<int>(skins.size()))
        if (const Sprite& picture = skins[static_cast<size_t>(InfoPlayer::SkinPlayer)].sprProduct)
            img->sprite = picture;
}
}  // namespace

void PanelHome::Start() {
    WearWornSkin(worm.get());
    DelayTextLevel();
    ShowDaily();
}

void PanelHome::OnEnable() {
    // What the home screen builds is a main level (the shop can lead here from a daily board).
    if (DailyManager::instance) DailyManager::instance->Leave();
    WearWornSkin(worm.get());
    ShowDaily();
    // PlayNow leaves the worm at x 470, so each show puts it back at 0 without a visible move.
    if (GameObject* w = worm.get()) MoveLocalX(w, 0, 0);
    Invoke("DelayTextLevel", 0.01f);
}

void PanelHome::OnDisable() {
    // OpenCloseSetting toggles, so calling it with the popup closed would open it.
    if (isOpenSetting) OpenCloseSetting();
    if (GameObject* c = calendar.get()) c->SetActive(false);
}

void PanelHome::ShowDaily() {
    daily::SeeToday();
    int today = daily::Today();
    if (Text* t = txtDaily.get()) t->text = today >= 0 ? daily::ShortDate(daily::DateOf(today)) : "soon";
    if (GameObject* mark = markDaily.get()) mark->SetActive(daily::Solved(today));
}

void PanelHome::EventDaily() {
    DailyManager* manager = DailyManager::instance;
    if (manager && manager->Playable(daily::Today())) {
        AudioManager::Click();
        manager->PlayDay(daily::Today());
        return;
    }
    // The calendar makes its own click, so either way one press sounds once.
    EventOpenCalendar();
}

void PanelHome::EventOpenCalendar() {
    AudioManager::Click();
    if (GameObject* c = calendar.get()) c->SetActive(true);
}

void PanelHome::OpenCloseSetting() {
    GameObject* popup = setting.get();
    if (!popup) return;
    ScaleLocalY(popup, isOpenSetting ? 0.0f : 1.0f, 1);
    // The flag turns at once while the scaling takes a second, so it tells where the popup is
    // heading.
    isOpenSetting = !isOpenSetting;
}

void PanelHome::DelayTextLevel() {
    MapManager* map = MapManager::instance;
    Text* label = txtLevel.get();
    // The table is read when the board builder starts; until then the label waits for the
    // refresh that follows every show of the screen.
    if (!map || !label || map->dataMaps.empty()) return;
    int records = static_cast<int>(map->dataMaps.size());
    // Levels count from 0. With 50 records, LevelPlayer 7 gives n = 8 and the title of index 7;
    // LevelPlayer 50 is past the table, so the label names LevelNow instead.
    int n = InfoPlayer::LevelPlayer < records ? InfoPlayer::LevelPlayer + 1 : InfoPlayer::LevelNow + 1;
    label->text = map->LevelTitle(n - 1);
}

void PanelHome::PlayNow() {
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipClick);
    GameObject* w = worm.get();
    if (!w) return;
    if (GameObject* lock = lockPlay.get()) lock->SetActive(true);
    MoveLocalX(w, 470, 1).SetEase(Ease::Linear).OnComplete([this] {
        if (GameObject* lock = lockPlay.get()) lock->SetActive(false);
        // The board is built before its panel is shown.
        if (MapManager::instance) MapManager::instance->CreateFromData();
        if (UiManager* ui = UiManager::instance) ui->LoadPanel(ui->panelGamePlay.get());
    });
}
