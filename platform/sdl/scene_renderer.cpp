// Drawing the scene graph with SDL's renderer.
#include "platform/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/log/log.h"
#include "platform/ui/tiles.h"

namespace platform {

namespace {

constexpr float kTwoPi = 6.28318530717958f;

uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

uint32_t Rgb(Color c) {
    return (uint32_t{Channel(c.r)} << 16) | (uint32_t{Channel(c.g)} << 8) | Channel(c.b);
}

// Scaling by s about the point c.
Affine2 ScaleAbout(Vec2 c, float s) {
    return {s, 0, 0, s, c.x * (1 - s), c.y * (1 - s)};
}

float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The uniform scale of a map (for text rasterised at the size it is drawn).
float UniformScale(const Affine2& m) {
    return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

// Text is rasterised at the world scale rounded up to steps of 2^(1/4), so that a text popping in
// with a scale tween is rendered a handful of times rather than once per frame.
float ScaleStep(float s) {
    if (s <= 0) return 0;
    float step = std::pow(2.0f, std::ceil(std::log2(s) * 4.0f - 1e-4f) / 4.0f);
    return std::clamp(step, 1.0f / 16.0f, 16.0f);
}

}  // namespace

SDL_Color ToSdlColor(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer)
    : renderer_(renderer), sprites_(renderer), texts_(renderer) {
    EnsureSdlLibraries();
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SetQuadPath(QuadPath::Auto);
}

void SceneRenderer::SetQuadPath(QuadPath path) {
    quadPath_ = path;
    copyRects_ = path == QuadPath::Copy || (path == QuadPath::Auto && software_);
}

void SceneRenderer::ReportOnce(uint64_t key, const std::string& message) {
    ++stats_.errors;
    if (reported_.insert(key).second) Log::Error(message);
}

bool SceneRenderer::UseClip(const Clip& c) {
    Clip r = canvasClip_;
    if (c.on) {
        r.x0 = std::max(r.x0, c.x0);
        r.y0 = std::max(r.y0, c.y0);
        r.x1 = std::min(r.x1, c.x1);
        r.y1 = std::min(r.y1, c.y1);
    }
    int x0 = static_cast<int>(std::lround(r.x0)), y0 = static_cast<int>(std::lround(r.y0));
    int x1 = static_cast<int>(std::lround(r.x1)), y1 = static_cast<int>(std::lround(r.y1));
    if (x1 <= x0 || y1 <= y0) return false;
    SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &rect);
    return true;
}

void SceneRenderer::Quad(SDL_Texture* tex, const Affine2& m, float x0, float y0, float x1, float y1, float u0,
                         float v0, float u1, float v1, SDL_Color color) {
    // Local y points up and texture rows run down: (x0, y0) is the bottom-left corner, at (u0, v0).
    // A rectangle given corner first the other way round is the same rectangle.
    if (x1 < x0) std::swap(x0, x1), std::swap(u0, u1);
    if (y1 < y0) std::swap(y0, y1), std::swap(v0, v1);
    Vec2 ax{m.a, m.b}, ay{m.c, m.d};  // the local axes on screen
    float lx = Length(ax), ly = Length(ay);
    bool rectangle = std::fabs(ax.x * ay.x + ax.y * ay.y) <= 1e-4f * lx * ly;
    bool uprightUv = u0 <= u1 && v0 >= v1;  // the copy below cannot also flip texture coordinates
    if (tex && copyRects_ && rectangle && uprightUv && lx > 0 && ly > 0) {
        // A turned or mirrored rectangle: SDL's copy with rotation, which filters where the software
        // renderer's triangles would sample the nearest texel and leave jagged outlines.
        int tw = 0, th = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        float ua = u0, ub = u1, va = v1, vb = v0;
        SDL_Rect src{static_cast<int>(std::lround(ua * tw)), static_cast<int>(std::lround(va * th)), 0, 0};
        src.w = static_cast<int>(std::lround(ub * tw)) - src.x;
        src.h = static_cast<int>(std::lround(vb * th)) - src.y;
        if (src.w <= 0 || src.h <= 0) return;
        Vec2 c = m.Apply({(x0 + x1) * 0.5f, (y0 + y1) * 0.5f});
        float w = lx * std::fabs(x1 - x0), h = ly * std::fabs(y1 - y0);
        SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
        // Screen y runs down, so an unmirrored picture has a negative determinant here.
        bool mirrored = m.a * m.d - m.b * m.c > 0;
        double angle = mirrored ? std::atan2(-ax.y, -ax.x) : std::atan2(ax.y, ax.x);
        // Pictures turned by quarter turns (board cells, most of the UI) get whole-pixel edges:
        // the copy rounds position and size apart, which leaves one-pixel seams between
        // neighbouring cells; rounding each edge instead makes neighbours meet exactly.
        double quarter = angle / (3.14159265358979 / 2);
        if (std::fabs(quarter - std::round(quarter)) < 1e-3) {
            bool across = static_cast<long>(std::lround(quarter)) % 2 != 0;
            float hw = (across ? h : w) * 0.5f, hh = (across ? w : h) * 0.5f;
            float left = std::round(c.x - hw), right = std::round(c.x + hw);
            float top = std::round(c.y - hh), bottom = std::round(c.y + hh);
            float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
            float sw = across ? bottom - top : right - left, sh = across ? right - left : bottom - top;
            // Turned a quarter, the copy lands on whole pixels only when both extents share their
            // parity; one pixel more each way covers the half pixel it may be off by.
            if (across) sw += 1, sh += 1;
            dst = {cx - sw * 0.5f, cy - sh * 0.5f, sw, sh};
        }
        SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(tex, color.a);
        SDL_RenderCopyExF(renderer_, tex, &src, &dst, angle * 180.0 / 3.14159265358979, nullptr,
                          mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        return;
    }
    Vec2 p[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}), m.Apply({x0, y1})};
    SDL_Vertex v[4] = {
        {{p[0].x, p[0].y}, color, {u0, v0}},
        {{p[1].x, p[1].y}, color, {u1, v0}},
        {{p[2].x, p[2].y}, color, {u1, v1}},
        {{p[3].x, p[3].y}, color, {u0, v1}},
    };
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    if (tex) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    SDL_RenderGeometry(renderer_, tex, v, 4, kIndices, 6);
}

