// The lose screen: the card pops in; skip the level for a video, try again, or go home.
#include <algorithm>
#include "app/game/layout/controls.h"
#include "app/game/layout/screens.h"

#include "board/worm_manager.h"
#include "levels/map_manager.h"
#include "screens/panel_win.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace layout {

namespace {

// The card's picture shows what ended the attempt: the gear or the thorn a segment stands on, or,
// with no segment on a hazard, the fall out of the board. The gear is the board's, blade and mount.
class LosePicture : public Component {
  public:
    // Once OnEnable has chosen, exactly one of the two is active.
    Ref<GameObject> plain, gear;
    void OnEnable() override {
        MapManager* map = MapManager::instance;
        WormManager* worm = WormManager::instance;
        GameObject* p = plain.get();
        GameObject* g = gear.get();
        Image* img = p ? p->GetComponent<Image>() : nullptr;
        // With a manager or a picture missing, the earlier look stays; after building, that is the
        // plain thorn with the gear hidden.
        if (!map || !worm || !img || !g) return;
        auto on = [&](const std::vector<Vec2>& cells) {
            // Any segment counts, not just the head. The match is exact equality of coordinates
            // without tolerance, so segments and hazards must be stored in the same cell
            // positions; a segment part of the way between two cells matches nothing.
            for (const Vec2& part : worm->listPosPartWorm)
                if (std::find(cells.begin(), cells.end(), part) != cells.end()) return true;
            return false;
        };
        // The gear is asked first and wins: a worm with one segment on a gear and another on a
        // thorn shows the gear.
        const bool byGear = on(map->listPosGear);
        g->SetActive(byGear);
        p->SetActive(!byGear);
        // The sprite is set anew each time the plain picture is chosen, because it may still hold
        // the thorn or the fall of an earlier attempt.
        if (!byGear) img->sprite = SpriteCache::Load(on(map->listPosThorn) ? art::kThorn : art::kLoseFall);
    }
};

}  // namespace

GameObject* BuildLose(Engine& e, GameObject* canvas, const Managers& m) {
    GameObject* p = Node(e, "panelLose", canvas, {0, 0}, kFullScreen);
    // Added before the buttons, whose handlers copy this pointer.
    auto* lose = p->AddComponent<PanelLose>();
    GameObject* card = ResultCard(e, p, "Oops!");
    GameObject* picture = Node(e, "picture", card, {0, 300}, {240, 240});
    auto* shows = picture->AddComponent<LosePicture>();
    shows->plain = Ref<GameObject>(
        &MakeImage(e, picture,
                   {.name = "plain", .size = {240, 240}, .sprite = art::kThorn, .preserveAspect = true})
             ->gameObject());
    // A holder node without a size of its own, so that one SetActive switches blade and mount
    // together. Fitted to 240, the pair fills the same square as the plain picture.
    GameObject* gear = Node(e, "gear", picture);
    AddGearPicture(e, gear, 240, true);
    gear->SetActive(false);
    shows->gear = Ref<GameObject>(gear);
    MakeLabel(e, card,
              {.name = "message",
               .pos = {0, 140},
               .size = {660, 100},
               .text = "Try again",
               .fontSize = 56,
               .style = LabelStyle::OnPanel});
    // Back to the board before the fatal move.
    GameObject* undo = MakeButton(e, card,
                                  {.name = "EventUndo",
                                   .pos = {0, 20},
                                   .size = {360, 130},
                                   .background = art::kWideBlue,
                                   .label = "Undo",
                                   .onClick = [lose] { lose->EventUndo(); }});
    MakeImage(e, undo, {.name = "icon", .pos = {-120, 6}, .size = {80, 80}, .sprite = art::kIconUndo});
    // The four buttons stand close together: Undo ends at y -45, Skip runs from -55 to -205, Retry
    // from -210 to -350, and Home begins at -360. Making one taller means moving those below it.
    GameObject* video = MakeButton(e, card,
                                   {.name = "btnVideo",
                                    .pos = {0, -130},
                                    .size = {400, 150},
                                    .background = art::kWideOrange,
                                    .label = "Skip",
                                    .onClick = [lose] { lose->EventSkipLevel(); }});
    MakeImage(e, video, {.name = "icon", .pos = {-130, 6}, .size = {80, 80}, .sprite = art::kIconVideo});
    GameObject* retry = MakeButton(e, card,
                                   {.name = "BtnReplayInGame",
                                    .pos = {0, -280},
                                    .size = {360, 140},
                                    .background = art::kWideGreen,
                                    .label = "Retry",
                                    .onClick = [map = m.map] { map->BtnReplayInGame(); }});
    // Clear of the card's inner border, which runs about 64 units above its bottom edge.
    GameObject* home = MakeButton(e, card,
                                  {.name = "EventHome",
                                   .pos = {0, -420},
                                   .size = {300, 120},
                                   .background = art::kWideBlue,
                                   .label = "Home",
                                   .onClick = [ui = m.ui] { ui->EventHome(); }});
    lose->btnVideo = video;
    lose->btnUndo = undo;
    // The list holds Undo, Retry and Home; the video button is not in it and is known to the panel
    // through btnVideo.
    BindControls(card, {ControlScreen::Lose}, {undo, retry, home});
    lose->bgWin = card;
    // The panel is hidden once everything is in place, so the caller gets it inactive and has to
    // activate it to show the screen.
    p->SetActive(false);
    return p;
}

}  // namespace layout
