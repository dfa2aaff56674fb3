// The front-end tests' shared helpers, and their SDL environment.
#include "tests/front/front_support.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// POSIX leaves it to the program to declare this. RunProgram hands it to the child, which is how
// variables set with setenv reach it.
extern char** environ;

namespace front_test {

namespace {
// Set before any test touches SDL: no display and no sound card in CI.
const bool kHeadlessDrivers = [] {
    // The last argument overwrites values inherited from the shell, so a developer's desktop
    // settings can't bring up a real display or sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();

// SDL keeps per-thread state (its error text) until SDL_Quit; the sanitizers' leak check would
// count it.
struct SdlQuit : ::testing::Environment {
    // GoogleTest calls this after the last test, when the tests' own windows and renderers are
    // gone. It also owns the registered object and deletes it, so nothing here may do so.
    void TearDown() override { SDL_Quit(); }
};
::testing::Environment* const kSdlQuit = ::testing::AddGlobalTestEnvironment(new SdlQuit);
}  // namespace

// Some tests call this and drop the result: the reference ties them to this file, whose start-up
// code picks the drivers.
std::string Fixtures() {
    return FRONT_FIXTURES;
}

Canvas::Canvas(int width, int height, platform::SceneRenderer::QuadPath path) {
    (void)kHeadlessDrivers;
    // The software renderer draws straight into this surface, so Pixel can read the memory
    // directly. Its shifts rely on the ARGB8888 format chosen here.
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface_) throw std::runtime_error(SDL_GetError());
    renderer_ = SDL_CreateSoftwareRenderer(surface_.get());
    if (!renderer_) throw std::runtime_error(SDL_GetError());
    scene_ = std::make_unique<platform::SceneRenderer>(renderer_);
    scene_->SetQuadPath(path);
}

Canvas::~Canvas() {
    // The scene was built on the renderer, so it goes first. The surface is a member and is freed
    // after this body, so it outlives the renderer that draws into it.
    scene_.reset();
    SDL_DestroyRenderer(renderer_);
}

void Canvas::Draw(platform::Engine& engine) {
    scene_->Draw(engine, surface_->w, surface_->h);
    // SDL may queue drawing commands; presenting flushes them into the surface, so that Pixel sees
    // the finished frame.
    SDL_RenderPresent(renderer_);
}

SDL_Color Canvas::Pixel(int x, int y) const {
    // A probe outside the surface gives all zeros instead of reading stray memory. Near ignores
    // alpha, so such a probe still matches black.
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    // For example 0xFF8ED1FC splits into red 0x8E, green 0xD1, blue 0xFC and alpha 0xFF.
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
            static_cast<uint8_t>(p >> 24)};
}

SDL_Color Canvas::At(platform::Vec2 canvasPoint) const {
    auto view = platform::CanvasView::Fit(surface_->w, surface_->h);
    platform::Vec2 p = view.ToPixel(canvasPoint);
    // Floor, not a plain cast: -0.5 becomes -1, which Pixel rejects, where a cast would give 0 and
    // read the edge column. On a 1000 x 1000 surface canvas point (0, 480) is pixel (499.25, 250),
    // read at (499, 250).
    return Pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

std::vector<uint32_t> TexturePixels(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    platform::TexturePtr target(
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!target) return {};
    SDL_Texture* before = SDL_GetRenderTarget(renderer);
    SDL_BlendMode blend;
    SDL_GetTextureBlendMode(texture, &blend);
    // With blending off the source's alpha is copied as it is, instead of being mixed with what
    // the new target holds.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetRenderTarget(renderer, target.get());
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    // This reads the current render target, so it must come before the old target is put back. The
    // pitch of width * 4 matches the tightly packed vector.
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width * 4);
    SDL_SetRenderTarget(renderer, before);
    SDL_SetTextureBlendMode(texture, blend);
    return out;
}

bool Near(SDL_Color pixel, platform::Color expected, int tolerance) {
    SDL_Color e = platform::ToSdlColor(expected);
    // The 8-bit channels are promoted to int before the subtraction, so 10 - 20 is -10 and doesn't
    // wrap round.
    return std::abs(pixel.r - e.r) <= tolerance && std::abs(pixel.g - e.g) <= tolerance &&
           std::abs(pixel.b - e.b) <= tolerance;
}

std::string Describe(SDL_Color c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

platform::WindowOptions TestWindow(int width, int height) {
    (void)kHeadlessDrivers;
    platform::WindowOptions o;
    o.width = width;
    o.height = height;
    o.title = "test";
    o.vsync = false;
    o.software = true;
    o.fitToDisplay = false;  // the offscreen driver's display is smaller than some test windows
    return o;
}

platform::Sprite Flat(uint32_t rgb, int size) {
    std::vector<uint8_t> px(static_cast<size_t>(size * size * 4));
    for (size_t i = 0; i < px.size(); i += 4) {
        // The bytes go in as red, green, blue, alpha: 0x8ED1FC is stored as 8E D1 FC FF.
        px[i] = static_cast<uint8_t>(rgb >> 16);
        px[i + 1] = static_cast<uint8_t>(rgb >> 8);
        px[i + 2] = static_cast<uint8_t>(rgb);
        px[i + 3] = 255;
    }
    return platform::SpriteCache::FromPixels(size, size, std::move(px));
}

int RunProgram(std::string exe, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(exe.data());
    // argv needs writable char pointers, so the arguments are copied. The pointers aim into these
    // strings, so the copy must stay unchanged until the spawn.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno, and takes exe as a path
    // without searching PATH.
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1, the same as one that couldn't be
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace front_test

// SDL_image 2.6.3 leaks 16 bytes when nanosvg rejects a document (once per broken file, which the
// sprite cache reads once); the broken-file tests provoke it on purpose. Read only by the leak
// sanitizer.
extern "C" const char* __lsan_default_suppressions() {
    // One pattern per line; a leak is ignored when a function in its allocation stack matches one
    // of them.
    return "leak:platform::SpriteTextures::ReadSource\n"
           "leak:platform::SpriteTextures::SourceFor\n";
}
