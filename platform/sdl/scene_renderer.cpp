// Drawing the scene graph with SDL's renderer.
#include "platform/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "platform/json/files.h"
#include "platform/log/log.h"
#include "platform/store/prefs.h"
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

bool Empty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}

SDL_Rect Intersection(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The whole pixels around points, with a margin for filtering and rounding at the edges.
SDL_Rect Around(const SDL_FPoint* p, int count) {
    if (count <= 0) return {};
    float x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, p[i].x), y0 = std::min(y0, p[i].y);
        x1 = std::max(x1, p[i].x), y1 = std::max(y1, p[i].y);
    }
    constexpr float kMargin = 2, kFar = 1e6f;
    if (!(x0 > -kFar && y0 > -kFar && x1 < kFar && y1 < kFar)) return {-1000000, -1000000, 2000000, 2000000};
    int l = static_cast<int>(std::floor(x0 - kMargin)), t = static_cast<int>(std::floor(y0 - kMargin));
    int r = static_cast<int>(std::ceil(x1 + kMargin)), b = static_cast<int>(std::ceil(y1 + kMargin));
    return {l, t, r - l, b - t};
}

}  // namespace

SDL_Color ToSdlColor(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer)
    : serial_(serials_.fetch_add(1) + 1), renderer_(renderer), sprites_(renderer), texts_(renderer) {
    uint64_t none = 0;
    holder_.compare_exchange_strong(none, serial_);
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SetQuadPath(QuadPath::Auto);
}

SceneRenderer::~SceneRenderer() {
    uint64_t mine = serial_;
    holder_.compare_exchange_strong(mine, 0);
}

void SceneRenderer::SetQuadPath(QuadPath path) {
    quadPath_ = path;
    nodes_.clear();
    otherNodes_.clear();
    recorded_ = false;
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
    SetClip(&rect);
    return true;
}

// ---------------------------------------------------------------- recording and painting

void SceneRenderer::SetClip(const SDL_Rect* rect) {
    clipped_ = rect != nullptr;
    clip_ = rect ? *rect : SDL_Rect{};
}

void SceneRenderer::Push(Command c) {
    SDL_Rect target{0, 0, frame_.width, frame_.height};
    c.bounds = Intersection(c.bounds, c.clipped ? Intersection(c.clip, target) : target);
    c.blend = blend_;
    frame_.commands.push_back(c);
}

void SceneRenderer::RecordClear(SDL_Color color) {
    Command c;
    c.kind = Command::Kind::Clear;
    c.color = color;
    c.bounds = {0, 0, frame_.width, frame_.height};
    Push(c);
}

void SceneRenderer::RecordFill(const SDL_FRect& rect, SDL_Color color) {
    Command c;
    c.kind = Command::Kind::Fill;
    c.clipped = clipped_, c.clip = clip_;
    c.color = color;
    c.rect = rect;
    SDL_FPoint corners[2] = {{rect.x, rect.y}, {rect.x + rect.w, rect.y + rect.h}};
    c.bounds = Around(corners, 2);
    Push(c);
}

void SceneRenderer::RecordCopy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                               SDL_RendererFlip flip, SDL_Color color) {
    Command c;
    c.kind = Command::Kind::Copy;
    c.clipped = clipped_, c.clip = clip_;
    c.texture = tex;
    c.color = color;
    c.src = src;
    c.rect = dst;
    c.angle = angle;
    c.flip = flip;
    // The destination turned about its centre.
    double rad = angle * 3.14159265358979 / 180.0;
    float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
    float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
    SDL_FPoint corners[4];
    for (int i = 0; i < 4; ++i) {
        float dx = (i == 1 || i == 2 ? 0.5f : -0.5f) * dst.w, dy = (i >= 2 ? 0.5f : -0.5f) * dst.h;
        corners[i] = {cx + dx * cs - dy * sn, cy + dx * sn + dy * cs};
    }
    c.bounds = Around(corners, 4);
    Push(c);
}

void SceneRenderer::RecordGeometry(SDL_Texture* tex, const SDL_Vertex* v, int count, const int* idx,
                                   int indices, bool opaqueTexture) {
    Command c;
    c.kind = Command::Kind::Geometry;
    c.opaqueTexture = opaqueTexture && tex;
    c.clipped = clipped_, c.clip = clip_;
    c.texture = tex;
    c.vertex = static_cast<int>(frame_.vertices.size());
    c.vertices = count;
    c.index = static_cast<int>(frame_.indices.size());
    c.indices = indices;
    frame_.vertices.insert(frame_.vertices.end(), v, v + count);
    frame_.indices.insert(frame_.indices.end(), idx, idx + indices);
    std::vector<SDL_FPoint> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) points[static_cast<size_t>(i)] = v[i].position;
    c.bounds = Around(points.data(), count);
    Push(c);
}

bool SceneRenderer::Same(const CommandList& a, size_t i, const CommandList& b, size_t j) const {
    const Command &x = a.commands[i], &y = b.commands[j];
    auto sameColor = [](SDL_Color p, SDL_Color q) {
        return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
    };
    auto sameRect = [](const SDL_Rect& p, const SDL_Rect& q) {
        return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
    };
    if (x.kind != y.kind || x.blend != y.blend || x.clipped != y.clipped || x.texture != y.texture ||
        !sameColor(x.color, y.color) || x.angle != y.angle || x.flip != y.flip || x.vertices != y.vertices ||
        x.indices != y.indices || x.opaqueTexture != y.opaqueTexture)
        return false;
    if (x.clipped && !sameRect(x.clip, y.clip)) return false;
    if (software_ && x.kind == Command::Kind::Copy && x.angle == 0 && x.flip == SDL_FLIP_NONE) {
        // SDL's software copy lands on whole pixels: a picture that moved or grew by less than a
        // pixel paints the same pixels.
        auto whole = [](const SDL_FRect& r) {
            return SDL_Rect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                            static_cast<int>(r.h)};
        };
        if (!sameRect(whole(x.rect), whole(y.rect))) return false;
    } else if (x.rect.x != y.rect.x || x.rect.y != y.rect.y || x.rect.w != y.rect.w || x.rect.h != y.rect.h) {
        return false;
    }
    if (x.kind == Command::Kind::Copy && !sameRect(x.src, y.src)) return false;
    if (x.vertices > 0 &&
        std::memcmp(&a.vertices[static_cast<size_t>(x.vertex)], &b.vertices[static_cast<size_t>(y.vertex)],
                    sizeof(SDL_Vertex) * static_cast<size_t>(x.vertices)) != 0)
        return false;
    if (x.indices > 0 &&
        std::memcmp(&a.indices[static_cast<size_t>(x.index)], &b.indices[static_cast<size_t>(y.index)],
                    sizeof(int) * static_cast<size_t>(x.indices)) != 0)
        return false;
    return true;
}

