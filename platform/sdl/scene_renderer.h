// Draws the scene as it stands after Engine::Step: the top-down cameras' tiles over the whole
// window, then the letterboxed canvas (images and texts in drawing order, clipped by masks, with
// press feedback), then the immediate-mode GUI labels.
#pragma once

#include <SDL.h>

#include <atomic>
#include <compare>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdl/canvas_view.h"
#include "platform/sdl/pixel_cache.h"
#include "platform/sdl/sprite_textures.h"
#include "platform/sdl/text_cache.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui.h"

namespace platform {

struct RenderStats {
    int images = 0;  // images drawn (a culled or empty one is not counted)
    int texts = 0;
    int tiles = 0;
    int labels = 0;
    int errors = 0;         // sprites or texts that could not be drawn (each logged once)
    int copiesMade = 0;     // scaled or turned copies filtered and kept (see TransformedCopy)
    int imagesKept = 0;     // images whose commands were the last frame's (keepRecordedImages)
    int objectsWalked = 0;  // shown objects visited (those of a kept subtree are not)
    int subtreesKept = 0;   // subtrees whose commands were the last frame's, taken without a walk
    int meshesKept = 0;     // meshes whose commands were the last frame's (see MeshMemo)
};

class SceneRenderer {
  public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    Color barColor = Color::Hex(0x2B2340);     // the letterbox around the canvas
    Color canvasColor = Color::Hex(0x8ED1FC);  // under the canvas's own pictures

    // How rectangles are drawn: SDL_RenderGeometry (batched, fast on a GPU) or SDL_RenderCopyExF
    // (filtered when turned, on the software renderer too). Auto: copies on the software
    // renderer, geometry elsewhere. Radial fills and untextured shapes always use geometry.
    enum class QuadPath { Auto, Geometry, Copy };
    void SetQuadPath(QuadPath path);
    QuadPath GetQuadPath() const { return quadPath_; }

    // What a draw may take from the target's pixels as the last draw left them. None: every draw
    // paints everything. SkipUnchanged: a draw whose picture is exactly the last one's paints
    // nothing (the target still shows it). Incremental: besides, a changed picture is repainted only
    // inside the rectangle that changed; for targets that keep their pixels between draws, such
    // as a software renderer's window surface. The pixels come out the same in every mode.
    enum class Reuse { None, SkipUnchanged, Incremental };
    void SetReuse(Reuse reuse) { reuse_ = reuse; }
    Reuse GetReuse() const { return reuse_; }
    // The target lost its pixels (exposed, resized, read back): the next draw paints everything.
    void Invalidate() { targetValid_ = false; }
    // The pixel format of the target (Incremental keeps the frame's unchanging bottom layers in a
    // texture of this format, so that copying them back is exact).
    void SetTargetFormat(Uint32 format) { targetFormat_ = format; }

    // Draws into the renderer's current target, taken to be width x height pixels. Sets the
    // screen size (platform::ScreenWidth) and runs the GUI step. Only the subtrees that changed
    // since the last draw are walked (see keepRecordedImages); what is painted depends on Reuse.
    // Returns false when nothing was painted.
    bool Draw(Engine& engine, int width, int height);
    // The part of the target the last draw painted (nothing when it painted nothing).
    const std::optional<SDL_Rect>& LastPainted() const { return painted_; }

    const CanvasView& View() const { return view_; }
    const Gui& LastGui() const { return gui_; }
    const RenderStats& Stats() const { return stats_; }
    SpriteTextures& Sprites() { return sprites_; }
    TextCache& Texts() { return texts_; }
    SDL_Renderer* Handle() const { return renderer_; }

    // Pictures kept from one start for the next. A start's second scene (the home screen after the
    // loading bar) names many pictures in its first frame, each made then. The pictures that frame
    // draws are written to this file after it (a line each: the drawn width and height in canvas
    // units, then the path under the assets); the next start reads them and, from its second
    // frame, makes them in the frames' spare time while its first scene runs
    // (SpriteTextures::Warm), so that the second scene's first frame finds them made.
    // Empty (the default): nothing is read or kept.
    void KeepStartPictures(std::string path);
    // SVG pictures are read from this cache and written to it until the start's pictures are
    // made (the second scene's first frame drawn and nothing left pending), then the cache is
    // closed: files this start did not use are dropped.
    // `warm`: the cache holds the last start's pictures (PixelCache::LooksWarm).
    void UsePixelCache(std::unique_ptr<PixelCache> cache, bool warm);
    PixelCache* Pixels() const { return pixelCache_.get(); }
    struct StartPicture {
        std::string path;
        float width = 0, height = 0;  // drawn, in canvas units
        bool operator==(const StartPicture&) const = default;
    };
    static std::string EncodeStartPictures(const std::vector<StartPicture>& pictures);
    static std::vector<StartPicture> DecodeStartPictures(const std::string& text);

