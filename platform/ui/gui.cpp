// Immediate-mode labels and the screen size they are laid out in.
#include "platform/ui/gui.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {
int g_screenWidth = static_cast<int>(kCanvasWidth);
int g_screenHeight = static_cast<int>(kCanvasHeight);
// A copy held apart from any Gui object, so it can be read without one.
std::vector<GuiLabel> g_lastLabels;
}  // namespace

int ScreenWidth() {
    return g_screenWidth;
}
int ScreenHeight() {
    return g_screenHeight;
}
void SetScreenSize(int width, int height) {
    // At least 1 each way, so a layout that divides by the size never meets zero.
    g_screenWidth = width > 0 ? width : 1;
    g_screenHeight = height > 0 ? height : 1;
}

void Gui::Label(Rect rect, std::string text, GuiStyle style) {
    labels_.push_back({rect, std::move(text), style});
}
int Gui::ScreenWidth() const {
    return platform::ScreenWidth();
}
int Gui::ScreenHeight() const {
    return platform::ScreenHeight();
}
const std::vector<GuiLabel>& Gui::LastLabels() {
    return g_lastLabels;
}

void RunGui(Engine& engine, Gui& gui) {
    gui.Clear();
    if (LiveCount<GuiBehaviour>::Live() == 0) {
        // Emptied here too, or LastLabels would go on showing labels from an earlier frame.
        g_lastLabels.clear();
        return;
    }
    // Collected first: an OnGUI that creates or destroys objects must not disturb the walk.
    std::vector<std::weak_ptr<Component>> behaviours;
    // Weak references let a component destroyed by an earlier OnGUI drop out of the second loop.
    ForEachShownInDrawOrder(engine, [&](GameObject& o) {
        for (auto& c : o.Components())
            if (dynamic_cast<GuiBehaviour*>(c.get())) behaviours.push_back(c);
    });
    for (auto& w : behaviours)
        if (auto c = w.lock(); c && c->gameObject().ActiveInHierarchy())
            static_cast<GuiBehaviour*>(c.get())->OnGUI(gui);
    g_lastLabels = gui.Labels();
}

}  // namespace platform