std::optional<SDL_Rect> SceneRenderer::Changed(const CommandList& before, const CommandList& after,
                                               size_t* first) const {
    // A pixel outside every command that differs between the two lists is painted by the same
    // commands in the same order in both, so it comes out the same.
    SDL_Rect changed{};
    size_t n = std::max(before.commands.size(), after.commands.size());
    *first = n;
    const bool kept = &after == &frame_;
    for (size_t i = 0; i < n; ++i) {
        bool inBefore = i < before.commands.size(), inAfter = i < after.commands.size();
        // A command copied from this very place in the frame before is the same by making.
        if (kept && i < inPlace_.size() && inPlace_[i]) continue;
        if (inBefore && inAfter && Same(before, i, after, i)) continue;
        *first = std::min(*first, i);
        if (inBefore) changed = Union(changed, before.commands[i].bounds);
        if (inAfter) changed = Union(changed, after.commands[i].bounds);
    }
    changed = Intersection(changed, {0, 0, after.width, after.height});
    if (Empty(changed)) return std::nullopt;
    return changed;
}

bool SceneRenderer::CoversTarget(const CommandList& list, const Command& c) {
    return c.kind == Command::Kind::Fill && c.blend == SDL_BLENDMODE_NONE && c.color.a == 255 && !c.clipped &&
           c.rect.x <= 0 && c.rect.y <= 0 && c.rect.x + c.rect.w >= static_cast<float>(list.width) &&
           c.rect.y + c.rect.h >= static_cast<float>(list.height);
}

void SceneRenderer::Paint(const CommandList& list, const SDL_Rect* area, size_t from, size_t to,
                          bool clipToArea) {
    for (size_t i = from; i < to; ++i) {
        const Command& c = list.commands[i];
        if (area && Empty(Intersection(c.bounds, *area))) continue;
        SDL_Rect clip = c.clipped ? c.clip : SDL_Rect{};
        const SDL_Rect* clipping = c.clipped ? &clip : nullptr;
        if (clipToArea && area) {
            clip = c.clipped ? Intersection(c.clip, *area) : *area;
            if (Empty(clip)) continue;
            clipping = &clip;
        }
        SDL_RenderSetClipRect(renderer_, clipping);
        switch (c.kind) {
            case Command::Kind::Clear:
                // The canvas covers the whole target when its shape is the target's: the clear
                // under it (the letterbox's colour) would be painted over at once.
                if (i + 1 < to && CoversTarget(list, list.commands[i + 1])) break;
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderClear(renderer_);
                break;
            case Command::Kind::Fill:
                SDL_SetRenderDrawBlendMode(renderer_, c.blend);
                SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(renderer_, &c.rect);
                break;
            case Command::Kind::Copy:
                if (const Transformed* t = software_ ? TransformedCopy(c, clipping) : nullptr) {
                    // Made on a target of its own: the clip is set again for this target.
                    SDL_RenderSetClipRect(renderer_, clipping);
                    SDL_Rect dst{static_cast<int>(c.rect.x) + t->x, static_cast<int>(c.rect.y) + t->y,
                                 t->width, t->height};
                    SDL_SetTextureColorMod(t->texture.get(), c.color.r, c.color.g, c.color.b);
                    SDL_SetTextureAlphaMod(t->texture.get(), c.color.a);
                    SDL_RenderCopy(renderer_, t->texture.get(), nullptr, &dst);
                    break;
                }
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_RenderCopyExF(renderer_, c.texture, &c.src, &c.rect, c.angle, nullptr, c.flip);
                break;
            case Command::Kind::Geometry:
                if (c.texture) {
                    SDL_SetTextureColorMod(c.texture, 255, 255, 255);
                    SDL_SetTextureAlphaMod(c.texture, 255);
                }
                SDL_SetRenderDrawBlendMode(renderer_, c.blend);
                if (c.opaqueTexture) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
                SDL_RenderGeometry(renderer_, c.texture, &list.vertices[static_cast<size_t>(c.vertex)],
                                   c.vertices, &list.indices[static_cast<size_t>(c.index)], c.indices);
                if (c.opaqueTexture) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                break;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

const SceneRenderer::Transformed* SceneRenderer::TransformedCopy(const Command& c, const SDL_Rect* clip) {
    // SDL's software copy works in whole pixels: the destination's corner and size are truncated,
    // and a turned copy turns about the middle of the unrounded size.
    const int w = static_cast<int>(c.rect.w), h = static_cast<int>(c.rect.h);
    const bool turned = c.angle != 0 || c.flip != SDL_FLIP_NONE;
    if (w <= 0 || h <= 0 || (!turned && c.src.w == w && c.src.h == h)) return nullptr;
    uintptr_t serial = TextureSerial(c.texture);
    if (serial == 0) {
        serial = ++nextSerial_;
        SetTextureSerial(c.texture, serial);
    }
    TransformKey key{serial,
                     c.src.x,
                     c.src.y,
                     c.src.w,
                     c.src.h,
                     turned ? c.rect.w : 0,
                     turned ? c.rect.h : 0,
                     c.angle,
                     static_cast<int>(c.flip)};
    if (!turned) key.w = static_cast<float>(w), key.h = static_cast<float>(h);
    auto it = transformed_.find(key);
    if (it != transformed_.end()) {
        it->second.lastUsed = drawCount_;
        return &it->second;
    }
    // An opaque picture painted whole (no clip cuts it) and not turned: SDL's own copy filters it
    // into a buffer of the destination's size and blits that with the copy's colour and blending,
    // as painting a kept copy does, the same pixels (not so where a picture is translucent: the
    // copy made without blending comes out a little different there), with the buffer freed at
    // once. A scene's first frame and the kept layers (a full-window background among them) are
    // painted so; a copy is kept once a repaint of a part of the picture needs one.
    const SDL_Rect whole{static_cast<int>(c.rect.x), static_cast<int>(c.rect.y), w, h};
    const SDL_Rect uncut = clip ? Intersection(whole, *clip) : whole;
    if (!turned && TextureOpaque(c.texture) && SDL_RectEquals(&uncut, &whole)) return nullptr;
    // Made at a whole-pixel corner with a margin all round that holds every turn of it.
    int tw = w, th = h, ox = 0, oy = 0;
    if (turned) {
        double rad = c.angle * 3.14159265358979 / 180.0;
        double cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
        tw = static_cast<int>(std::ceil(c.rect.w * cs + c.rect.h * sn)) + 4;
        th = static_cast<int>(std::ceil(c.rect.w * sn + c.rect.h * cs)) + 4;
        ox = (tw - w) / 2, oy = (th - h) / 2;
    }
    TexturePtr texture(
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th));
    if (!texture) return nullptr;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(c.texture, &blend);
    SDL_SetRenderTarget(renderer_, texture.get());
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // A turned copy without blending takes SDL three blits and two turns (of the picture and of
    // a mask); blended onto the clear texture it takes one of each, and comes out with its colours
    // multiplied by its alpha, which are divided out again below.
    const bool blended = turned && blend == SDL_BLENDMODE_BLEND;
    if (!blended) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(c.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(c.texture, 255);
    SDL_FRect dst{static_cast<float>(ox), static_cast<float>(oy), c.rect.w, c.rect.h};
    SDL_RenderCopyExF(renderer_, c.texture, &c.src, &dst, c.angle, nullptr, c.flip);
    SDL_SetTextureBlendMode(c.texture, blend);
    if (blended) {
        std::vector<uint32_t> pixels(static_cast<size_t>(tw) * static_cast<size_t>(th));
        TexturePtr unmultiplied(
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th));
        if (!unmultiplied ||
            SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), tw * 4) != 0) {
            SDL_SetRenderTarget(renderer_, target);
            return nullptr;
        }
        for (uint32_t& p : pixels) {
            uint32_t a = p >> 24;
            if (a == 0 || a == 255) continue;
            auto divide = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
            p = (a << 24) | (divide((p >> 16) & 0xFF) << 16) | (divide((p >> 8) & 0xFF) << 8) |
                divide(p & 0xFF);
        }
        SDL_UpdateTexture(unmultiplied.get(), nullptr, pixels.data(), tw * 4);
        texture = std::move(unmultiplied);
    }
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetTextureBlendMode(texture.get(), blend);
    ++stats_.copiesMade;
    Transformed& t = transformed_[key];
    t.texture = std::move(texture);
    t.x = -ox, t.y = -oy, t.width = tw, t.height = th;
    t.bytes = static_cast<size_t>(tw) * static_cast<size_t>(th) * 4;
    t.lastUsed = drawCount_;
    transformedBytes_ += t.bytes;
    return &t;
}