void SceneRenderer::RadialFan(SDL_Texture* tex, const Affine2& m, float x0, float y0, float x1, float y1,
                              float amount, bool clockwise, SDL_Color color) {
    // A sweep from twelve o'clock, anticlockwise unless told otherwise, cut out of the rectangle
    // as a fan around its centre. The rectangle's corners inside the sweep are fan points too,
    // so every edge of the fan runs along the rectangle's border.
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
    float dir = clockwise ? -1.0f : 1.0f;
    float start = kTwoPi / 4, sweep = std::clamp(amount, 0.0f, 1.0f) * kTwoPi;
    std::vector<float> offsets = {0};
    float corner = std::atan2(hh, hw);
    for (float a : {corner, kTwoPi / 2 - corner, kTwoPi / 2 + corner, kTwoPi - corner}) {
        float d = std::fmod((a - start) * dir + 2 * kTwoPi, kTwoPi);
        if (d > 0 && d < sweep) offsets.push_back(d);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.push_back(sweep);

    auto vertex = [&](float lx, float ly) {
        Vec2 p = m.Apply({lx, ly});
        float u = (lx - x0) / (x1 - x0), v = (y1 - ly) / (y1 - y0);
        return SDL_Vertex{{p.x, p.y}, color, {u, v}};
    };
    std::vector<SDL_Vertex> verts = {vertex(cx, cy)};
    for (float d : offsets) {
        float a = start + dir * d;
        float dx = std::cos(a), dy = std::sin(a);
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
        verts.push_back(vertex(cx + dx * t, cy + dy * t));
    }
    if (tex) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    std::vector<int> idx;
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    SDL_RenderGeometry(renderer_, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

void SceneRenderer::DrawImage(GameObject& o, Image& img, const Affine2& m) {
    if (img.color.a <= 0) return;
    float x0 = -o.pivot.x * o.size.x, y0 = -o.pivot.y * o.size.y;
    float x1 = x0 + o.size.x, y1 = y0 + o.size.y;
    SDL_Texture* tex = nullptr;
    try {
        if (img.sprite && img.preserveAspect) {
            Vec2 n = sprites_.NaturalSize(*img.sprite);
            if (n.x > 0 && n.y > 0) {
                float w = x1 - x0, h = y1 - y0, cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
                if (w / h > n.x / n.y)
                    w = h * n.x / n.y;
                else
                    h = w * n.y / n.x;
                x0 = cx - w * 0.5f, x1 = cx + w * 0.5f, y0 = cy - h * 0.5f, y1 = cy + h * 0.5f;
            }
        }
        if (img.sprite) {
            float dw = Length(m.ApplyVector({x1 - x0, 0})), dh = Length(m.ApplyVector({0, y1 - y0}));
            tex = sprites_.Get(*img.sprite, dw, dh).texture;
        }
    } catch (const std::exception& e) {
        ReportOnce(img.sprite->id, e.what());
        return;
    }
    SDL_Color color = ToSdlColor(img.color);
    float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
    FillMethod method = f >= 1 ? FillMethod::None : img.fillMethod;
    if (method != FillMethod::None && f <= 0) return;
    ++stats_.images;
    switch (method) {
        case FillMethod::None:
            Quad(tex, m, x0, y0, x1, y1, 0, 1, 1, 0, color);
            break;
        case FillMethod::Horizontal: {
            float cut = x0 + (x1 - x0) * (img.fillFromEnd ? 1 - f : f);
            if (img.fillFromEnd)
                Quad(tex, m, cut, y0, x1, y1, 1 - f, 1, 1, 0, color);
            else
                Quad(tex, m, x0, y0, cut, y1, 0, 1, f, 0, color);
            break;
        }
        case FillMethod::Vertical: {
            float cut = y0 + (y1 - y0) * (img.fillFromEnd ? 1 - f : f);
            if (img.fillFromEnd)
                Quad(tex, m, x0, cut, x1, y1, 0, f, 1, 0, color);
            else
                Quad(tex, m, x0, y0, x1, cut, 0, 1, 1, 1 - f, color);
            break;
        }
        case FillMethod::Radial:
            RadialFan(tex, m, x0, y0, x1, y1, f, img.fillFromEnd, color);
            break;
    }
}

void SceneRenderer::DrawText(GameObject& o, Text& txt, const Affine2& m) {
    if (txt.text.empty() || txt.color.a <= 0 || txt.fontSize <= 0) return;
    float world = UniformScale(m) / view_.scale;  // the object's scale on the canvas
    float step = ScaleStep(world);
    if (step <= 0) return;
    TextStyleKey key;
    key.text = txt.text;
    key.pixelSize = std::max(1, static_cast<int>(std::lround(txt.fontSize * view_.scale * step)));
    float raster = key.pixelSize / txt.fontSize;  // texture pixels per local unit
    key.bold = txt.bold;
    key.rgb = Rgb(txt.color);
    if (txt.outlineWidth > 0) {
        key.outlinePixels = std::max(1, static_cast<int>(std::lround(txt.outlineWidth * raster)));
        key.outlineRgba = (uint32_t{Channel(txt.outlineColor.a)} << 24) | Rgb(txt.outlineColor);
    }
    key.align = txt.hAlign;
    TextCache::Texture t;
    try {
        t = texts_.Get(key);
    } catch (const std::exception& e) {
        ++stats_.errors;
        if (reportedText_.insert(e.what()).second) Log::Error(e.what());
        return;
    }
    if (!t.texture) return;
    float x0 = -o.pivot.x * o.size.x, y0 = -o.pivot.y * o.size.y;
    float x1 = x0 + o.size.x, y1 = y0 + o.size.y;
    float bw = t.width / raster, bh = t.height / raster;
    float left = txt.hAlign == HAlign::Left    ? x0
                 : txt.hAlign == HAlign::Right ? x1 - bw
                                               : (x0 + x1 - bw) * 0.5f;
    float top = txt.vAlign == VAlign::Top      ? y1
                : txt.vAlign == VAlign::Bottom ? y0 + bh
                                               : (y0 + y1 + bh) * 0.5f;
    Affine2 mm = m;
    if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f) {
        // Unturned text lands on whole pixels, so that glyphs drawn 1:1 are not smeared.
        Vec2 tl = m.Apply({left, top});
        mm.tx += std::round(tl.x) - tl.x;
        mm.ty += std::round(tl.y) - tl.y;
    }
    ++stats_.texts;
    Quad(t.texture, mm, left, top - bh, left + bw, top, 0, 1, 1, 0, {255, 255, 255, Channel(txt.color.a)});
}

void SceneRenderer::Walk(GameObject& o, const Affine2& parentPress, const Clip& clip) {
    // The same walk as ForEachShownInDrawOrder (parents before children, siblings in order),
    // carrying down what the drawing of a subtree depends on: press feedback and mask clips.
    if (!o.ActiveSelf() || o.IsDestroyed()) return;
    Affine2 world = o.WorldMatrix();
    Affine2 press = parentPress;
    if (auto* b = o.GetComponent<Button>(); b && b->IsPressed() && b->pressedScale != 1) {
        Vec2 c[4];
        o.WorldCorners(c);
        Vec2 centre = parentPress.Apply((c[0] + c[2]) * 0.5f);
        press = ScaleAbout(centre, b->pressedScale) * parentPress;
    }
    Affine2 m = view_.CanvasToPixel() * press * world;
    bool hasSize = o.size.x > 0 && o.size.y > 0;
    if (hasSize) {
        auto* img = o.GetComponent<Image>();
        auto* txt = o.GetComponent<Text>();
        if (img && UseClip(img->maskable ? clip : Clip{})) {
            // A picture that keeps upright is drawn flipped top to bottom once a turn would put
            // its top below its bottom: turned half round it faces the other way, head up.
            Affine2 im = m;
            if (img->keepUpright && m.d > 1e-3f * std::sqrt(m.c * m.c + m.d * m.d)) {
                im.c = -m.c;
                im.d = -m.d;
            }
            DrawImage(o, *img, im);
        }
        if (txt && UseClip(txt->maskable ? clip : Clip{})) DrawText(o, *txt, m);
    }
    Clip inner = clip;
    if (o.GetComponent<RectMask>()) {
        float x0 = -o.pivot.x * o.size.x, y0 = -o.pivot.y * o.size.y;
        Vec2 p[4] = {m.Apply({x0, y0}), m.Apply({x0 + o.size.x, y0}), m.Apply({x0 + o.size.x, y0 + o.size.y}),
                     m.Apply({x0, y0 + o.size.y})};
        Clip r{true, p[0].x, p[0].y, p[0].x, p[0].y};
        for (auto& v : p) {
            r.x0 = std::min(r.x0, v.x), r.y0 = std::min(r.y0, v.y);
            r.x1 = std::max(r.x1, v.x), r.y1 = std::max(r.y1, v.y);
        }
        if (inner.on) {
            r.x0 = std::max(r.x0, inner.x0), r.y0 = std::max(r.y0, inner.y0);
            r.x1 = std::min(r.x1, inner.x1), r.y1 = std::min(r.y1, inner.y1);
        }
        inner = r;
    }
    auto kids = o.Children();
    for (auto& ch : kids) Walk(*ch, press, inner);
}

void SceneRenderer::DrawCameras(Engine& engine) {
    auto cameras = ShownCameras(engine);
    if (cameras.empty()) return;
    auto tiles = ShownTiles(engine);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (Camera* cam : cameras) {
        Rect r = cam->PixelRect();
        SDL_Rect vp{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                    static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
        if (vp.w <= 0 || vp.h <= 0) continue;
        SDL_RenderSetClipRect(renderer_, &vp);
        SDL_Color bg = ToSdlColor(cam->backgroundColor);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
        SDL_RenderFillRect(renderer_, &vp);
        for (TileRenderer* tile : tiles) {
            Bounds b = tile->GetBounds();
            Vec2 lo = cam->WorldToScreenPoint({b.min.x, 0, b.max.z});  // top-left on screen
            Vec2 hi = cam->WorldToScreenPoint({b.max.x, 0, b.min.z});
            SDL_Color c = ToSdlColor(tile->material.color);
            if (c.a == 0) continue;
            SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
            SDL_FRect fr{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            SDL_RenderFillRectF(renderer_, &fr);
            ++stats_.tiles;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SceneRenderer::DrawLabels() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    for (auto& label : gui_.Labels()) {
        if (label.text.empty() || label.style.fontSize <= 0 || label.style.color.a <= 0) continue;
        int anchor = static_cast<int>(label.style.alignment);
        TextStyleKey key;
        key.text = label.text;
        key.pixelSize = label.style.fontSize;
        key.bold = label.style.bold;
        key.rgb = Rgb(label.style.color);
        key.align = static_cast<HAlign>(anchor % 3);
        TextCache::Texture t;
        try {
            t = texts_.Get(key);
        } catch (const std::exception& e) {
            ++stats_.errors;
            if (reportedText_.insert(e.what()).second) Log::Error(e.what());
            continue;
        }
        if (!t.texture) continue;
        const Rect& r = label.rect;
        float x = anchor % 3 == 0   ? r.x
                  : anchor % 3 == 1 ? r.x + (r.width - t.width) * 0.5f
                                    : r.x + r.width - t.width;
        float y = anchor / 3 == 0   ? r.y
                  : anchor / 3 == 1 ? r.y + (r.height - t.height) * 0.5f
                                    : r.y + r.height - t.height;
        // Local units with y up whose origin is the block's bottom-left corner, on whole pixels.
        Affine2 px{1, 0, 0, -1, std::round(x), std::round(y) + t.height};
        Quad(t.texture, px, 0, 0, static_cast<float>(t.width), static_cast<float>(t.height), 0, 1, 1, 0,
             {255, 255, 255, Channel(label.style.color.a)});
        ++stats_.labels;
    }
}

void SceneRenderer::Draw(Engine& engine, int width, int height) {
    stats_ = {};
    view_ = CanvasView::Fit(width, height);
    SetScreenSize(view_.outputWidth, view_.outputHeight);

    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Color bar = ToSdlColor(barColor), bg = ToSdlColor(canvasColor);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, bar.r, bar.g, bar.b, 255);
    SDL_RenderClear(renderer_);
    SDL_FRect canvas{view_.left, view_.top, view_.Width(), view_.Height()};
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRectF(renderer_, &canvas);

    DrawCameras(engine);

    canvasClip_ = {true, view_.left, view_.top, view_.left + view_.Width(), view_.top + view_.Height()};
    auto roots = engine.Roots();
    for (auto& r : roots) Walk(*r, Affine2{}, Clip{});
    SDL_RenderSetClipRect(renderer_, nullptr);

    RunGui(engine, gui_);
    DrawLabels();

    sprites_.EndFrame();
    texts_.EndFrame();
}

}  // namespace platform
