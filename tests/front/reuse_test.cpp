// Painting only what changed: a target that keeps its pixels, repainted where the frame differs
// from the last one, must come out exactly as a target painted whole every frame; a frame that
// shows nothing new paints nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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
        fading->color.a = std::min(1.0f, static_cast<float>(frame) / 10);
        e.Step(1.0f / 60.0f);
        kept.Draw(e);
        whole.Draw(e);
        ASSERT_EQ(FirstDifference(kept, whole), "") << "frame " << frame;
        if (frame == 9) keptWhileFading = kept.Scene().KeptLayers();
    }
    EXPECT_GT(kept.Scene().KeptLayers(), keptWhileFading);
}

}  // namespace