void SceneRenderer::PaintKept(const SDL_Rect& area, size_t first) {
    const size_t n = frame_.commands.size();
    const int w = frame_.width, h = frame_.height;
    if (layersWidth_ != w || layersHeight_ != h) {
        layers_.reset();
        scratch_.reset();
        layersCount_ = 0;
    }
    // On the software renderer every command paints the same pixels clipped as whole (its scaled
    // and turned copies are made whole first, see TransformedCopy): the rectangle is painted in
    // place, without a scratch texture.
    const bool inPlace = software_;
    if (!layers_) layers_.reset(SDL_CreateTexture(renderer_, targetFormat_, SDL_TEXTUREACCESS_TARGET, w, h));
    if (!scratch_ && !inPlace)
        scratch_.reset(SDL_CreateTexture(renderer_, targetFormat_, SDL_TEXTUREACCESS_TARGET, w, h));
    if (!layers_ || (!scratch_ && !inPlace) || first == 0) {
        Paint(frame_, nullptr, 0, n);
        return;
    }
    layersWidth_ = w, layersHeight_ = h;
    SDL_SetTextureBlendMode(layers_.get(), SDL_BLENDMODE_NONE);
    if (scratch_) SDL_SetTextureBlendMode(scratch_.get(), SDL_BLENDMODE_NONE);
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    // The bottom layers that did not change are kept painted in a texture; when one of them
    // changes, the layers below it become the kept ones. When, for sixty changed frames in turn, more of
    // them stayed the same than are kept (a new scene's pictures have come and settled), those
    // are painted into the texture once, so that what animates above them repaints less.
    constexpr int kGrowAfterFrames = 60;
    bool grow = false;
    if (layersCount_ > 0 && first > layersCount_) {
        unchangedAbove_ = steadyFrames_ == 0 ? first : std::min(unchangedAbove_, first);
        grow = ++steadyFrames_ >= kGrowAfterFrames;
    } else {
        steadyFrames_ = 0;
    }
    if (layersCount_ == 0 || first < layersCount_ || grow) {
        layersCount_ = grow ? unchangedAbove_ : first;
        steadyFrames_ = 0;
        SDL_SetRenderTarget(renderer_, layers_.get());
        Paint(frame_, nullptr, 0, layersCount_);
        SDL_SetRenderTarget(renderer_, target);
    }
    if (inPlace) {
        SDL_RenderSetClipRect(renderer_, &area);
        SDL_RenderCopy(renderer_, layers_.get(), &area, &area);
        Paint(frame_, &area, layersCount_, n, true);
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // The changed rectangle is made on a scratch texture: the kept layers, then every command
    // above them that touches the rectangle, each painted whole as a full frame paints it (SDL's
    // scaled copy of a picture cut by a clip would sample it a little differently). Then only the
    // rectangle goes to the target, 1:1.
    SDL_SetRenderTarget(renderer_, scratch_.get());
    SDL_RenderSetClipRect(renderer_, &area);
    SDL_RenderCopy(renderer_, layers_.get(), &area, &area);
    SDL_RenderSetClipRect(renderer_, nullptr);
    Paint(frame_, &area, layersCount_, n);
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, &area);
    SDL_RenderCopy(renderer_, scratch_.get(), &area, &area);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// ---------------------------------------------------------------- drawing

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
        } else if (software_) {
            // Kept filtered copies are found by size (TransformedCopy): a size on a 1/16 pixel
            // grid keeps the float rounding of each angle's matrix from making a new one.
            float qw = std::round(w * 16) / 16, qh = std::round(h * 16) / 16;
            dst = {c.x - qw * 0.5f, c.y - qh * 0.5f, qw, qh};
        }
        double degrees = angle * 180.0 / 3.14159265358979;
        // A turned picture is drawn at whole degrees: its corners move at most about a pixel a
        // degree, and the filtered copies of a spinning picture are made once (TransformedCopy).
        if (software_) degrees = std::round(degrees);
        RecordCopy(tex, src, dst, degrees, mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE, color);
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
    RecordGeometry(tex, v, 4, kIndices, 6);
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
    std::vector<int> idx;
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    RecordGeometry(tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                   static_cast<int>(idx.size()));
}

