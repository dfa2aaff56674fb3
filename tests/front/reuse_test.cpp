// Painting only what changed: a target that keeps its pixels, repainted where the frame differs
// from the last one, must come out exactly as a target painted whole every frame; a frame that
// shows nothing new paints nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/demo/demo_scene.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "tests/front/front_support.h"

using namespace platform;
using front_test::Canvas;
using Reuse = SceneRenderer::Reuse;
using QuadPath = SceneRenderer::QuadPath;

namespace {

// The first pixel at which two targets differ, or "" when they are the same.
std::string FirstDifference(const Canvas& a, const Canvas& b) {
    SDL_Surface *sa = a.Surface(), *sb = b.Surface();
    for (int y = 0; y < sa->h; ++y) {
        auto* ra = static_cast<const uint8_t*>(sa->pixels) + y * sa->pitch;
        auto* rb = static_cast<const uint8_t*>(sb->pixels) + y * sb->pitch;
        if (std::memcmp(ra, rb, static_cast<size_t>(sa->w) * 4) == 0) continue;
        for (int x = 0; x < sa->w; ++x)
            if (std::memcmp(ra + x * 4, rb + x * 4, 4) != 0)
                return "(" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + front_test::Describe(a.Pixel(x, y)) + " against " +
                       front_test::Describe(b.Pixel(x, y));
    }
    return "";
}

GameObject* FindShown(Engine& e, const std::string& name) {
    GameObject* found = nullptr;
    ForEachShownInDrawOrder(e, [&](GameObject& o) {
        if (!found && o.name == name) found = &o;
    });
    return found;
}

class ReuseTest : public ::testing::TestWithParam<QuadPath> {
  protected:
    void SetUp() override {
        SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
        Log::SetEcho(false);
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, ReuseTest, ::testing::Values(QuadPath::Copy, QuadPath::Geometry),
                         [](const auto& info) { return info.param == QuadPath::Copy ? "Copy" : "Geometry"; });

// The demo scene moves, turns, mirrors, fills and masks pictures, changes texts, draws camera
// tiles and a GUI label; a press shrinks a button for a few frames. The frame painted whole also
// records every image anew, where the kept one takes the last frame's commands of every image
// drawn from the same things.
TEST_P(ReuseTest, RepaintingWhatChangedMatchesPaintingEverything) {
    Engine e;
    demo::RegisterDemoScene(e);
    e.LoadScene(demo::kSceneName);
    Canvas kept(270, 480, GetParam()), whole(270, 480, GetParam());
    kept.Scene().SetReuse(Reuse::Incremental);
    whole.Scene().keepRecordedImages = false;
    int partial = 0, keptImages = 0;
    for (int frame = 0; frame < 120; ++frame) {
        if (frame == 40 || frame == 50) {
            GameObject* tap = FindShown(e, "tap");
            ASSERT_NE(tap, nullptr);
            Vec2 at = tap->WorldPosition().xy();
            e.PushInput({frame == 40 ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, at});
        }
        e.Step(1.0f / 60.0f);
        kept.Draw(e);
        whole.Draw(e);
        ASSERT_EQ(FirstDifference(kept, whole), "") << "frame " << frame;
        const auto& painted = kept.Scene().LastPainted();
        if (painted && painted->w * painted->h < 270 * 480) ++partial;
        keptImages += kept.Scene().Stats().imagesKept;
        EXPECT_EQ(whole.Scene().Stats().imagesKept, 0);
    }
    EXPECT_GT(partial, 0) << "every frame was painted whole";
    EXPECT_GT(keptImages, 0) << "no image took the last frame's commands";
}

TEST(Reuse, AFrameThatShowsNothingNewPaintsNothing) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    Engine e;
    auto* root = e.CreateObject("root");
    root->size = {kCanvasWidth, kCanvasHeight};
    auto* spot = e.CreateObject("spot", root);
    spot->size = {100, 100};
    auto* img = spot->AddComponent<Image>();
    img->sprite = front_test::Flat(0xFF0000);
    Canvas c(108, 192);
    c.Scene().SetReuse(Reuse::Incremental);
    EXPECT_TRUE(c.Scene().Draw(e, 108, 192));
    EXPECT_FALSE(c.Scene().Draw(e, 108, 192));
    EXPECT_FALSE(c.Scene().LastPainted());

