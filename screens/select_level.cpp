// Level selection: pages, buttons, the pager.
#include "screens/select_level.h"

#include <algorithm>
#include <cmath>

#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/core/engine.h"
#include "screens/audio_manager.h"
#include "screens/ui_manager.h"

using namespace platform;

// ---------------------------------------------------------------- buttons

void ItemSelectLevel::OnEnable() {
    // Unlocked is the starting assumption and just the locked branch takes it back, so a button
    // shown again after progress recomputes its state.
    isUnlock = true;
    Text* label = txtLevel.get();
    Image* bg = imgBg.get();
    if (label) label->text = "";
    // With LevelPlayer at 4, ids 0 to 3 get bgUnlock, 4 gets bgSelect and 5 onward are locked; the
    // labels read 1 to 5, one above the id.
    if (id <= InfoPlayer::LevelPlayer) {
        if (bg) bg->sprite = id == InfoPlayer::LevelPlayer ? bgSelect : bgUnlock;
        if (GameObject* lock = iconLock.get()) lock->SetActive(false);
        if (label) label->text = std::to_string(id + 1);
    } else {
        if (bg) bg->sprite = bgLock;
        isUnlock = false;
    }
    ShowMarks();
}

// A zero on either side means no star, so without a map no level has one. A best of 7 against a
// shortest of 7 earns it, 8 does not.
bool PageChapters::HasStar(int index) {
    MapManager* map = MapManager::instance;
    int best = MapManager::BestMoves(index), shortest = map ? map->ShortestMoves(index) : 0;
    return best > 0 && shortest > 0 && best <= shortest;
}

void PageChapters::Refresh() {
    Text* label = txtChapters.get();
    MapManager* map = MapManager::instance;
    if (!label || !map) return;
    std::string text;
    for (const ChapterSpan& span : ChaptersOf(map->chapters, first, count, map->allLevel)) {
        int stars = 0;
        for (int i = span.first; i < span.end; ++i) stars += HasStar(i) ? 1 : 0;
        // The span's end is exclusive: levels 12 up to 15 with two stars give "2 / 3 stars". The
        // line break goes in front of each line but the first, so the text has no trailing one.
        text += (text.empty() ? "" : "\n") + span.chapter->name + ": " + std::to_string(stars) + " / " +
                std::to_string(span.end - span.first) + (span.end - span.first == 1 ? " star" : " stars");
    }
    label->text = text;
}

void ItemSelectLevel::ShowMarks() {
    bool fewest = PageChapters::HasStar(id);
    if (GameObject* mark = iconBest.get()) mark->SetActive(fewest);
    // The two marks exclude each other, the star winning. The frontier level itself gets no passed
    // mark.
    if (GameObject* mark = iconDone.get()) mark->SetActive(!fewest && id < InfoPlayer::LevelPlayer);
}

void ItemSelectLevel::EventLoadLevel() {
    if (!isUnlock) return;
    InfoPlayer::LevelNow = id;
    if (MapManager::instance) MapManager::instance->CreateFromData();
    if (UiManager* ui = UiManager::instance) ui->LoadPanel(ui->panelGamePlay.get());
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipClick);
}

// ---------------------------------------------------------------- pages

void PanelSelectLevel::Start() {
    MapManager* map = MapManager::instance;
    int all = map ? map->allLevel : 0;
    countLevel = 0;
    // Dividing as double keeps the remainder for ceil: 32 levels at 15 a page make 3 pages, where
    // integer division would give 2.
    amoutPage = static_cast<int>(std::ceil(static_cast<double>(all) / numberItemOnePage));
    // The pager reads this total when it lays its dots, shortly after its own Start.
    if (SwipPage* pager = swipPage.get()) pager->totalPages = amoutPage;
    GameObject* holder = parentItem.get();
    if (!holder) return;
    for (int i = 0; i < amoutPage; ++i) {
        GameObject* pageObj = engine().Instantiate(prfPage, holder);
        // The pager steps by the width of its page object, so pageWidth has to agree with that
        // width or pages come to rest off centre.
        pageObj->SetLocalPosition(Vec3{pageWidth * static_cast<float>(i), 0, 0});
        // The last page takes what is left: with 32 levels, page index 2 gets 32 - 30 = 2 buttons.
        numberItemPage = all < numberItemOnePage * (i + 1) ? all - i * numberItemOnePage : numberItemOnePage;
        if (auto* head = pageObj->GetComponent<PageChapters>()) {
            // countLevel has not advanced for this page yet, so it is the id of the page's first
            // level.
            head->first = countLevel;
            head->count = numberItemPage;
            head->Refresh();
        }
        for (int k = 0; k < numberItemPage; ++k) {
            // For example, k = 7 is column 2 of row 1, which places the button at (0, 0).
            GameObject* item = engine().Instantiate(prfItem, pageObj);
            // Five to a row, three rows, from the top left.
            item->SetLocalPosition(Vec3{-380.0f + 190.0f * static_cast<float>(k % 5),
                                        230.0f - 230.0f * static_cast<float>(k / 5), 0});
            if (auto* button = item->GetComponent<ItemSelectLevel>()) button->id = countLevel;
            // A marker named after the level, so that scripts reach the button as ItemSelectLevel/<id>.
            engine().CreateObject(std::to_string(countLevel), item)->size = item->size;
            // The id is assigned before this call because OnEnable takes the look, number and
            // marks from it.
            item->SetActive(true);
            ++countLevel;
        }
    }
}

