// The two stand-alone snake prototypes: "SnakeGrid" and "SnakeClassic".
#pragma once

#include "platform/core/engine.h"

void RegisterPrototypeScenes(platform::Engine& engine);
