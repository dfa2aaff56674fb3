// The screens of the scene "Game", one builder per screen and one file each. A builder makes its
// screen's objects and binds its controls to the managers; the scene's builder (game_scene.cpp)
// makes the managers and hands each of them the objects it works on.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "app/game/layout/kit.h"
#include "app/settings.h"

class AudioManager;
class MapManager;
class UiManager;
class WormManager;
struct DataShop;
struct GameSceneConfig;

namespace layout {

// The managers that the screens' controls call.
struct Managers {
    MapManager* map = nullptr;
    WormManager* worm = nullptr;
    UiManager* ui = nullptr;
    AudioManager* audio = nullptr;
};

// ---- gameplay (gameplay.cpp)
struct GamePlayScreen {
    platform::GameObject* panel = nullptr;
    platform::GameObject* boardRoot = nullptr;
    platform::GameObject* hint = nullptr;  // the hint marker
    platform::GameObject* undo = nullptr;  // the undo control
};
GamePlayScreen BuildGamePlay(platform::Engine& e, platform::GameObject* canvas, const Managers& m,
                             float cell);
// The board's templates, sprites and cell size on the board builder.
void SetBoardTemplates(MapManager* map, float cell);

// ---- home (home.cpp)
struct HomeScreen {
    platform::GameObject* panel = nullptr;
    platform::GameObject* title = nullptr;
    platform::GameObject* freeGems = nullptr;  // the free-gems video button
    platform::GameObject* soundOff = nullptr;  // the off markers of the settings popup
    platform::GameObject* musicOff = nullptr;
};
HomeScreen BuildHome(platform::Engine& e, platform::GameObject* canvas, const Managers& m,
                     const nlohmann::json& services);

// ---- level selection (select_level.cpp)
platform::GameObject* BuildLevelSelect(platform::Engine& e, platform::GameObject* canvas, const Managers& m);

// ---- results (win.cpp, lose.cpp)
platform::GameObject* BuildWin(platform::Engine& e, platform::GameObject* canvas, const Managers& m,
                               const SceneSettings& set);
platform::GameObject* BuildLose(platform::Engine& e, platform::GameObject* canvas, const Managers& m);

// ---- the shop (shop.cpp)
platform::GameObject* BuildShop(platform::Engine& e, platform::GameObject* canvas, const DataShop& catalogue);

// ---- over every screen (overlay.cpp): the gem counter and the gems that fly to it
platform::Text* BuildGemOverlay(platform::Engine& e, platform::GameObject* canvas);
// The cover that takes the keys while a result is on its way (ResultSkip); its undo keys press the
// board's undo control.
void BuildResultSkip(platform::Engine& e, platform::GameObject* canvas, platform::GameObject* boardUndo);
// The cover that takes the presses then, over what comes before it under parent (SkipPress).
void AddSkipCover(platform::Engine& e, platform::GameObject* parent);

// ---- sound (sounds.cpp): the two sources and the clips bound to the audio manager's fields
void BindSounds(platform::Engine& e, AudioManager* audio);

// ---- loading (loading.cpp)
// The services file the scene was given (an empty object when none).
const nlohmann::json& Services(const GameSceneConfig& config);
// Made once, before the scene "Game" loads; its keys come from the services file.
void MakeAdGateway(platform::Engine& e, const nlohmann::json& services);
void BuildLoading(platform::Engine& e, const GameSceneConfig& config);

}  // namespace layout
