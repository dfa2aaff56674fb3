// A top-down view for grid prototypes: an orthographic camera looking straight down the y axis and
// flat unit tiles lying on the x-z plane. World x runs to the screen's right, world z to its top.
//
// When a scene has a shown Camera, the front end draws the tiles through it over the whole window
// (not the letterboxed canvas, so that the aspect-fit maths of a grid game holds), before the canvas.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/gui.h"

namespace platform {

// An axis-aligned box.
struct Bounds {
    Vec3 min{}, max{};
    constexpr Bounds() = default;
    constexpr Bounds(Vec3 center, Vec3 size) : min(center - size * 0.5f), max(center + size * 0.5f) {}
    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 Size() const { return max - min; }
    Vec3 Extents() const { return Size() * 0.5f; }
    void Encapsulate(Vec3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.min);
        Encapsulate(b.max);
    }
    bool Contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
};

struct Material {
    Color color{};
};

class Camera : public Component {
  public:
    float orthographicSize = 5;  // half the visible height, in world units
    Color backgroundColor = Color::Hex(0x2B2340);
    // The part of the screen drawn into, as fractions of its size (origin top-left).
    Rect viewport{0, 0, 1, 1};

    // The viewport in screen pixels.
    Rect PixelRect() const;
    float Aspect() const;  // viewport width / height
    float PixelsPerUnit() const;
    // Screen pixels (origin top-left, y down) of a world point; world y is ignored.
    Vec2 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec2 screen) const;

    // The first camera on a shown object, or nullptr.
    static Camera* Main(const Engine& engine);

  private:
    LiveCount<Camera> counted_;  // a scene without cameras is not searched for them every frame
};

// A flat unit square on the x-z plane, centred at its object's world position; the object's local
// x and z scales stretch it.
class TileRenderer : public Component {
  public:
    Material material;
    Bounds GetBounds() const;

  private:
    LiveCount<TileRenderer> counted_;
};

// Every camera and every tile on shown objects, in drawing order.
std::vector<Camera*> ShownCameras(const Engine& engine);
std::vector<TileRenderer*> ShownTiles(const Engine& engine);

}  // namespace platform