bool SceneRenderer::ImageInputs::operator==(const ImageInputs& o) const {
    auto same = [](const SDL_Rect& p, const SDL_Rect& q) {
        return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
    };
    return m.a == o.m.a && m.b == o.m.b && m.c == o.m.c && m.d == o.m.d && m.tx == o.m.tx && m.ty == o.m.ty &&
           pivot.x == o.pivot.x && pivot.y == o.pivot.y && size.x == o.size.x && size.y == o.size.y &&
           color.r == o.color.r && color.g == o.color.g && color.b == o.color.b && color.a == o.color.a &&
           fillAmount == o.fillAmount && sprite == o.sprite && fill == o.fill && fromEnd == o.fromEnd &&
           preserveAspect == o.preserveAspect && clipped == o.clipped && (!clipped || same(clip, o.clip)) &&
           blend == o.blend;
}

void SceneRenderer::Replay(const Recorded& r) {
    const int vertexBase = static_cast<int>(frame_.vertices.size()),
              indexBase = static_cast<int>(frame_.indices.size());
    for (Command c : r.commands) {
        c.vertex += vertexBase;
        c.index += indexBase;
        frame_.commands.push_back(c);
    }
    frame_.vertices.insert(frame_.vertices.end(), r.vertices.begin(), r.vertices.end());
    frame_.indices.insert(frame_.indices.end(), r.indices.begin(), r.indices.end());
}

void SceneRenderer::KeepSince(const Span& base, Recorded& r) const {
    r.commands.assign(frame_.commands.begin() + base.commands, frame_.commands.end());
    for (Command& c : r.commands) {
        c.vertex -= base.vertices;
        c.index -= base.indices;
    }
    r.vertices.assign(frame_.vertices.begin() + base.vertices, frame_.vertices.end());
    r.indices.assign(frame_.indices.begin() + base.indices, frame_.indices.end());
}

void SceneRenderer::DrawImage(GameObject& o, Image& img, const Affine2& m, ImageMemo* kept) {
    if (planning_ || !keepRecordedImages || !kept) {
        lastTexture_ = {};
        return RecordImage(o, img, m);
    }
    ImageInputs in;
    in.m = m;
    in.pivot = o.pivot, in.size = o.size;
    in.color = img.color;
    in.fillAmount = img.fillAmount;
    in.sprite = img.sprite ? img.sprite->id : 0;
    in.fill = img.fillMethod;
    in.fromEnd = img.fillFromEnd, in.preserveAspect = img.preserveAspect;
    in.clipped = clipped_, in.clip = clip_;
    in.blend = blend_;
    ImageMemo& memo = *kept;
    if (memo.valid && memo.trims == sprites_.Trims() && memo.in == in) {
        Replay(memo.recorded);
        if (memo.texture.entry) sprites_.Touch(memo.texture.entry);
        stats_.images += memo.images;
        ++stats_.imagesKept;
        return;
    }
    const Span base = Here();
    const int errors = stats_.errors, images = stats_.images;
    lastTexture_ = memo.texture;
    texture_ = {};
    leftOut_ = false;
    RecordImage(o, img, m);
    memo.in = in;
    memo.valid = stats_.errors == errors && !leftOut_;
    memo.trims = sprites_.Trims();
    memo.texture = texture_;
    memo.images = stats_.images - images;
    KeepSince(base, memo.recorded);
}

void SceneRenderer::RecordImage(GameObject& o, Image& img, const Affine2& m) {
    if (img.color->a <= 0) return;
    const Vec2 &pivot = o.pivot, &size = o.size;
    float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    float x1 = x0 + size.x, y1 = y0 + size.y;
    SDL_Texture* tex = nullptr;
    try {
        if (img.sprite && img.preserveAspect) {
            Vec2 n = sprites_.NaturalSize(*img.sprite, lastTexture_);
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
            // Flat (a popup closed to a line): it covers no pixel, so its picture is not made until
            // it opens (a scene's start then rasterises only what shows).
            if (dw < 0.5f || dh < 0.5f) return;
            if (planning_) return sprites_.Prefetch(*img.sprite, dw, dh);
            // On a warm start the window's very first frame leaves it out even when its pixels are
            // ready (read from the pixel cache): painting it scaled would take longer than the rest
            // of that frame.
            if (!waitForLargePictures && dw * dh * 4 > static_cast<float>(frame_.width) * frame_.height &&
                ((drawCount_ == 0 && warmStart_) || !sprites_.Ready(*img.sprite, dw, dh))) {
                leftOut_ = true;
                ++leftOutCount_;
                return;
            }
            texture_ = sprites_.Get(*img.sprite, dw, dh, lastTexture_);
            tex = texture_.texture;
        }
    } catch (const std::exception& e) {
        if (!planning_) ReportOnce(img.sprite->id, e.what());  // the drawing walk reports it
        return;
    }
    if (planning_) return;
    SDL_Color color = ToSdlColor(img.color);
    float f = std::clamp(img.fillAmount.Value(), 0.0f, 1.0f);
    FillMethod method = f >= 1 ? FillMethod::None : img.fillMethod.Value();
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
    if (txt.text->empty() || txt.color->a <= 0 || txt.fontSize <= 0) return;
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
        key.outlineRgba = (uint32_t{Channel(txt.outlineColor->a)} << 24) | Rgb(txt.outlineColor);
    }
    key.align = txt.hAlign;
    if (planning_) {
        try {
            texts_.Prefetch(key);
        } catch (const std::exception&) {
            // the drawing walk reports it
        }
        return;
    }
    TextCache::Texture t;
    try {
        t = texts_.Get(key);
    } catch (const std::exception& e) {
        ++stats_.errors;
        if (reportedText_.insert(e.what()).second) Log::Error(e.what());
        return;
    }
    if (!t.texture) return;
    const Vec2 &pivot = o.pivot, &size = o.size;
    float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    float x1 = x0 + size.x, y1 = y0 + size.y;
    float bw = t.width / raster, bh = t.height / raster;
    if (float fit = std::min(size.x / bw, size.y / bh);
        txt.shrinkToFit && fit < 1 && size.x > 0 && size.y > 0) {
        // Rendered again at the smaller size, so that the glyphs stay sharp; what rounding leaves
        // over is taken off by scaling.
        key.pixelSize = std::max(1, static_cast<int>(std::floor(static_cast<float>(key.pixelSize) * fit)));
        if (key.outlinePixels > 0)
            key.outlinePixels = std::max(1, static_cast<int>(std::lround(txt.outlineWidth * raster * fit)));
        try {
            if (TextCache::Texture small = texts_.Get(key); small.texture) t = small;
        } catch (const std::exception& e) {
            ++stats_.errors;
            if (reportedText_.insert(e.what()).second) Log::Error(e.what());
        }
        bw = t.width / raster, bh = t.height / raster;
        if (float rest = std::min(size.x / bw, size.y / bh); rest < 1) bw *= rest, bh *= rest;
    }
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
    Quad(t.texture, mm, left, top - bh, left + bw, top, 0, 1, 1, 0, {255, 255, 255, Channel(txt.color->a)});
}