    // A new colour repaints the picture's own pixels (and a margin), not the whole target.
    img->color = Color::Hex(0x00FF00);
    ASSERT_TRUE(c.Scene().Draw(e, 108, 192));
    SDL_Rect r = *c.Scene().LastPainted();
    EXPECT_LE(r.w, 10 + 6);
    EXPECT_LE(r.h, 10 + 6);

    // A target that lost its pixels is painted whole.
    c.Scene().Invalidate();
    ASSERT_TRUE(c.Scene().Draw(e, 108, 192));
    EXPECT_EQ(c.Scene().LastPainted()->w, 108);

    // Without reuse every frame is painted.
    c.Scene().SetReuse(Reuse::None);
    EXPECT_TRUE(c.Scene().Draw(e, 108, 192));
}

// A scene of the shipped art: a root the size of the canvas.
class ReuseOfArt : public ::testing::Test {
  protected:
    void SetUp() override {
        SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
        Log::SetEcho(false);
        root = e.CreateObject("root");
        root->size = {kCanvasWidth, kCanvasHeight};
    }
    // The exit's swirl, turning for ever.
    void AddSpinner() {
        auto* spin = e.CreateObject("spin", root);
        spin->size = {300, 300};
        spin->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/exit_swirl.svg");
        RotateLocal(spin, {0, 0, -360}, 1.3f).SetEase(Ease::Linear).SetLoops(-1);
    }
    Engine e;
    GameObject* root = nullptr;
};

// On the software renderer a turned picture is filtered once per whole degree and the copy kept:
// however long a picture spins, it paints at most one copy per degree, and the frames, kept or
// painted whole, stay the same.
TEST_F(ReuseOfArt, ASpinningPictureIsFilteredOncePerDegree) {
    AddSpinner();
    Canvas kept(270, 480, QuadPath::Copy), whole(270, 480, QuadPath::Copy);
    kept.Scene().SetReuse(Reuse::Incremental);
    for (int frame = 0; frame < 8 * 78; ++frame) {  // eight turns
        e.Step(1.0f / 60.0f);
        kept.Draw(e);
        if (frame % 7 != 0) continue;
        whole.Draw(e);
        ASSERT_EQ(FirstDifference(kept, whole), "") << "frame " << frame;
    }
    EXPECT_GE(kept.Scene().TransformedCount(), 78u);  // a new angle every frame of the first turn
    EXPECT_LE(kept.Scene().TransformedCount(), 360u + 1);
}

// A window draws a new scene's first frame without waiting for a picture that covers most of it:
// until its pixels are made the frame leaves it out, and once they are the frame is the one that
// a renderer that waited paints, and stays so.
TEST_F(ReuseOfArt, ALargePictureStillBeingMadeIsDrawnOnceMade) {
    root->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/background.svg");
    Canvas late(540, 960), waited(540, 960);
    late.Scene().SetReuse(Reuse::Incremental);
    late.Scene().waitForLargePictures = false;
    for (int frame = 0; frame < 5000 && late.Scene().Stats().images == 0; ++frame) {
        late.Draw(e);
        if (late.Scene().Stats().images == 0) SDL_Delay(1);
    }
    ASSERT_EQ(late.Scene().Stats().images, 1) << "the picture was never drawn";
    waited.Draw(e);
    EXPECT_EQ(FirstDifference(late, waited), "");
    late.Draw(e);
    EXPECT_EQ(late.Scene().Stats().images, 1);
    EXPECT_FALSE(late.Scene().LastPainted());
}

// A picture that grows is rasterised anew at each size bucket it reaches: drawn again, it takes the
// texture it took the frame before only while that is the one for its size.
TEST_F(ReuseOfArt, AGrowingPictureTakesTheTextureOfItsSize) {
    auto* grow = e.CreateObject("grow", root);
    grow->size = {100, 100};
    grow->SetLocalScale(0.2f);
    grow->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/exit_swirl.svg");
    ScaleLocal(grow, 8.0f, 1.0f).SetEase(Ease::Linear);
    Canvas kept(270, 480), whole(270, 480);
    kept.Scene().SetReuse(Reuse::Incremental);
    whole.Scene().keepRecordedImages = false;
    for (int frame = 0; frame < 70; ++frame) {
        e.Step(1.0f / 60.0f);
        kept.Draw(e);
        whole.Draw(e);
        ASSERT_EQ(FirstDifference(kept, whole), "") << "frame " << frame;
    }
    EXPECT_GE(kept.Scene().Sprites().Count(), 4u);  // several sizes
}

// An opaque scaled picture painted whole is filtered by SDL's own copy and no copy of it is kept:
// a window's first frame, and its kept bottom layers with the full-window background, hold no
// second full-window picture. Over something that moves it is repainted in part, and keeps a
// copy; a translucent one keeps its copy from the first frame. The frames stay those painted
// whole every time.
TEST_F(ReuseOfArt, AnOpaqueScaledPictureKeepsAFilteredCopyOnlyOnceAPartOfItIsRepainted) {
    root->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/background.svg");
    auto* spot = e.CreateObject("spot", root);
    spot->size = {60, 60};
    spot->AddComponent<Image>()->sprite = front_test::Flat(0xFF0000, 60);
    auto* opaque = e.CreateObject("opaque", root);
    opaque->size = {200, 300};
    opaque->SetLocalPosition(Vec2{-100, 0});
    opaque->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/background.svg");
    auto* translucent = e.CreateObject("translucent", root);
    translucent->size = {300, 300};
    translucent->SetLocalPosition(Vec2{200, 0});
    translucent->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/exit_swirl.svg");
    Canvas kept(270, 480), whole(270, 480);
    kept.Scene().SetReuse(Reuse::Incremental);
    kept.Draw(e);
    whole.Draw(e);
    ASSERT_EQ(FirstDifference(kept, whole), "");
    EXPECT_EQ(kept.Scene().TransformedCount(), 1u);  // the translucent one's
    for (int frame = 1; frame < 12; ++frame) {
        spot->SetLocalPosition(Vec2{-300.0f + 50.0f * static_cast<float>(frame), 0});
        e.Step(1.0f / 60.0f);
        kept.Draw(e);
        whole.Draw(e);
        ASSERT_EQ(FirstDifference(kept, whole), "") << "frame " << frame;
        ASSERT_TRUE(kept.Scene().LastPainted());
        EXPECT_LT(kept.Scene().LastPainted()->w, 270) << "frame " << frame;
    }
    // The two over the spot; the background is kept painted in the bottom layers.
    EXPECT_EQ(kept.Scene().TransformedCount(), 2u);
    EXPECT_EQ(whole.Scene().TransformedCount(), 1u);
}

// A picture fades in under a spinning one and then stays: once it has stayed for a while it joins
// the kept bottom layers, and the frames stay those painted whole.
TEST_F(ReuseOfArt, APictureThatSettlesJoinsTheKeptLayers) {
    auto* under = e.CreateObject("under", root);
    under->size = {600, 600};
    auto* fading = under->AddComponent<Image>();
    fading->sprite = SpriteCache::Load("art/board/background.svg");
    AddSpinner();
    Canvas kept(270, 480, QuadPath::Copy), whole(270, 480, QuadPath::Copy);
    kept.Scene().SetReuse(Reuse::Incremental);
    whole.Scene().keepRecordedImages = false;
    size_t keptWhileFading = 0;
    for (int frame = 0; frame < 150; ++frame) {
        fading->color = fading->color->WithAlpha(std::min(1.0f, static_cast<float>(frame) / 10));
        e.Step(1.0f / 60.0f);
        kept.Draw(e);
        whole.Draw(e);
        ASSERT_EQ(FirstDifference(kept, whole), "") << "frame " << frame;
        if (frame == 9) keptWhileFading = kept.Scene().KeptLayers();
    }
    EXPECT_GT(kept.Scene().KeptLayers(), keptWhileFading);
}

}  // namespace

