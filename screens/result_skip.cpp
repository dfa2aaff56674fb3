// Skipping the waits before the result cards.
#include "screens/result_skip.h"

#include "board/worm_manager.h"
#include "platform/core/engine.h"
#include "screens/panel_win.h"
#include "screens/ui_manager.h"

using namespace platform;

ResultSkip* ResultSkip::instance = nullptr;

namespace {
// Longer than any wait (a crawl, 2 s, then 3.5 s), so that a jump always reaches the card; a
// game whose time stands still (time scale 0) stops there.
constexpr int kMaxJumpFrames = 60 * 30;

bool IsUndoKey(Key k) {
    return k == Key::Z || k == Key::Backspace;
}
bool IsConfirmKey(Key k) {
    return k == Key::Enter || k == Key::Space;
}
}  // namespace

void ResultSkip::Awake() {
    instance = this;
}

void ResultSkip::OnDestroy() {
    if (instance == this) instance = nullptr;
}

ResultSkip::Wait ResultSkip::Current() const {
    UiManager* ui = UiManager::instance;
    WormManager* worm = WormManager::instance;
    if (!ui || !worm) return Wait::None;
    GameObject* shown = ui->ShownPanel();
    if (!shown) return Wait::None;
    if (shown == ui->panelGamePlay.get()) {
        if (worm->IsCrawling()) return Wait::Win;
        if (worm->LoseCardDue()) return Wait::Lose;
        return Wait::None;
    }
    if (shown == ui->panelWin.get()) {
        // A popup over the card (a full skin bar's offer, "all levels done") takes presses now.
        auto* win = shown->GetComponent<PanelWin>();
        for (GameObject* popup :
             {win ? win->popupGetSkin.get() : nullptr, win ? win->popupAllDone.get() : nullptr})
            if (popup && popup->ActiveSelf()) return Wait::None;
        if (!Live(Wait::Win)) return Wait::Win;
    }
    return Wait::None;
}

bool ResultSkip::Live(Wait w) const {
    UiManager* ui = UiManager::instance;
    if (!ui) return true;
    GameObject* shown = ui->ShownPanel();
    if (w == Wait::Lose) return shown == ui->panelLose.get();
    if (w == Wait::Win) {
        if (!shown || shown != ui->panelWin.get()) return false;
        auto* win = shown->GetComponent<PanelWin>();
        GameObject* way = win ? win->btnNoThank.get() : nullptr;
        return !way || way->LocalScale().x >= 1;
    }
    return true;
}

void ResultSkip::Skip() {
    Wait w = Current();
    if (w == Wait::None || skipped_ != Wait::None) return;
    skipped_ = w;
    engine().FastForward([this, w] { return Live(w); }, kMaxJumpFrames);
}

void ResultSkip::Update() {
    Wait w = Current();
    if (GameObject* c = keyCover.get()) c->SetActive(w != Wait::None);
    if (w == Wait::None) {
        if (confirm_ && skipped_ != Wait::None && Live(skipped_))
            engine().PushInput({InputEvent::Kind::KeyDown, {}, *confirm_});
        confirm_.reset();
        skipped_ = Wait::None;
        return;
    }
    // Keys the cover takes: an ad or a popup on top takes them first.
    if (!keyCover || KeyBindings::TopCover(engine()) != keyCover.get()) return;
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        Key k = static_cast<Key>(i);
        if (!engine().IsKeyPressed(k) || IsUndoKey(k)) continue;
        if (skipped_ == Wait::None) {
            Skip();
            return;  // the press that skips is used up
        }
        if (IsConfirmKey(k)) confirm_ = k;
    }
}

bool SkipPress::TakesPresses() const {
    return ResultSkip::instance && ResultSkip::instance->Current() != ResultSkip::Wait::None;
}

void SkipPress::OnPointerDown(const PointerData&) {
    if (ResultSkip* skip = ResultSkip::instance) skip->Skip();
}
