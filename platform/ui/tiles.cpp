// The top-down camera's projection and the tiles it draws.
#include "platform/ui/tiles.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace platform {

// Maps points between the world's x-z plane and screen pixels, and gathers the cameras and tiles
// to draw. Both projections share the pixel viewport and one pixels-per-unit scale, so while that
// scale is positive they undo each other, apart from world y. Screen size, viewport and object
// position are read again on each call.
Rect Camera::PixelRect() const {
    float w = static_cast<float>(ScreenWidth()), h = static_cast<float>(ScreenHeight());
    return {viewport.x * w, viewport.y * h, viewport.width * w, viewport.height * h};
}

float Camera::Aspect() const {
    Rect r = PixelRect();
    return r.height > 0 ? r.width / r.height : 1;
}

float Camera::PixelsPerUnit() const {
    // The size is half the visible height: a viewport 1920 pixels high at size 5 gives 1920 / 10 =
    // 192. A size of 0 or less gives 0, which ScreenToWorldPoint tests before it divides.
    return orthographicSize > 0 ? PixelRect().height / (2 * orthographicSize) : 0;
}

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
    Rect r = PixelRect();
    Vec3 eye = gameObject().WorldPosition();
    float ppu = PixelsPerUnit();
    return {r.x + r.width * 0.5f + (world.x - eye.x) * ppu, r.y + r.height * 0.5f - (world.z - eye.z) * ppu};
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
    Rect r = PixelRect();
    Vec3 eye = gameObject().WorldPosition();
    float ppu = PixelsPerUnit();
    if (ppu <= 0) return {eye.x, 0, eye.z};
    return {eye.x + (screen.x - r.x - r.width * 0.5f) / ppu, 0,
            eye.z - (screen.y - r.y - r.height * 0.5f) / ppu};
}

template <class T>
static std::vector<T*> ShownComponents(const Engine& engine) {
    std::vector<T*> out;
    if (LiveCount<T>::Live() == 0) return out;
    ForEachShownInDrawOrder(engine, [&](GameObject& o) {
        for (auto& c : o.Components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    });
    return out;
}

std::vector<Camera*> ShownCameras(const Engine& engine) {
    return ShownComponents<Camera>(engine);
}
std::vector<TileRenderer*> ShownTiles(const Engine& engine) {
    return ShownComponents<TileRenderer>(engine);
}

Camera* Camera::Main(const Engine& engine) {
    auto cams = ShownCameras(engine);
    return cams.empty() ? nullptr : cams.front();
}

Bounds TileRenderer::GetBounds() const {
    Vec3 p = gameObject().WorldPosition();
    Vec3 s = gameObject().LocalScale();
    // A parent's scale does not widen the box. Both corners have y 0, so Contains accepts only
    // points at exactly that height.
    return Bounds({p.x, 0, p.z}, {s.x, 0, s.z});
}

}  // namespace platform