  private:
    struct Clip {
        bool on = false;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels
    };
    // Where a subtree's commands lie in a frame's lists: starts, or lengths.
    struct Span {
        int commands = 0, vertices = 0, indices = 0;
        Span operator+(const Span& o) const {
            return {commands + o.commands, vertices + o.vertices, indices + o.indices};
        }
        Span operator-(const Span& o) const {
            return {commands - o.commands, vertices - o.vertices, indices - o.indices};
        }
        bool operator==(const Span&) const = default;
    };
    // Where the subtree being walked places its children: where its span lay in the last frame
    // (when it was there) and by which walk of it it was recorded, and the same for this frame.
    struct Place {
        Span oldBase;
        bool oldValid = false;
        uint64_t oldWalk = 0;
        Span newBase;
        uint64_t newWalk = 0;
    };
    Span Here() const;
    // False when something below could not be drawn as it should (a picture missing, left out
    // or failing, a mesh, which is drawn anew every frame): the subtree is not kept.
    bool Walk(GameObject& o, const Affine2& parentWorld, const Affine2& press, const Clip& clip,
              const Place& place);
    using DrawnParts = uint8_t;
    static constexpr DrawnParts kImagePart = 1, kTextPart = 2, kButtonPart = 4, kMaskPart = 8, kMeshPart = 16;
    DrawnParts PartsOf(const Component& c);
    std::vector<std::pair<const std::type_info*, DrawnParts>> partsByType_;
    struct ImageMemo;
    void DrawImage(GameObject& o, Image& img, const Affine2& m, ImageMemo* memo);
    void RecordImage(GameObject& o, Image& img, const Affine2& m);
    void DrawText(GameObject& o, Text& txt, const Affine2& m);
    struct MeshMemo;
    void DrawMesh(Mesh& mesh, const Affine2& m, MeshMemo* kept);
    void RecordMesh(Mesh& mesh, const Affine2& m);
    void DrawCameras(Engine& engine);
    void DrawLabels();
    bool UseClip(const Clip& c);  // false when nothing is left visible
    void Quad(SDL_Texture* tex, const Affine2& m, float x0, float y0, float x1, float y1, float u0, float v0,
              float u1, float v1, SDL_Color color);
    void RadialFan(SDL_Texture* tex, const Affine2& m, float x0, float y0, float x1, float y1, float amount,
                   bool clockwise, SDL_Color color);
    void ReportOnce(uint64_t key, const std::string& message);

    // A frame is recorded as a list of drawing commands first, then painted, so that it can be
    // compared with the frame the target shows.
    struct Command {
        enum class Kind : uint8_t { Clear, Fill, Copy, Geometry };
        Kind kind = Kind::Fill;
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;  // of fills and untextured geometry
        bool clipped = false;
        SDL_Rect clip{};
        SDL_Texture* texture = nullptr;
        SDL_Color color{};  // of a clear or fill; a copy's colour and alpha modulation
        SDL_FRect rect{};   // a fill's rectangle, a copy's destination
        SDL_Rect src{};
        double angle = 0;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        int vertex = 0, vertices = 0, index = 0, indices = 0;  // geometry, in the list's arrays
        bool opaqueTexture = false;                            // geometry drawn from its texture unblended
        SDL_Rect bounds{};                                     // every pixel it may touch
    };
    struct CommandList {
        std::vector<Command> commands;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        int width = 0, height = 0;
    };
    void SetClip(const SDL_Rect* rect);
    void SetBlend(SDL_BlendMode mode) { blend_ = mode; }
    void RecordClear(SDL_Color color);
    void RecordFill(const SDL_FRect& rect, SDL_Color color);
    void RecordCopy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                    SDL_RendererFlip flip, SDL_Color color);
    void RecordGeometry(SDL_Texture* tex, const SDL_Vertex* v, int count, const int* idx, int indices,
                        bool opaqueTexture = false);
    void Push(Command c);
    bool Same(const CommandList& a, size_t i, const CommandList& b, size_t j) const;
    std::optional<SDL_Rect> Changed(const CommandList& before, const CommandList& after, size_t* first) const;
    // Paints the commands from..to that touch area (all of them without one); clipped to the area
    // when clipToArea, else each painted whole.
    void Paint(const CommandList& list, const SDL_Rect* area, size_t from, size_t to,
               bool clipToArea = false);
    void PaintKept(const SDL_Rect& area, size_t first);
    // An opaque fill, unclipped, over the whole of the list's target.
    static bool CoversTarget(const CommandList& list, const Command& c);

