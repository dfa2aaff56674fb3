// Immediate-mode GUI: components that draw labels in screen pixels once per drawn frame, after the
// scene. The "screen" is the window's pixel size (1080 x 1920 when there is no window).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

// A rectangle in screen pixels: origin at the top-left corner of the window, y pointing down.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr bool operator==(const Rect&) const = default;
};

enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct GuiStyle {
    int fontSize = 24;  // pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color color{};
    bool bold = true;
};

struct GuiLabel {
    Rect rect;
    std::string text;
    GuiStyle style;
};

// Collects what OnGUI asks for during one frame; the front end draws it and tests read it.
class Gui {
  public:
    void Label(Rect rect, std::string text, GuiStyle style = {});
    const std::vector<GuiLabel>& Labels() const { return labels_; }
    void Clear() { labels_.clear(); }
    int ScreenWidth() const;
    int ScreenHeight() const;

    // The labels of the most recent RunGui in this process (for the scripted runner and tests).
    static const std::vector<GuiLabel>& LastLabels();

  private:
    std::vector<GuiLabel> labels_;
};

// A component with an immediate-mode GUI step.
class GuiBehaviour : public Component {
  public:
    virtual void OnGUI(Gui&) {}

  private:
    LiveCount<GuiBehaviour> counted_;  // a scene without any pays nothing for the GUI step
};

// Clears the GUI and runs OnGUI of every GuiBehaviour on a shown object, in drawing order.
void RunGui(Engine& engine, Gui& gui);

// The screen in pixels. The front end sets it to the window's pixel size before each frame.
int ScreenWidth();
int ScreenHeight();
void SetScreenSize(int width, int height);

}  // namespace platform