std::vector<SDL_Vertex> MeshVertices(const Mesh::Batch& batch, const Affine2& m, int textureWidth,
                                     int textureHeight) {
    std::vector<SDL_Vertex> out(batch.vertices.size());
    const float du = textureWidth > 2 ? 1.0f / textureWidth : 0,
                dv = textureHeight > 2 ? 1.0f / textureHeight : 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const Mesh::Vertex& v = batch.vertices[i];
        Vec2 p = m.Apply(v.position);
        out[i] = {{p.x, p.y},
                  ToSdlColor(v.color),
                  {std::clamp(v.uv.x, du, 1 - du), std::clamp(v.uv.y, dv, 1 - dv)}};
    }
    return out;
}

std::vector<int> MeshTriangles(const Mesh::Batch& batch, const std::vector<SDL_Vertex>& vertices) {
    std::vector<int> out;
    out.reserve(batch.indices.size());
    const int count = static_cast<int>(vertices.size());
    for (size_t i = 0; i + 2 < batch.indices.size(); i += 3) {
        int a = batch.indices[i], b = batch.indices[i + 1], c = batch.indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        SDL_FPoint p = vertices[static_cast<size_t>(a)].position,
                   q = vertices[static_cast<size_t>(b)].position,
                   r = vertices[static_cast<size_t>(c)].position;
        float area = std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
        float longest = std::max({std::hypot(q.x - p.x, q.y - p.y), std::hypot(r.x - q.x, r.y - q.y),
                                  std::hypot(p.x - r.x, p.y - r.y)});
        // Thinner than a tenth of a pixel across its longest side.
        if (!(area > 0.05f * longest)) continue;
        out.insert(out.end(), {a, b, c});
    }
    // SDL's software renderer draws two triangles in a row that make an upright rectangle as a
    // scaled copy of the picture, which leaves a stray column of texels at the copy's edge: the
    // triangles go every other one first, so that no two in a row make a rectangle.
    std::vector<int> reordered;
    reordered.reserve(out.size());
    for (size_t start : {size_t{0}, size_t{3}})
        for (size_t i = start; i + 2 < out.size(); i += 6)
            reordered.insert(reordered.end(), {out[i], out[i + 1], out[i + 2]});
    return reordered;
}

namespace {

bool SameMap(const Affine2& p, const Affine2& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
}

bool SameBatches(const std::vector<Mesh::Batch>& a, const std::vector<Mesh::Batch>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Mesh::Batch &x = a[i], &y = b[i];
        if (x.sprite != y.sprite || x.pictureSize != y.pictureSize || x.opaque != y.opaque ||
            x.vertices.size() != y.vertices.size() || x.indices != y.indices ||
            (!x.vertices.empty() &&  // an empty vector's data() may be null, which memcmp may not take
             std::memcmp(x.vertices.data(), y.vertices.data(), x.vertices.size() * sizeof(Mesh::Vertex)) !=
                 0))
            return false;
    }
    return true;
}

}  // namespace

void SceneRenderer::DrawMesh(Mesh& mesh, const Affine2& m, MeshMemo* kept) {
    if (planning_) return RecordMesh(mesh, m);
    mesh.Refresh();
    if (!kept || !keepRecordedImages) return RecordMesh(mesh, m);
    MeshMemo& memo = *kept;
    if (memo.valid && memo.trims == sprites_.Trims() && SameMap(memo.m, m) && memo.clipped == clipped_ &&
        (!clipped_ || (memo.clip.x == clip_.x && memo.clip.y == clip_.y && memo.clip.w == clip_.w &&
                       memo.clip.h == clip_.h)) &&
        SameBatches(memo.batches, mesh.batches)) {
        Replay(memo.recorded);
        for (const SpriteTextures::Texture& t : memo.textures) {
            if (t.entry) sprites_.Touch(t.entry);
            if (batchAt_ == batchTextures_.size()) batchTextures_.emplace_back();
            batchTextures_[batchAt_++] = t;
        }
        stats_.images += memo.images;
        ++stats_.meshesKept;
        return;
    }
    const Span base = Here();
    const size_t batchBase = batchAt_;
    const int errors = stats_.errors, images = stats_.images;
    RecordMesh(mesh, m);
    memo.valid = stats_.errors == errors;
    memo.m = m;
    memo.clipped = clipped_, memo.clip = clip_;
    memo.trims = sprites_.Trims();
    memo.batches = mesh.batches;
    memo.images = stats_.images - images;
    KeepSince(base, memo.recorded);
    memo.textures.assign(batchTextures_.begin() + static_cast<std::ptrdiff_t>(batchBase),
                         batchTextures_.begin() + static_cast<std::ptrdiff_t>(batchAt_));
}

