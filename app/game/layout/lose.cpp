// The lose screen: the card pops in; skip the level for a video, try again, or go home.
#include "app/game/layout/screens.h"
#include "levels/map_manager.h"
#include "screens/panel_win.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace layout {

GameObject* BuildLose(Engine& e, GameObject* canvas, const Managers& m) {
    GameObject* p = Node(e, "panelLose", canvas, {0, 0}, kFullScreen);
    auto* lose = p->AddComponent<PanelLose>();
    GameObject* card = ResultCard(e, p, "Oops!");
    MakeImage(e, card,
              {.name = "picture",
               .pos = {0, 300},
               .size = {240, 240},
               .sprite = art::kThorn,
               .preserveAspect = true});
    MakeLabel(e, card,
              {.name = "message",
               .pos = {0, 130},
               .size = {660, 100},
               .text = "Try again",
               .fontSize = 56,
               .style = LabelStyle::OnPanel});
    // Back to the board before the fatal move.
    GameObject* undo = MakeButton(e, card, {.name = "EventUndo", .pos = {0, 0}, .size = {360, 130}, .background = art::kWideBlue,
                                            .label = "Undo", .onClick = [lose] { lose->EventUndo(); }});
    MakeImage(e, undo, {.name = "icon", .pos = {-120, 6}, .size = {80, 80}, .sprite = art::kIconUndo});
    GameObject* video = MakeButton(e, card,
                                   {.name = "btnVideo",
                                    .pos = {0, -165},
                                    .size = {400, 150},
                                    .background = art::kWideOrange,
                                    .label = "Skip",
                                    .onClick = [lose] { lose->EventSkipLevel(); }});
    MakeImage(e, video, {.name = "icon", .pos = {-130, 6}, .size = {80, 80}, .sprite = art::kIconVideo});
    GameObject* retry = MakeButton(e, card,
               {.name = "BtnReplayInGame",
                .pos = {0, -330},
                .size = {360, 140},
                .background = art::kWideGreen,
                .label = "Retry",
                .onClick = [map = m.map] { map->BtnReplayInGame(); }});
    MakeButton(e, card,
               {.name = "EventHome",
                .pos = {0, -480},
                .size = {300, 120},
                .background = art::kWideBlue,
                .label = "Home",
                .onClick = [ui = m.ui] { ui->EventHome(); }});
    lose->btnVideo = video;
    lose->btnUndo = undo;
    card->AddComponent<KeyBindings>()->Bind({Key::Enter, Key::Space, Key::R}, retry).Bind({Key::Z, Key::Backspace}, undo);
    lose->bgWin = card;
    p->SetActive(false);
    return p;
}

}  // namespace layout
