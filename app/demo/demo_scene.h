// A scene that shows every front-end feature at once: turned, mirrored and filled images, a
// mask over a moving child, a button with press feedback and a sound, texts, a draggable strip,
// an animator, and an inset of the top-down camera with an immediate-mode label.
#pragma once

#include "platform/core/engine.h"

namespace demo {

inline constexpr const char* kSceneName = "Demo";

// Registers the "Demo" scene.
void RegisterDemoScene(platform::Engine& engine);

}  // namespace demo