    // On the software renderer a scaled or turned copy is filtered by SDL each time it is painted.
    // The filtered picture is made once instead, by the same SDL copy without blending onto a clear
    // texture, and kept by (picture, source rectangle, size, angle, flip): painting it is then a
    // plain 1:1 blit with the copy's colour and blending, which gives the same pixels, clipped or
    // not. Turned copies are recorded at whole degrees, so that a spinning picture comes round to
    // pictures already made.
    struct Transformed {
        TexturePtr texture;
        int x = 0, y = 0, width = 0, height = 0;  // relative to the copy's destination, in whole pixels
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    struct TransformKey {
        uintptr_t picture;  // the source texture's serial (an address can be reused by a new texture)
        int sx, sy, sw, sh;
        float w, h;
        double angle;
        int flip;
        auto operator<=>(const TransformKey&) const = default;
    };
    // Nothing when no copy is kept and the copy is not turned and painted whole (clip: the
    // clip it is painted with, if any): SDL's copy then gives the same pixels.
    const Transformed* TransformedCopy(const Command& c, const SDL_Rect* clip);

    // What an image's commands are made from. A frame draws the same pictures in the same order
    // as the one before unless something changed, so the n-th image of a frame is held against
    // the n-th of the last one: when everything it is drawn from is the same, its commands are
    // the last frame's, taken as they were (no texture lookup, no geometry), and only what
    // animates is recorded anew.
    struct ImageInputs {
        Affine2 m;
        Vec2 pivot, size;
        Color color;
        float fillAmount = 1;
        uint64_t sprite = 0;
        FillMethod fill = FillMethod::None;
        bool fromEnd = false, preserveAspect = false, clipped = false;
        SDL_Rect clip{};
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        bool operator==(const ImageInputs& o) const;
    };
    // Commands kept from a frame, their geometry offsets into the arrays kept with them.
    struct Recorded {
        std::vector<Command> commands;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    // Appends them to the frame being recorded; keeps what the frame recorded since base.
    void Replay(const Recorded& r);
    void KeepSince(const Span& base, Recorded& r) const;
    struct ImageMemo {
        ImageInputs in;
        bool valid = false;  // not when the picture could not be drawn (it is reported each frame)
        Recorded recorded;
        SpriteTextures::Texture texture;  // the sprite's, kept alive by SpriteTextures::Touch
        uint64_t trims = 0;               // SpriteTextures::Trims when it was recorded
        int images = 0;                   // what it adds to the stats
    };
    // The same for a mesh: while its batches, after its Refresh, are what they were, drawn through
    // the same map and clip, its commands are the last frame's (no vertices mapped, no triangles
    // sorted out). The batches are compared whole, so a mesh changed in place is recorded anew.
    struct MeshMemo {
        bool valid = false;
        Affine2 m;
        bool clipped = false;
        SDL_Rect clip{};
        uint64_t trims = 0;
        std::vector<Mesh::Batch> batches;
        Recorded recorded;
        std::vector<SpriteTextures::Texture> textures;  // the batches' pictures, in order
        int images = 0;
    };
    // What is kept of each object drawn. A subtree whose objects were stamped no later than the
    // last draw began (GameObject::SubtreeChangedAt), drawn from the same place above as then,
    // takes the span of commands it made in the last frame, without being walked, while no
    // Watched field was written anywhere since (SceneWrites: else every shown object is walked
    // again, each image still taking its memo when drawn from the same things). A child's span is
    // found relative to its parent's, through the walk of the parent that placed it: a subtree
    // copied whole keeps its children where that walk put them.
    struct Node {
        const GameObject* object = nullptr;
        uint64_t serial = 0;      // the object's (GameObject::Serial)
        uint64_t walk = 0;        // the walk of this subtree that made its span
        uint64_t parentWalk = 0;  // the walk of its parent that placed it
        Span at;                  // the span's start, relative to the parent's
        Span count;               // the span's lengths
        Affine2 parentWorld, parentPress;
        Clip clip;
        bool reusable = false;
        int images = 0, texts = 0;  // what the span adds to the stats
        uint64_t seen = 0;          // the draw that last walked it
        ImageMemo image;
        MeshMemo mesh;
    };
    // Found through the object's slot while this renderer holds the slots, else through the index.
    Node& NodeFor(const GameObject& o);
    void DropUnseenNodes();
    std::deque<Node> nodes_;  // stays where it is while nodes are added
    std::unordered_map<const GameObject*, uint32_t> otherNodes_;
    const uint64_t serial_;
    // The renderer that holds the objects' slots: the first one made of those alive (a window's,
    // not a screenshot's made for one frame); when it goes, the next to draw takes them.
    static inline std::atomic<uint64_t> serials_{0}, holder_{0};
    size_t nodesAfterCleanup_ = 0;
    uint64_t walks_ = 0;       // walk ids given out
    uint64_t rootsWalk_ = 0;   // the last frame's walk of the roots
    bool recorded_ = false;    // the last frame was recorded with its nodes: their spans are in shown_
    bool trusted_ = false;     // this frame may take kept subtrees
    uint64_t lastEpoch_ = 0;   // the change epoch of the last draw (BeginChangeEpoch)
    uint64_t lastWrites_ = 0;  // SceneWrites at the last draw
    uint64_t lastSpriteTrims_ = 0, lastTextTrims_ = 0;
    int leftOutCount_ = 0;          // pictures left out so far this frame
    std::vector<uint8_t> inPlace_;  // per command of the frame: copied from the same place in shown_
    // The texture an image took the last time it was recorded (given to SpriteTextures::Get so
    // that an animated picture is not looked up either), and the one it takes now.
    SpriteTextures::Texture lastTexture_, texture_;
    // The same for mesh batches, in drawing order.
    std::vector<SpriteTextures::Texture> batchTextures_;
    size_t batchAt_ = 0;
    bool leftOut_ = false;  // the last recorded image was not ready to be drawn