// ---------------------------------------------------------------- only what changed is walked

// A still panel of pictures, a text and a button over one picture that turns for ever. Only the
// turning picture's path is walked each frame; the panel's subtree takes the last frame's
// commands. Every kind of change to the panel must show on the next frame exactly as in a frame
// recorded anew.
class ChangeTracking : public ::testing::Test {
  protected:
    void SetUp() override {
        SpriteCache::SetAssetsDir(front_test::Fixtures());
        Log::SetEcho(false);
    }
    struct Scene {
        GameObject *root, *panel, *a, *inner, *b, *label, *button, *hidden, *spin;
    };
    static GameObject* Box(Engine& e, const char* name, GameObject* parent, Vec2 at, Vec2 size,
                           uint32_t rgb) {
        GameObject* o = e.CreateObject(name, parent);
        o->size = size;
        o->SetLocalPosition(at);
        o->AddComponent<Image>()->sprite = front_test::Flat(rgb);
        return o;
    }
    static Scene Build(Engine& e, bool spinning = true) {
        Scene s{};
        s.root = e.CreateObject("root");
        s.root->size = {kCanvasWidth, kCanvasHeight};
        s.panel = Box(e, "panel", s.root, {0, 250}, {900, 900}, 0x3050A0);
        s.panel->AddComponent<RectMask>();
        s.a = Box(e, "a", s.panel, {-70, 200}, {200, 200}, 0xFF0000);  // a and b overlap
        s.inner = Box(e, "inner", s.a, {60, 60}, {120, 120}, 0x00FF00);
        s.b = Box(e, "b", s.panel, {70, 200}, {200, 200}, 0x0000FF);
        s.label = e.CreateObject("label", s.panel);
        s.label->size = {700, 160};
        s.label->SetLocalPosition(Vec2{0, -250});
        auto* t = s.label->AddComponent<Text>();
        t->text = "Wriggle";
        t->fontSize = 120;
        s.button = Box(e, "button", s.panel, {0, -50}, {300, 140}, 0xFFFF00);
        s.button->AddComponent<Button>();
        s.hidden = Box(e, "hidden", s.panel, {-300, -50}, {150, 150}, 0xFFFFFF);
        s.hidden->SetActive(false);
        s.spin = Box(e, "spin", s.root, {0, -650}, {300, 300}, 0xFF00FF);
        if (spinning) RotateLocal(s.spin, {0, 0, -360}, 1.3f).SetEase(Ease::Linear).SetLoops(-1);
        return s;
    }
    static std::vector<uint8_t> Pixels(const Canvas& c) {
        SDL_Surface* s = c.Surface();
        auto* p = static_cast<const uint8_t*>(s->pixels);
        return {p, p + static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h)};
    }
    // The rows of a 270 x 480 target that the panel covers and the turning picture does not.
    static std::vector<uint8_t> PanelRows(const std::vector<uint8_t>& pixels, const Canvas& c) {
        const size_t pitch = static_cast<size_t>(c.Surface()->pitch);
        return {pixels.begin() + static_cast<long>(60 * pitch),
                pixels.begin() + static_cast<long>(300 * pitch)};
    }
    static std::vector<uint8_t> PanelRows(const Canvas& c) { return PanelRows(Pixels(c), c); }
};

