// Input: window pixels to canvas units through the letterbox, real SDL events through the window
// into Engine::PushInput and the pointer router, keys by scancode, controller buttons, and the
// app's pause on minimise and focus loss.
#include <unistd.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>

#include <vector>

#include "platform/core/engine.h"
#include "platform/sdl/canvas_view.h"
#include "platform/sdl/input_map.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/sdl/window.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/ui.h"
#include "tests/front/front_support.h"

using namespace platform;

namespace {

// Checks the path that input takes from the window to the game. Table tests call the conversion
// and key-mapping code directly, while the fixture tests queue synthetic SDL events and let a real
// window pump them into an engine. There a test queues its events, runs a frame, then reads the
// result: click counters, recorded drags, pressed keys or pause calls. The order matters, because
// nothing queued reaches the engine before that frame. Expected positions follow from a 1080 x
// 1920 canvas with its origin at the centre and y pointing up.
constexpr float kFrame = 1.0f / 60.0f;

TEST(CanvasView, MapsWindowPixelsToCanvasUnitsUnderLetterboxing) {
    struct Case {
        int w, h;
        Vec2 pixel, canvas;
    };
    const Case cases[] = {
        // 1000 x 1000: scale 1000/1920, the canvas 562.5 wide from x = 218 (218.75 put on a
        // whole pixel).
        {1000, 1000, {499.25f, 500}, {0, 0}},
        {1000, 1000, {218, 0}, {-540, 960}},
        {1000, 1000, {780.5f, 1000}, {540, -960}},
        {1000, 1000, {499.25f, 250}, {0, 480}},
        // The canvas's own size: one pixel per unit.
        {1080, 1920, {0, 0}, {-540, 960}},
        {1080, 1920, {1080, 960}, {540, 0}},
        // Wider still and twice as tall: scale 2, bars left and right.
        {4000, 3840, {2000, 1920}, {0, 0}},
        {4000, 3840, {920, 0}, {-540, 960}},
    };
    for (auto& c : cases) {
        CanvasView v = CanvasView::Fit(c.w, c.h);
        Vec2 got = v.ToCanvas(c.pixel);
        EXPECT_NEAR(got.x, c.canvas.x, 1e-3) << c.w << "x" << c.h << " at " << c.pixel.x << "," << c.pixel.y;
        EXPECT_NEAR(got.y, c.canvas.y, 1e-3) << c.w << "x" << c.h << " at " << c.pixel.x << "," << c.pixel.y;
        Vec2 back = v.ToPixel(c.canvas);
        EXPECT_NEAR(back.x, c.pixel.x, 1e-3);
        EXPECT_NEAR(back.y, c.pixel.y, 1e-3);
    }
}

// A drag handler that records what reaches it.
struct Recorder : DragHandler {
    std::vector<Vec2> drags, ends;  // ends: how far each drag came from its press
    void OnDrag(const PointerData& d) override { drags.push_back(d.position); }
    void OnEndDrag(const PointerData& d) override { ends.push_back(d.position - d.pressPosition); }
};

struct WindowInput : ::testing::Test {
    Window window{front_test::TestWindow(1000, 1000)};
    Engine engine;

    // SDL_PushEvent copies the event into its queue and returns 1 on success, 0 if a filter
    // dropped it and a negative value on error. The ASSERT leaves only this helper, so the calling
    // test carries on after a failure.
    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // SDL_Event is a union, and motion and button events lay out their fields differently, so each
    // kind must be filled in through its own member.
    void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(window.Handle());
            e.motion.which = which;
            e.motion.x = x, e.motion.y = y;
            // The left button is reported as held, as in a real drag.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = SDL_GetWindowID(window.Handle());
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x, e.button.y = y;
        }
        Push(e);
    }
    // SDL gives touch positions as fractions of the window from 0 to 1, not as pixels, with y
    // growing downwards.
    void Finger(Uint32 type, float fx, float fy, SDL_FingerID id = 1) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = fx, e.tfinger.y = fy;
        Push(e);
    }
    void Key(SDL_Scancode sc, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window.Handle());
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        // The key symbol depends on the keyboard layout in use, the scancode on the key's
        // position.
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        e.key.keysym.mod = mod;
        Push(e);
    }
    // Queues only the notification; the real window is not minimised, refocused or closed by it.
    // Tests therefore see how Window reacts to the event itself.
    void WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window.Handle());
        e.window.event = what;
        Push(e);
    }
    // Pumping must come before the step, so that this step already works on the events just
    // queued.
    void Frame() {
        window.PumpEvents(engine);
        engine.Step(kFrame);
    }
    // The listener keeps the raw pointer, so the counter must outlive the last Frame() that can
    // deliver a click.
    GameObject* ButtonAt(Vec2 pos, Vec2 size, int* clicks) {
        auto* o = engine.CreateObject("button");
        o->SetLocalPosition(pos);
        o->size = size;
        o->AddComponent<Image>()->raycastTarget = true;
        o->AddComponent<Button>()->AddListener([clicks] { ++*clicks; });
        return o;
    }
    // Drained here so that they are not handled together with the first events a test pushes.
    void SetUp() override { Frame(); }  // the window's own start-up events
};

