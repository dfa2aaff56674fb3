// The scene "Game": its layout, the board's templates and the gameplay screen.
#pragma once

#include <string>

#include "app/settings.h"
#include "platform/core/engine.h"

struct GameSceneConfig {
    SceneSettings settings;  // "Component.field" values read by the layout
    std::string levelText;   // the level text (a JSON array of level records)
    // Start on the gameplay screen of the current level, as the game does until it has a home
    // screen flow of its own.
    bool openOnBoard = true;
};

// Registers the scene "Game" with the engine; the config must outlive the engine.
void RegisterGameScene(platform::Engine& engine, const GameSceneConfig& config);

// Names of the layout's controls, as scripts and tests reach them.
namespace game_names {
inline constexpr const char* kBoardRoot = "GamePlay";
inline constexpr const char* kBoardArea = "BoardArea";
}  // namespace game_names