TEST_F(ChangeTracking, AStillSceneWalksOnlyWhatAnimates) {
    for (bool spinning : {true, false}) {
        Engine e;
        Build(e, spinning);
        Canvas kept(270, 480, QuadPath::Copy);
        kept.Scene().SetReuse(Reuse::Incremental);
        for (int frame = 0; frame < 5; ++frame) {
            e.Step(1.0f / 60.0f);
            kept.Draw(e);
        }
        const RenderStats& s = kept.Scene().Stats();
        // The root and the turning picture; without it, nothing (the root's subtree is kept whole).
        EXPECT_EQ(s.objectsWalked, spinning ? 2 : 0) << "spinning " << spinning;
        EXPECT_EQ(s.subtreesKept, 1) << "spinning " << spinning;
        EXPECT_EQ(s.images, 6);  // the panel, a, inner, b, the button and the turning one
        EXPECT_EQ(s.texts, 1);
        if (!spinning) {
            EXPECT_FALSE(kept.Scene().LastPainted());
        }
    }
}

TEST_F(ChangeTracking, EveryKindOfChangeShowsOnTheNextFrame) {
    struct Case {
        const char* name;
        std::function<void(Engine&, Scene&)> change;
    };
    auto image = [](GameObject* o) { return o->GetComponent<Image>(); };
    auto text = [](Scene& s) { return s.label->GetComponent<Text>(); };
    const std::vector<Case> cases = {
        {"move",
         [](Engine&, Scene& s) {
             s.a->SetLocalPosition(Vec2{-120, 150});
         }},
        {"move in world",
         [](Engine&, Scene& s) {
             s.inner->SetWorldPosition(Vec3{0, 0, 0});
         }},
        {"turn", [](Engine&, Scene& s) { s.b->SetLocalRotationZ(30); }},
        {"mirror",
         [](Engine&, Scene& s) {
             s.a->SetLocalEuler({0, 180, 20});
         }},
        {"scale", [](Engine&, Scene& s) { s.a->SetLocalScale(1.4f); }},
        {"size",
         [](Engine&, Scene& s) {
             s.b->size = {300, 120};
         }},
        {"pivot",
         [](Engine&, Scene& s) {
             s.b->pivot = {0, 0};
         }},
        {"colour", [&](Engine&, Scene& s) { image(s.b)->color = Color::Hex(0x404040); }},
        {"fade", [&](Engine&, Scene& s) { image(s.inner)->color = image(s.inner)->color->WithAlpha(0.3f); }},
        {"picture", [&](Engine&, Scene& s) { image(s.a)->sprite = front_test::Flat(0xFFFFFF); }},
        {"fill",
         [&](Engine&, Scene& s) {
             image(s.a)->fillMethod = FillMethod::Horizontal;
             image(s.a)->fillAmount = 0.4f;
         }},
        {"text", [&](Engine&, Scene& s) { text(s)->text = "Worm"; }},
        {"text colour", [&](Engine&, Scene& s) { text(s)->color = Color::Hex(0xFF0000); }},
        {"text size", [&](Engine&, Scene& s) { text(s)->fontSize = 60; }},
        {"hide", [](Engine&, Scene& s) { s.a->SetActive(false); }},
        {"show", [](Engine&, Scene& s) { s.hidden->SetActive(true); }},
        {"to the top", [](Engine&, Scene& s) { s.a->SetAsLastSibling(); }},
        {"to the bottom", [](Engine&, Scene& s) { s.b->SetSiblingIndex(0); }},
        {"add",
         [](Engine& e, Scene& s) {
             Box(e, "new", s.b, {0, 0}, {80, 80}, 0x000000);
         }},
        {"add a component",
         [](Engine&, Scene& s) { s.label->AddComponent<Image>()->sprite = front_test::Flat(0x00FF00); }},
        {"remove", [](Engine& e, Scene& s) { e.Destroy(s.b); }},
        {"reparent", [](Engine&, Scene& s) { s.inner->SetParent(s.b, false); }},
        {"mask", [](Engine&, Scene& s) { s.a->AddComponent<RectMask>(); }},
        {"press", [](Engine&, Scene& s) { s.button->GetComponent<Button>()->SetPressed(true); }},
    };
    // The first renderer made finds its records through the objects, another through an index of
    // its own.
    for (bool keptFirst : {true, false})
        for (const Case& c : cases) {
            Engine e;
            Scene s = Build(e);
            Canvas first(270, 480, QuadPath::Copy), second(270, 480, QuadPath::Copy);
            Canvas &kept = keptFirst ? first : second, &whole = keptFirst ? second : first;
            SCOPED_TRACE(keptFirst ? "the first renderer" : "a second renderer");
            kept.Scene().SetReuse(Reuse::Incremental);
            whole.Scene().keepRecordedImages = false;
            for (int frame = 0; frame < 4; ++frame) {
                e.Step(1.0f / 60.0f);
                kept.Draw(e);
            }
            ASSERT_EQ(kept.Scene().Stats().subtreesKept, 1) << c.name << ": the still panel was walked";
            std::vector<uint8_t> before = Pixels(kept);
            c.change(e, s);
            for (int frame = 0; frame < 2; ++frame) {  // the change's frame, and the one after it
                e.Step(1.0f / 60.0f);
                kept.Draw(e);
                whole.Draw(e);
                ASSERT_EQ(FirstDifference(kept, whole), "") << c.name << ", frame " << frame;
            }
            // The turning picture is below the panel's rows: the change itself shows there.
            EXPECT_NE(PanelRows(whole), PanelRows(before, kept)) << c.name;
            // And the frames after it take the panel's commands again.
            e.Step(1.0f / 60.0f);
            kept.Draw(e);
            e.Step(1.0f / 60.0f);
            kept.Draw(e);
            EXPECT_EQ(kept.Scene().Stats().subtreesKept, 1) << c.name;
        }
}