TEST_F(WindowInput, AClickAtWindowPixelsReachesTheButtonAtThoseCanvasUnits) {
    int left = 0, right = 0;
    // Near the canvas's left and right edges of a 1000 x 1000 window (the canvas spans x 218.75..781.25).
    ButtonAt({-500, 0}, {60, 60}, &left);
    ButtonAt({500, 0}, {60, 60}, &right);
    // The sum is 239.58 and the cast cuts it to 239, which maps back to canvas x -501.12, well
    // inside the button's -530 to -470.
    int px = static_cast<int>(218.75f + 40 * 1000.0f / 1920.0f);  // canvas x -500
    Mouse(SDL_MOUSEBUTTONDOWN, px, 500);
    Mouse(SDL_MOUSEBUTTONUP, px, 500);
    Frame();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
    // In the letterbox bar beside the canvas nothing is hit.
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 500);
    Mouse(SDL_MOUSEBUTTONUP, 100, 500);
    Frame();
    // Pixel 100 would be canvas x -768, beyond the edge at -540, so the total still holds just the
    // first click.
    EXPECT_EQ(left + right, 1);
}

TEST_F(WindowInput, DragsArriveInCanvasUnitsAndCopiedTouchMiceAreIgnored) {
    auto* o = engine.CreateObject("pad");
    o->size = {400, 400};
    auto* rec = o->AddComponent<Recorder>();
    Mouse(SDL_MOUSEBUTTONDOWN, 500, 500);
    Mouse(SDL_MOUSEMOTION, 500 + 52, 500);                     // the canvas starts at x 218
    Mouse(SDL_MOUSEMOTION, 500 + 60, 500, SDL_TOUCH_MOUSEID);  // SDL's copy of a touch
    Mouse(SDL_MOUSEBUTTONUP, 552, 500);
    Frame();
    ASSERT_EQ(rec->drags.size(), 1u);
    EXPECT_NEAR(rec->drags[0].x, (552 - 218) * 1920.0f / 1000.0f - 540, 1e-3);
    EXPECT_NEAR(rec->drags[0].y, 0, 1e-3);
}

// One pointer at a time: the latest finger. A tap with a second finger presses its button while
// the first rests elsewhere; the resting finger's press ends without effect.
TEST_F(WindowInput, ASecondFingersTapPressesWhileTheFirstRests) {
    int resting = 0, tapped = 0;
    ButtonAt({0, 480}, {100, 100}, &tapped);
    ButtonAt({0, -480}, {100, 100}, &resting);
    // Fractions of the window: (0.5, 0.25) is canvas (0, 480), (0.5, 0.75) is (0, -480).
    Finger(SDL_FINGERDOWN, 0.5f, 0.75f, 7);
    Frame();
    Finger(SDL_FINGERDOWN, 0.5f, 0.25f, 8);
    Finger(SDL_FINGERUP, 0.5f, 0.25f, 8);
    Frame();
    EXPECT_EQ(tapped, 1);
    Finger(SDL_FINGERUP, 0.5f, 0.75f, 7);  // no longer the pointer's
    Frame();
    EXPECT_EQ(resting, 0);
    EXPECT_EQ(tapped, 1);
}