void SceneRenderer::RecordMesh(Mesh& mesh, const Affine2& m) {
    for (const Mesh::Batch& b : mesh.batches) {
        if (b.vertices.empty() || b.indices.empty()) continue;
        SpriteTextures::Texture tex;
        if (b.sprite) {
            float dw = Length(m.ApplyVector({b.pictureSize.x, 0})),
                  dh = Length(m.ApplyVector({0, b.pictureSize.y}));
            try {
                if (planning_) {
                    sprites_.Prefetch(*b.sprite, dw, dh);
                    continue;
                }
                if (batchAt_ == batchTextures_.size()) batchTextures_.emplace_back();
                SpriteTextures::Texture& kept = batchTextures_[batchAt_++];
                tex = sprites_.Get(*b.sprite, dw, dh, keepRecordedImages ? kept : SpriteTextures::Texture{});
                kept = tex;
            } catch (const std::exception& e) {
                if (!planning_) ReportOnce(b.sprite->id, e.what());
                continue;
            }
        }
        if (planning_) continue;
        std::vector<SDL_Vertex> v = MeshVertices(b, m, tex.width, tex.height);
        std::vector<int> triangles = MeshTriangles(b, v);
        if (triangles.empty()) continue;
        // Untextured triangles blend by their vertices' alpha; opaque ones need not blend.
        bool solid = !tex.texture &&
                     std::all_of(v.begin(), v.end(), [](const SDL_Vertex& p) { return p.color.a == 255; });
        SetBlend(solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        RecordGeometry(tex.texture, v.data(), static_cast<int>(v.size()), triangles.data(),
                       static_cast<int>(triangles.size()), b.opaque);
        SetBlend(SDL_BLENDMODE_BLEND);
        ++stats_.images;
    }
}

SceneRenderer::DrawnParts SceneRenderer::PartsOf(const Component& c) {
    // What a component is, for drawing, is a matter of its class alone: asked once per class.
    const std::type_info* type = &typeid(c);
    for (auto& [t, parts] : partsByType_)
        if (t == type) return parts;
    DrawnParts parts = 0;
    if (dynamic_cast<const Image*>(&c)) parts |= kImagePart;
    if (dynamic_cast<const Text*>(&c)) parts |= kTextPart;
    if (dynamic_cast<const Button*>(&c)) parts |= kButtonPart;
    if (dynamic_cast<const RectMask*>(&c)) parts |= kMaskPart;
    if (dynamic_cast<const Mesh*>(&c)) parts |= kMeshPart;
    partsByType_.emplace_back(type, parts);
    return parts;
}

SceneRenderer::Node& SceneRenderer::NodeFor(const GameObject& o) {
    GameObject::DrawerSlot& slot = o.Slot();
    auto valid = [&](uint32_t i) { return i < nodes_.size() && nodes_[i].serial == o.Serial(); };
    if (slot.drawer == serial_ && valid(slot.index)) return nodes_[slot.index];
    const bool mine = serial_ == holder_.load();
    if (slot.drawer != serial_) {
        auto it = otherNodes_.find(&o);
        if (it != otherNodes_.end() && valid(it->second)) {
            const uint32_t i = it->second;
            if (mine) {
                slot = {serial_, i};
                otherNodes_.erase(it);
            }
            return nodes_[i];
        }
    }
    const auto i = static_cast<uint32_t>(nodes_.size());
    Node& n = nodes_.emplace_back();
    n.object = &o;
    n.serial = o.Serial();
    if (mine)
        slot = {serial_, i};
    else
        otherNodes_[&o] = i;
    return n;
}

void SceneRenderer::DropUnseenNodes() {
    // Every shown object was walked in this draw: the nodes of the others go (their objects may be
    // gone). The objects of those kept are alive and are told their new places.
    std::deque<Node> kept;
    otherNodes_.clear();
    for (Node& n : nodes_) {
        if (n.seen != drawCount_) continue;
        const auto i = static_cast<uint32_t>(kept.size());
        GameObject::DrawerSlot& slot = n.object->Slot();
        if (slot.drawer == serial_)
            slot.index = i;
        else
            otherNodes_[n.object] = i;
        kept.push_back(std::move(n));
    }
    nodes_.swap(kept);
    nodesAfterCleanup_ = nodes_.size();
}

SceneRenderer::Span SceneRenderer::Here() const {
    return {static_cast<int>(frame_.commands.size()), static_cast<int>(frame_.vertices.size()),
            static_cast<int>(frame_.indices.size())};
}

bool SceneRenderer::Walk(GameObject& o, const Affine2& parentWorld, const Affine2& parentPress,
                         const Clip& clip, const Place& place) {
    // The same walk as ForEachShownInDrawOrder (parents before children, siblings in order),
    // carrying down what the drawing of a subtree depends on: the world matrix, press feedback
    // and mask clips.
    if (!o.ActiveSelf() || o.IsDestroyed()) return true;
    const Span start = Here();
    Node* node = nullptr;
    Place below;
    if (!planning_) {
        node = &NodeFor(o);
        node->seen = drawCount_;
        // Its span is in the frame before when its parent's is and the parent's walk that made
        // that span placed it.
        const bool placed = place.oldValid && node->walk != 0 && node->parentWalk == place.oldWalk;
        const Span old = place.oldBase + node->at, end = old + node->count;
        const bool inShown = old.commands >= 0 && old.vertices >= 0 && old.indices >= 0 &&
                             static_cast<size_t>(end.commands) <= shown_.commands.size() &&
                             static_cast<size_t>(end.vertices) <= shown_.vertices.size() &&
                             static_cast<size_t>(end.indices) <= shown_.indices.size();
        if (placed && inShown && trusted_ && node->reusable && o.SubtreeChangedAt() <= lastEpoch_ &&
            SameMap(node->parentWorld, parentWorld) && SameMap(node->parentPress, parentPress) &&
            node->clip.on == clip.on &&
            (!clip.on || (node->clip.x0 == clip.x0 && node->clip.y0 == clip.y0 && node->clip.x1 == clip.x1 &&
                          node->clip.y1 == clip.y1))) {
            const auto from = static_cast<size_t>(old.commands),
                       n = static_cast<size_t>(node->count.commands);
            const int dv = start.vertices - old.vertices, di = start.indices - old.indices;
            for (size_t i = from; i < from + n; ++i) {
                Command c = shown_.commands[i];
                c.vertex += dv;
                c.index += di;
                frame_.commands.push_back(c);
            }
            frame_.vertices.insert(frame_.vertices.end(), shown_.vertices.begin() + old.vertices,
                                   shown_.vertices.begin() + old.vertices + node->count.vertices);
            frame_.indices.insert(frame_.indices.end(), shown_.indices.begin() + old.indices,
                                  shown_.indices.begin() + old.indices + node->count.indices);
            inPlace_.resize(static_cast<size_t>(start.commands), 0);
            inPlace_.resize(frame_.commands.size(), old == start);
            node->at = start - place.newBase;
            node->parentWalk = place.newWalk;
            stats_.images += node->images;
            stats_.imagesKept += node->images;
            stats_.texts += node->texts;
            ++stats_.subtreesKept;
            return true;
        }
        below = {old, placed, node->walk, start, ++walks_};
        node->walk = below.newWalk;
        node->at = start - place.newBase;
        node->parentWalk = place.newWalk;
        node->parentWorld = parentWorld;
        node->parentPress = parentPress;
        node->clip = clip;
    }
    ++stats_.objectsWalked;
    const int errors = stats_.errors, leftOut = leftOutCount_, images = stats_.images, texts = stats_.texts;
    // The first component of each kind, as GetComponent finds it.
    Image* img = nullptr;
    Text* txt = nullptr;
    Button* button = nullptr;
    Mesh* mesh = nullptr;
    bool mask = false;
    for (auto& c : o.Components()) {
        DrawnParts parts = PartsOf(*c);
        if (parts == 0) continue;
        if ((parts & kImagePart) && !img) img = static_cast<Image*>(c.get());
        if ((parts & kTextPart) && !txt) txt = static_cast<Text*>(c.get());
        if ((parts & kButtonPart) && !button) button = static_cast<Button*>(c.get());
        if ((parts & kMeshPart) && !mesh) mesh = static_cast<Mesh*>(c.get());
        if (parts & kMaskPart) mask = true;
    }
    const Vec2 &pivot = o.pivot, &size = o.size;
    Affine2 world = o.Parent() ? parentWorld * o.LocalMatrix() : o.LocalMatrix();
    Affine2 press = parentPress;
    if (button && button->IsPressed() && button->pressedScale != 1) {
        float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
        Vec2 centre =
            parentPress.Apply((world.Apply({x0, y0}) + world.Apply({x0 + size.x, y0 + size.y})) * 0.5f);
        press = ScaleAbout(centre, button->pressedScale) * parentPress;
    }
    Affine2 m = view_.CanvasToPixel() * press * world;
    bool hasSize = size.x > 0 && size.y > 0;
    if (hasSize) {
        if (img && UseClip(img->maskable ? clip : Clip{})) {
            // A picture that keeps upright is drawn flipped top to bottom once a turn would put
            // its top below its bottom: turned half round it faces the other way, head up.
            Affine2 im = m;
            if (img->keepUpright && m.d > 1e-3f * std::sqrt(m.c * m.c + m.d * m.d)) {
                im.c = -m.c;
                im.d = -m.d;
            }
            DrawImage(o, *img, im, node ? &node->image : nullptr);
        }
        if (txt && UseClip(txt->maskable ? clip : Clip{})) DrawText(o, *txt, m);
    }
    if (mesh && UseClip(mesh->maskable ? clip : Clip{})) DrawMesh(*mesh, m, node ? &node->mesh : nullptr);
    Clip inner = clip;
    if (mask) {
        float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
        Vec2 p[4] = {m.Apply({x0, y0}), m.Apply({x0 + size.x, y0}), m.Apply({x0 + size.x, y0 + size.y}),
                     m.Apply({x0, y0 + size.y})};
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
    // Drawing changes nothing in the scene: the children are walked where they stand. A mesh is
    // drawn anew every frame, so a subtree that holds one is never kept.
    bool reusable = mesh == nullptr;
    for (auto& ch : o.Children()) reusable = Walk(*ch, world, press, inner, below) && reusable;
    reusable = reusable && stats_.errors == errors && leftOutCount_ == leftOut;
    if (!node) return reusable;
    node->count = Here() - start;
    node->reusable = reusable;
    node->images = stats_.images - images;
    node->texts = stats_.texts - texts;
    return reusable;
}

void SceneRenderer::DrawCameras(Engine& engine) {
    auto cameras = ShownCameras(engine);
    if (cameras.empty()) return;
    auto tiles = ShownTiles(engine);
    SetBlend(SDL_BLENDMODE_BLEND);
    for (Camera* cam : cameras) {
        Rect r = cam->PixelRect();
        SDL_Rect vp{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                    static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
        if (vp.w <= 0 || vp.h <= 0) continue;
        SetClip(&vp);
        RecordFill({static_cast<float>(vp.x), static_cast<float>(vp.y), static_cast<float>(vp.w),
                    static_cast<float>(vp.h)},
                   ToSdlColor(cam->backgroundColor));
        for (TileRenderer* tile : tiles) {
            Bounds b = tile->GetBounds();
            Vec2 lo = cam->WorldToScreenPoint({b.min.x, 0, b.max.z});  // top-left on screen
            Vec2 hi = cam->WorldToScreenPoint({b.max.x, 0, b.min.z});
            SDL_Color c = ToSdlColor(tile->material.color);
            if (c.a == 0) continue;
            RecordFill({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, c);
            ++stats_.tiles;
        }
    }
    SetClip(nullptr);
}

void SceneRenderer::DrawLabels() {
    SetClip(nullptr);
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

std::string SceneRenderer::EncodeStartPictures(const std::vector<StartPicture>& pictures) {
    std::string out;
    char size[64];
    for (const StartPicture& p : pictures) {
        std::snprintf(size, sizeof size, "%.1f %.1f ", p.width, p.height);
        out += size + p.path + "\n";
    }
    return out;
}

std::vector<SceneRenderer::StartPicture> SceneRenderer::DecodeStartPictures(const std::string& text) {
    std::vector<StartPicture> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        StartPicture p;
        if (!(in >> p.width >> p.height) || !(p.width > 0 && p.height > 0) || p.width > 1e5f ||
            p.height > 1e5f)
            continue;  // not a line this renderer wrote
        std::getline(in >> std::ws, p.path);
        if (!p.path.empty()) out.push_back(std::move(p));
    }
    return out;
}

void SceneRenderer::KeepStartPictures(std::string path) {
    startPicturesPath_ = std::move(path);
    std::string error;
    if (auto text = ReadTextFile(startPicturesPath_, &error)) startPictures_ = DecodeStartPictures(*text);
    sprites_.onGet = [this](const SpriteAsset& sprite, float w, float h) {
        if (startStage_ != StartStage::Recording || sprite.path.empty() || view_.scale <= 0) return;
        // One line per texture: the bucket a later start with the same view makes.
        if (!startSeen_.insert({sprite.id, SpriteTextures::SizeBucket(std::max(w, h))}).second) return;
        startPictures_.push_back({sprite.path, w / view_.scale, h / view_.scale});
    };
}

void SceneRenderer::UsePixelCache(std::unique_ptr<PixelCache> cache, bool warm) {
    pixelCache_ = std::move(cache);
    warmStart_ = warm;
    sprites_.UsePixelCache(pixelCache_.get());
    texts_.UsePixelCache(pixelCache_.get());
}

void SceneRenderer::KeepStartPicturesStep(Engine& engine) {
    if (pixelCache_ && (startPicturesPath_.empty() || startStage_ == StartStage::Kept) &&
        sprites_.Pending() == 0 && texts_.Pending() == 0) {
        sprites_.UsePixelCache(nullptr);
        texts_.UsePixelCache(nullptr);
        pixelCache_->Close();
    }
    if (startPicturesPath_.empty() || startStage_ == StartStage::Kept) return;
    if (drawCount_ == 1) {
        // From the second frame on: the first scene's own pictures come first.
        for (const StartPicture& p : startPictures_) {
            try {
                sprites_.Warm(*SpriteCache::Load(p.path), p.width * view_.scale, p.height * view_.scale);
            } catch (const std::exception&) {
                // Gone since: nothing to make.
            }
        }
    }
    if (startStage_ == StartStage::Recording) {
        // The second scene's first frame is drawn: what it drew is what the next start makes early.
        startStage_ = StartStage::Kept;
        std::string error;
        if (!DiskPrefFile(startPicturesPath_).Write(EncodeStartPictures(startPictures_), &error))
            Log::Write("the start's pictures are not kept: " + error);
    } else if (engine.SceneLoads() >= 2) {
        startStage_ = StartStage::Recording;
        startPictures_.clear();
    }
}

bool SceneRenderer::Draw(Engine& engine, int width, int height) {
    stats_ = {};
    view_ = CanvasView::Fit(width, height);
    SetScreenSize(view_.outputWidth, view_.outputHeight);
    KeepStartPicturesStep(engine);

    frame_.commands.clear();
    frame_.vertices.clear();
    frame_.indices.clear();
    inPlace_.clear();
    // A command's bounds are cut to the target: kept commands are of a target of the same size.
    if (shown_.width != width || shown_.height != height) {
        nodes_.clear();
        otherNodes_.clear();
        recorded_ = false;
    }
    batchAt_ = 0;
    leftOutCount_ = 0;
    // Changes stamped from here on are the next draw's. Kept subtrees are taken only while no
    // Watched field was written and no texture was dropped since the last draw (a dropped one's
    // address may be a new picture's).
    const uint64_t epoch = BeginChangeEpoch(), writes = SceneWrites();
    uint64_t none = 0;
    holder_.compare_exchange_strong(none, serial_);
    const bool trimmed = sprites_.Trims() != lastSpriteTrims_ || texts_.Trims() != lastTextTrims_;
    trusted_ = recorded_ && keepRecordedImages && writes == lastWrites_ && !trimmed &&
               plannedLoads_ == engine.SceneLoads();
    lastWrites_ = writes;
    frame_.width = width;
    frame_.height = height;
    SetClip(nullptr);
    SDL_Color bar = ToSdlColor(barColor), bg = ToSdlColor(canvasColor);
    SetBlend(SDL_BLENDMODE_NONE);
    RecordClear({bar.r, bar.g, bar.b, 255});
    RecordFill({view_.left, view_.top, view_.Width(), view_.Height()}, {bg.r, bg.g, bg.b, 255});

    DrawCameras(engine);

    canvasClip_ = {true, view_.left, view_.top, view_.left + view_.Width(), view_.top + view_.Height()};
    const auto& roots = engine.Roots();
    // A new scene's first frame names many pictures not made yet. A first walk asks the workers
    // for all of them and makes the texts meanwhile; the drawing walk then waits only for what
    // is not done, so the frame takes about as long as its slowest picture, not all of them in turn.
    if (plannedLoads_ != engine.SceneLoads()) {
        plannedLoads_ = engine.SceneLoads();
        planning_ = true;
        for (auto& r : roots) Walk(*r, Affine2{}, Affine2{}, Clip{}, Place{});
        planning_ = false;
    }
    const Place top{{}, recorded_, rootsWalk_, {}, ++walks_};
    for (auto& r : roots) Walk(*r, Affine2{}, Affine2{}, Clip{}, top);
    rootsWalk_ = top.newWalk;
    recorded_ = true;
    lastEpoch_ = epoch;
    SetClip(nullptr);
    batchTextures_.resize(batchAt_);
    if (!trusted_) {
        // Every shown object was walked: the others' nodes go (and an object's address may be
        // taken by a new one, whose serial is another).
        if (nodes_.size() > 2 * nodesAfterCleanup_ + 64) DropUnseenNodes();
    } else if (nodes_.size() > 4 * nodesAfterCleanup_ + 256) {
        recorded_ = false;  // the next draw walks everything and lets the nodes of the gone go
    }

    RunGui(engine, gui_);
    DrawLabels();

    // The textures the frame names stay alive until EndFrame, and the ones the shown frame named
    // were all used by the frame before: a texture address means the same picture in both lists.
    SDL_Rect whole{0, 0, width, height};
    // A texture dropped at the end of the last frame may have been one that a kept subtree drew
    // and that was not asked for again: its address may now be another picture's.
    bool all =
        reuse_ == Reuse::None || !targetValid_ || shown_.width != width || shown_.height != height || trimmed;
    size_t first = 0;
    painted_ = whole;
    if (!all) painted_ = Changed(shown_, frame_, &first);
    if (painted_) {
        if (all || reuse_ != Reuse::Incremental) {
            painted_ = whole;
            layersCount_ = 0;
            Paint(frame_, nullptr, 0, frame_.commands.size());
        } else {
            PaintKept(*painted_, first);
        }
    }
    std::swap(shown_, frame_);
    targetValid_ = reuse_ != Reuse::None;

    // Also the copies of pictures that are gone: their serials are never asked for again.
    TrimLeastRecentlyUsed(transformed_, transformedBytes_, transformedBudgetBytes, drawCount_);
    ++drawCount_;
    sprites_.EndFrame();
    texts_.EndFrame();
    lastSpriteTrims_ = sprites_.Trims();
    lastTextTrims_ = texts_.Trims();
    return painted_.has_value();
}

}  // namespace platform