namespace {

// A mesh whose batches its Refresh may change in place on any frame.
class ChangingMesh : public Mesh {
  public:
    std::function<void(Mesh&)> change;
    void Refresh() override {
        if (change) change(*this);
        change = nullptr;
    }
};

// A still mesh takes the last frame's commands; every kind of change made in place by its Refresh
// shows on that frame exactly as in a frame recorded anew.
TEST_F(ChangeTracking, AStillMeshIsKeptAndEveryChangeInPlaceShows) {
    struct Case {
        const char* name;
        std::function<void(Mesh&)> change;
    };
    const std::vector<Case> cases = {
        {"corner",
         [](Mesh& m) {
             m.batches[0].vertices[2].position = {260, 180};
         }},
        {"colour", [](Mesh& m) { m.batches[0].vertices[1].color = Color::Hex(0x20FF20); }},
        {"picture place",
         [](Mesh& m) {
             m.batches[0].vertices[0].uv = {0.5f, 0};
         }},
        {"triangles", [](Mesh& m) { m.batches[0].indices.resize(3); }},
        {"picture", [](Mesh& m) { m.batches[0].sprite = front_test::Flat(0x00FFFF); }},
        {"opaque", [](Mesh& m) { m.batches[0].opaque = !m.batches[0].opaque; }},
        {"another batch",
         [](Mesh& m) {
             Mesh::Batch b = m.batches[0];
             for (auto& v : b.vertices) v.position = v.position + Vec2{-300, -100};
             m.batches.push_back(b);
         }},
    };
    for (const Case& c : cases) {
        Engine e;
        Scene s = Build(e);
        GameObject* o = e.CreateObject("mesh", s.panel);
        auto* mesh = o->AddComponent<ChangingMesh>();
        Mesh::Batch b;
        b.sprite = SpriteCache::Load("halves.svg");
        b.pictureSize = {300, 150};
        b.vertices = {{{-150, -75}, Color::Hex(0xFFFFFF), {0, 1}},
                      {{150, -75}, Color::Hex(0xFFFFFF).WithAlpha(0.7f), {1, 1}},
                      {{150, 75}, Color::Hex(0xFFFFFF), {1, 0}},
                      {{-150, 75}, Color::Hex(0xFFFFFF), {0, 0}}};
        b.indices = {0, 1, 2, 0, 2, 3};
        mesh->batches = {b};
        Canvas kept(270, 480, QuadPath::Copy), whole(270, 480, QuadPath::Copy);
        kept.Scene().SetReuse(Reuse::Incremental);
        whole.Scene().keepRecordedImages = false;
        int keptMeshes = 0;
        for (int frame = 0; frame < 6; ++frame) {
            if (frame == 3) mesh->change = c.change;
            e.Step(1.0f / 60.0f);
            kept.Draw(e);
            whole.Draw(e);
            ASSERT_EQ(FirstDifference(kept, whole), "") << c.name << ", frame " << frame;
            EXPECT_EQ(kept.Scene().Stats().meshesKept, frame == 0 || frame == 3 ? 0 : 1)
                << c.name << ", frame " << frame;
            keptMeshes += whole.Scene().Stats().meshesKept;
        }
        EXPECT_EQ(keptMeshes, 0);
    }
}

}  // namespace