// The browser cancelled the touches: the held press ends with no click and no drag's end.
TEST_F(WindowInput, ACancelledTouchPressesNothing) {
    int clicks = 0;
    ButtonAt({0, 480}, {100, 100}, &clicks);
    auto* pad = engine.CreateObject("pad");
    pad->size = {400, 400};
    auto* rec = pad->AddComponent<Recorder>();
    Finger(SDL_FINGERDOWN, 0.5f, 0.25f, 7);
    Frame();
    platform::RequestTouchCancel();
    Frame();
    Finger(SDL_FINGERUP, 0.5f, 0.25f, 7);
    Frame();
    EXPECT_EQ(clicks, 0);
    // A swipe cancelled half way ends where it began.
    Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 9);
    Finger(SDL_FINGERMOTION, 0.6f, 0.5f, 9);
    Frame();
    platform::RequestTouchCancel();
    Frame();
    Finger(SDL_FINGERUP, 0.6f, 0.5f, 9);
    Frame();
    ASSERT_FALSE(rec->drags.empty()) << "the swipe was under way";
    ASSERT_EQ(rec->ends.size(), 1u);
    EXPECT_EQ(rec->ends[0], (Vec2{0, 0})) << "the drag ends with no distance";
}

// Text copied by the game reaches the desktop's clipboard while a window is open (SDL's
// offscreen driver keeps one too).
TEST_F(WindowInput, CopiedTextReachesTheClipboard) {
    const std::string text = "[{\"id\": 1}]\n";
    EXPECT_TRUE(Clipboard::Copy(text));
    EXPECT_EQ(Clipboard::Last(), text);
    char* got = SDL_GetClipboardText();
    // The null check is needed because building a std::string from a null pointer is undefined.
    EXPECT_EQ(std::string(got ? got : ""), text);
    SDL_free(got);
}

TEST_F(WindowInput, KeysArriveByPositionOncePerPress) {
    Key(SDL_SCANCODE_W);
    Key(SDL_SCANCODE_ESCAPE);
    Key(SDL_SCANCODE_Q);  // not a game key
    Frame();
    // The enum has to be qualified here, because the fixture's own Key() method hides the name.
    EXPECT_TRUE(engine.IsKeyPressed(platform::Key::W));
    EXPECT_TRUE(engine.IsKeyPressed(platform::Key::Escape));
    Key(SDL_SCANCODE_W, KMOD_NONE, 1);  // held: a repeat is not a new press
    Frame();
    // Fails if the first press lasts beyond its frame or if the repeat renews it.
    EXPECT_FALSE(engine.IsKeyPressed(platform::Key::W));
}

TEST_F(WindowInput, F11AndAltEnterToggleFullScreenAndAltEnterIsNotAnEnter) {
    // Compared with the starting mode, so the test holds whether the window opens full screen or
    // not. The second toggle must bring that mode back.
    bool before = window.Fullscreen();
    Key(SDL_SCANCODE_RETURN, KMOD_LALT);
    Frame();
    EXPECT_NE(window.Fullscreen(), before);
    EXPECT_FALSE(engine.IsKeyPressed(platform::Key::Enter));
    Key(SDL_SCANCODE_F11);
    Frame();
    EXPECT_EQ(window.Fullscreen(), before);
}

TEST_F(WindowInput, CtrlZIsTheUndoKeyToo) {
    Key(SDL_SCANCODE_Z, KMOD_LCTRL);
    Frame();
    // The Ctrl modifier must not keep the plain key from arriving.
    EXPECT_TRUE(engine.IsKeyPressed(platform::Key::Z));
}

TEST_F(WindowInput, TheWindowKeepsAReadableSize) {
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(window.Handle(), &w, &h);
    // 360 x 640 is a third of the canvas in each direction, so at this size it fits without bars.
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
}

