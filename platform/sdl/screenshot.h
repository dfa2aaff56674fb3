// Screenshots: the canvas as drawn at a given window size, written to PNG. Drawn by SDL's software
// renderer into a surface, so they need no display (and no video driver) at all.
#pragma once

#include <string>

#include "platform/core/engine.h"
#include "platform/sdl/sdl_util.h"

namespace platform {

// Draws the engine's scene as a width x height window would show it. Throws std::runtime_error
// when SDL cannot make the surface or the renderer.
SurfacePtr RenderScene(Engine& engine, int width, int height);

// RenderScene, written to a PNG file. Throws std::runtime_error naming the file when it cannot.
void SaveScreenshot(Engine& engine, const std::string& path, int width, int height);

// Writes a surface to a PNG file; throws std::runtime_error naming the file when it cannot.
void SavePng(SDL_Surface* surface, const std::string& path);

}  // namespace platform