// ---------------------------------------------------------------- pager

SwipPage::SwipPage() {
    // Invoke finds the method by this string, so it must match the name passed in Start.
    RegisterMethod("delayLoadDot", [this] { delayLoadDot(); });
}

void SwipPage::Start() {
    if (GameObject* p = page.get()) sizeXPage = p->size->x;
    panelLocation = gameObject().LocalPosition();
    // Drags are ignored until this is set, and again while SmoothMove runs.
    isSwip = true;
    Invoke("delayLoadDot", 0.01f);
}

void SwipPage::delayLoadDot() {
    LoadDot();
    // Before the first page change only the steps that lead to a page are shown.
    if (GameObject* pre = btnPre.get()) pre->SetActive(currentPage > 1);
    // The less-than test also hides the button when there are no pages, since 1 < 0 is false.
    if (GameObject* next = btnNext.get()) next->SetActive(currentPage < totalPages);
}

// Dots are added to those already there, so a second call would double the row.
void SwipPage::LoadDot() {
    GameObject* holder = parentDot.get();
    if (!holder || !prfDot) return;
    for (int i = 0; i < totalPages; ++i) {
        GameObject* dot = engine().Instantiate(prfDot, holder);
        // Centres the row on the holder: 3 pages give x = -56, 0, 56 and 4 pages give -84, -28,
        // 28, 84.
        dot->SetLocalPosition(
            Vec3{(static_cast<float>(i) - (static_cast<float>(totalPages) - 1) * 0.5f) * 56.0f, 0, 0});
    }
    UpdateDot();
}

void SwipPage::UpdateDot() {
    GameObject* holder = parentDot.get();
    if (!holder) return;
    int k = 0;
    for (auto& dot : holder->Children()) {
        // Skipped without advancing k, so that the remaining dots still line up with the page
        // numbers, which start at 1.
        if (dot->IsDestroyed()) continue;
        bool current = k + 1 == currentPage;
        if (GameObject* on = dot->Child(0)) on->SetActive(current);
        if (GameObject* off = dot->Child(1)) off->SetActive(!current);
        ++k;
    }
}

void SwipPage::OnBeginDrag(const PointerData&) {
    if (isSwip) panelLocation = gameObject().LocalPosition();
}

void SwipPage::OnDrag(const PointerData& d) {
    if (!isSwip) return;
    // Measured from the press point, not the previous event, so nothing accumulates over a drag.
    float difference = d.pressPosition.x - d.position.x;
    gameObject().SetLocalPosition(Vec3{panelLocation.x - difference, panelLocation.y, panelLocation.z});
}

void SwipPage::OnEndDrag(const PointerData& d) {
    if (!isSwip || sizeXPage <= 0) return;
    // The drag as a share of the page width, positive towards the next page. At width 1000 and
    // threshold 0.2, 250 to the left turns the page while 150 snaps back; so does a long drag past
    // either end.
    float a = (d.pressPosition.x - d.position.x) / sizeXPage;
    if (std::fabs(a) < percentThreshold)
        SnapBack();
    else if (a > 0 && currentPage < totalPages)
        UpdatePage(true);
    else if (a < 0 && currentPage > 1)
        UpdatePage(false);
    else
        SnapBack();
}

void SwipPage::SnapBack() {
    StartRoutine(SmoothMove(gameObject().LocalPosition(), panelLocation, easing));
}

void SwipPage::EventNextEndPre(bool isNext) {
    UpdatePage(isNext);
}

// Does not clamp currentPage: OnEndDrag tests the range first, and the step buttons are hidden at
// the ends.
void SwipPage::UpdatePage(bool isNextPage) {
    // Counted from the resting place, not the dragged position, so the drag's offset does not
    // shift the new page.
    Vec3 target = panelLocation;
    if (isNextPage) {
        ++currentPage;
        target.x = panelLocation.x - sizeXPage;
    } else {
        --currentPage;
        target.x = panelLocation.x + sizeXPage;
    }
    StartRoutine(SmoothMove(gameObject().LocalPosition(), target, easing));
    // The resting place moves at once, while the strip is still sliding; the routine has its own
    // copies of both ends.
    panelLocation = target;
    if (GameObject* next = btnNext.get()) next->SetActive(currentPage != totalPages);
    if (GameObject* pre = btnPre.get()) pre->SetActive(currentPage != 1);
}

Routine SwipPage::SmoothMove(Vec3 start, Vec3 end, float seconds) {
    isSwip = false;
    float t = 0;
    while (t <= 1) {
        t += engine().clock.deltaTime / seconds;
        float u = std::clamp(t, 0.0f, 1.0f);
        // Eases in and out: a quarter of the time covers about 0.16 of the way, half the time
        // covers half. The clamp above makes the last step land exactly on end.
        float s = 3 * u * u - 2 * u * u * u;
        gameObject().SetLocalPosition(start + (end - start) * s);
        co_await NextFrame();
    }
    isSwip = true;
    // The dots change when the slide is over, unlike the step buttons, which change at its start.
    UpdateDot();
}