TEST_F(WindowInput, MinimiseAndFocusLossPauseTheAppOnceAndRestoreResumesIt) {
    // Declared before the listener, whose callback refers to it, so it is destroyed after it.
    std::vector<bool> heard;
    platform::PauseListener listening = engine.ListenPause([&](bool paused) { heard.push_back(paused); });
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Frame();
    EXPECT_TRUE(window.Minimised());
    // Two reasons to pause arrive in one frame, yet the listener hears a single true.
    EXPECT_EQ(heard, std::vector<bool>({true}));
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    Frame();
    EXPECT_EQ(heard, std::vector<bool>({true}));  // still out of focus
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    // Resuming takes both the restore and the regained focus; either one alone leaves the app
    // paused.
    EXPECT_EQ(heard, std::vector<bool>({true, false}));
    EXPECT_FALSE(window.Paused());
}

TEST_F(WindowInput, TheWindowsFrameIsSavedOnDemand) {
    std::string path = ::testing::TempDir() + "front_window_frame-" + std::to_string(::getpid()) + ".png";
    std::remove(path.c_str());
    window.SaveNextFrame(path);
    window.DrawFrame(engine);
    SurfacePtr png(Img().Load(path.c_str()));
    ASSERT_TRUE(png) << SDL_GetError();
    EXPECT_EQ(png->w, window.OutputWidth());
    EXPECT_EQ(png->h, window.OutputHeight());
    SurfacePtr argb = ToArgb(png.get());
    uint32_t corner = *static_cast<const uint32_t*>(argb->pixels);  // a letterbox bar
    EXPECT_EQ(corner & 0xFFFFFF, 0x2B2340u);
}

TEST_F(WindowInput, ClosingTheWindowQuits) {
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    Frame();
    EXPECT_TRUE(engine.QuitRequested());
}

TEST(InputMap, ScancodesAndControllerButtonsMapToGameKeys) {
    struct Case {
        SDL_Scancode code;
        Key key;
    };
    // Several scancodes may share one game key, as both Enter keys do, and a key without a use
    // gives Unknown.
    const Case keys[] = {
        {SDL_SCANCODE_UP, Key::Up},
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_D, Key::D},
        {SDL_SCANCODE_RETURN, Key::Enter},
        {SDL_SCANCODE_KP_ENTER, Key::Enter},
        {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_AC_BACK, Key::Escape},
        {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_1, Key::Num1},
        {SDL_SCANCODE_8, Key::Num8},
        {SDL_SCANCODE_0, Key::Num0},
        {SDL_SCANCODE_KP_5, Key::Num5},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_Y, Key::Y},
        {SDL_SCANCODE_Q, Key::Unknown},
    };
    for (auto& c : keys) EXPECT_EQ(KeyForScancode(c.code), c.key) << SDL_GetScancodeName(c.code);
    struct Pad {
        SDL_GameControllerButton button;
        Key key;
    };
    const Pad pads[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
        {SDL_CONTROLLER_BUTTON_A, Key::Space},
        {SDL_CONTROLLER_BUTTON_START, Key::Enter},
        {SDL_CONTROLLER_BUTTON_B, Key::Backspace},
        {SDL_CONTROLLER_BUTTON_BACK, Key::Escape},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::PageUp},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::PageDown},
        {SDL_CONTROLLER_BUTTON_X, Key::Unknown},
    };
    for (auto& p : pads) EXPECT_EQ(KeyForControllerButton(p.button), p.key) << int(p.button);
}

TEST(InputMap, HighDpiWindowCoordinatesScaleToPixels) {
    // A window of 500 x 500 points drawn at 1000 x 1000 pixels.
    InputMapper m;
    m.SetGeometry(CanvasView::Fit(1000, 1000), 500, 500);
    Vec2 c = m.WindowToCanvas(249.625f, 125);  // pixel 499.25: the canvas starts at pixel 218
    EXPECT_NEAR(c.x, 0, 1e-3);
    EXPECT_NEAR(c.y, 480, 1e-3);
}

TEST(InputMap, AControllerButtonBecomesAKeyPress) {
    Engine e;
    // No geometry is set, as a button press carries no position to convert.
    InputMapper m;
    SDL_Event ev{};
    ev.type = SDL_CONTROLLERBUTTONDOWN;
    ev.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    EXPECT_TRUE(m.Handle(ev, e));
    // Handle() only passes the press on; it can be read as pressed after a step.
    e.Step(kFrame);
    EXPECT_TRUE(e.IsKeyPressed(Key::Backspace));  // the pad's undo
}

}  // namespace
