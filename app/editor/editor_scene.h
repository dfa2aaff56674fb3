// The scenes of the level editor: "Editor" (the editor and the list of the player's own levels)
// and "EditorPlay" (the gameplay scene built around one level for a test play), and the home
// screen's ways into them.
#pragma once

#include "app/game/game_scene.h"
#include "platform/core/engine.h"

// Registers "Editor" and "EditorPlay"; the config must outlive the engine.
void RegisterEditorScenes(platform::Engine& engine, const GameSceneConfig& config);

// The home screen's controls that open the editor and the list: a row under the settings and
// shop buttons.
void AddEditorControls(platform::Engine& engine, platform::GameObject* home);
