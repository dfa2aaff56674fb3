// The scene "Game": its layout, the board's templates and the gameplay screen.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "app/settings.h"
#include "platform/core/engine.h"

struct GameSceneConfig {
    SceneSettings settings;    // "Component.field" values read by the layout
    std::string levelText;     // the level text (a JSON array of level records)
    std::string chaptersText;  // the chapters of the offered levels (assets/chapters.json); may be empty
    // Gives the daily level text (one record a line) when a daily level is first asked for; null,
    // or a null text: no daily levels.
    std::function<std::shared_ptr<const std::string>()> dailyText;
    // The services file: ad keys, promo address (none: an empty object).
    std::shared_ptr<const nlohmann::json> services;
    // Start on the gameplay screen of the current level instead of the home screen (tests do).
    bool openOnBoard = true;
};

// Registers the scene "Game" (and the loading and editor scenes around it) with the engine; the
// config must outlive the engine.
void RegisterGameScene(platform::Engine& engine, const GameSceneConfig& config);

// Reads the skin catalogue with every skin's animator controller and the heads of their pictures
// (a few hundred files) into the caches the build of "Game" takes them from, so that a window can
// have it done while SDL starts. On another thread only while nothing else loads or reads
// pictures or controllers; a catalogue that cannot be read is left for the build to report.
void ReadSkinCatalogueAhead();

// Builds the layout of "Game" into the scene being loaded (the editor's test play builds it
// around one level).
void BuildGameLayout(platform::Engine& engine, const GameSceneConfig& config);

// Names of the layout's controls, as scripts and tests reach them.
namespace game_names {
inline constexpr const char* kBoardRoot = "GamePlay";
inline constexpr const char* kBoardArea = "BoardArea";
}  // namespace game_names