    SDL_Renderer* renderer_;
    std::unique_ptr<PixelCache> pixelCache_;  // before sprites_: their workers write to it
    bool warmStart_ = false;
    SpriteTextures sprites_;
    TextCache texts_;
    CanvasView view_;
    Clip canvasClip_;
    Gui gui_;
    RenderStats stats_;
    QuadPath quadPath_ = QuadPath::Auto;
    bool software_ = false;
    bool copyRects_ = false;
    Reuse reuse_ = Reuse::None;
    bool targetValid_ = false;
    CommandList frame_, shown_;  // the frame being recorded; the one the target shows
    bool clipped_ = false;
    SDL_Rect clip_{};
    SDL_BlendMode blend_ = SDL_BLENDMODE_NONE;
    std::optional<SDL_Rect> painted_;
    Uint32 targetFormat_ = SDL_PIXELFORMAT_ARGB8888;
    TexturePtr layers_;   // the first layersCount_ commands of the shown frame, painted
    TexturePtr scratch_;  // where a changed rectangle is made before it goes to the target
    size_t layersCount_ = 0;
    int steadyFrames_ = 0;       // frames in turn whose first change was above the kept layers
    size_t unchangedAbove_ = 0;  // the fewest commands that stayed the same in those frames
    int layersWidth_ = 0, layersHeight_ = 0;
    std::map<TransformKey, Transformed> transformed_;
    size_t transformedBytes_ = 0;
    uintptr_t nextSerial_ = 0;
    uint64_t drawCount_ = 0;

  public:
    // Off: a picture drawn over more than a quarter of the target whose pixels are still being made
    // is left out of the frames until they are made, the canvas showing where it goes, so that a
    // full-screen background does not hold up a new scene's first frame; on a warm start
    // (UsePixelCache) the renderer's very first frame leaves such a picture out even when it is
    // ready. On (as screenshots and
    // tests draw): every frame waits for all its pictures.
    bool waitForLargePictures = true;
    // Whether an image drawn from the same things as in the last frame takes that frame's
    // commands, and a picture drawn again takes the texture it took last time without a lookup
    // while that serves (off: every image is recorded anew and every texture looked up; the
    // pixels are the same).
    bool keepRecordedImages = true;
    // What the kept filtered copies may take; the ones used longest ago go first.
    size_t transformedBudgetBytes = size_t{64} << 20;
    size_t TransformedCount() const { return transformed_.size(); }
    // How many of the shown frame's bottom commands are kept painted (Incremental).
    size_t KeptLayers() const { return layersCount_; }

  private:
    bool planning_ = false;  // a walk that only asks for pictures and makes texts, recording nothing
    void KeepStartPicturesStep(Engine& engine);
    std::string startPicturesPath_;
    std::vector<StartPicture> startPictures_;  // read, then the ones seen this start
    std::set<std::pair<uint64_t, int>> startSeen_;
    enum class StartStage { First, Recording, Kept };  // Recording: the second scene's first frame
    StartStage startStage_ = StartStage::First;
    uint64_t plannedLoads_ = UINT64_MAX;
    std::set<uint64_t> reported_;
    std::set<std::string> reportedText_;
};

// An SDL colour from an engine colour, each channel clamped to 0..1.
SDL_Color ToSdlColor(Color c);

// A mesh batch's vertices on the target, through the local-to-pixel map m. With the size of the
// batch's texture, texture coordinates are kept a texel inside its edges: SDL's software
// rasteriser samples past the last column at 1 (a stray line of another row's texels).
std::vector<SDL_Vertex> MeshVertices(const Mesh::Batch& batch, const Affine2& m, int textureWidth = 0,
                                     int textureHeight = 0);
// The batch's triangles that cover some of a pixel: SDL's software rasteriser draws a sliver
// thinner than that (two corners nearly on one spot) as a stray line across the target.
std::vector<int> MeshTriangles(const Mesh::Batch& batch, const std::vector<SDL_Vertex>& vertices);

}  // namespace platform
