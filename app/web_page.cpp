// The page's view of the game.
#include "app/web_page.h"

#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/editor/level_editor.h"
#include "app/script/script_runner.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/ui.h"

using namespace platform;

// The page's address and clipboard. SDL's clipboard does not reach the browser's; the page's own
// does, from a press (the Share button's). The bodies are JavaScript, which the C++ formatter
// would break.
// clang-format off
EM_JS(char*, wriggle_level_code, (), {
    var hash = window.location.hash || "";
    var code = hash.indexOf("#level=") === 0 ? decodeURIComponent(hash.substring(7)) : "";
    return stringToNewUTF8(code);
});

EM_JS(int, wriggle_copy_text, (const char* text), {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function() {});
    return 1;
});

// The link that opens the level, copied, and offered to the system's share sheet where there is one.
EM_JS(char*, wriggle_share_level, (const char* title, const char* code), {
    var link = window.location.href.split("#")[0] + "#level=" + UTF8ToString(code);
    var copied = navigator.clipboard && navigator.clipboard.writeText;
    if (copied) navigator.clipboard.writeText(link).catch(function() {});
    if (navigator.share) navigator.share({title: UTF8ToString(title), url: link}).catch(function() {});
    return stringToNewUTF8(copied || navigator.share ? link : "");
});
// clang-format on

std::string PageLevelCode() {
    char* code = wriggle_level_code();
    std::string out = code ? code : "";
    free(code);
    return out;
}

namespace {

// The page reads; it never steps frames (the animation frames do) nor writes screenshots.
class PageHost : public ScriptHost {
  public:
    void StepFrame() override {}
    bool Screenshot(const std::string&, std::string* error) override {
        *error = "not in a browser page";
        return false;
    }
};

PageHost g_host;
Engine* g_engine = nullptr;
std::unique_ptr<ScriptRunner> g_runner;
std::string g_answer;  // the last answer, valid until the next call

}  // namespace

void ShowGameToPage(Engine& engine, RecordingAnalytics* analytics) {
    g_engine = &engine;
    g_runner = std::make_unique<ScriptRunner>(engine, g_host, std::cout, std::cerr, analytics);
    Clipboard::SetWriter([](const std::string& text) { return wriggle_copy_text(text.c_str()) != 0; });
    Clipboard::SetSharer([](const std::string& title, const std::string& code) {
        char* link = wriggle_share_level(title.c_str(), code.c_str());
        std::string out = link ? link : "";
        free(link);
        return out;
    });
}

// The phone's back button, as the page's history hands it over: it goes back as Escape does (the
// game's own back: a popup closes, a screen goes home, the editor goes home) and returns 1, except
// on the home screen with nothing over it to close, where it returns 0 and the page is left.
extern "C" EMSCRIPTEN_KEEPALIVE int wriggle_back() {
    if (!g_engine || !g_runner) return 0;
    if (g_runner->FindShown("panelHome") && !KeyBindings::Binds(*g_engine, Key::Escape)) return 0;
    g_engine->PushInput({InputEvent::Kind::KeyDown, {}, Key::Escape});
    return 1;
}

// The state as the scripted runner's dump prints it, as JSON text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wriggle_state() {
    g_answer = g_runner ? g_runner->Dump().dump() : "null";
    return g_answer.c_str();
}

// The canvas position (units, origin at the centre, y up) of a shown object named as a script
// names it, as "[x,y]", or "null".
extern "C" EMSCRIPTEN_KEEPALIVE const char* wriggle_locate(const char* path) {
    GameObject* o = g_runner ? g_runner->FindShown(path) : nullptr;
    if (!o) return "null";
    Vec2 p = o->WorldPosition().xy();
    g_answer = "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
    return g_answer.c_str();
}

// 1 when the worm takes moves and nothing glides (or the board has come to rest), as a script's
// settle waits for.
extern "C" EMSCRIPTEN_KEEPALIVE int wriggle_settled() {
    return ScriptRunner::Settled() ? 1 : 0;
}

// The editor's search slices since the last call, as "[[start, ms, stage], ...]", the oldest first
// (the start in the page's performance.now() milliseconds; stage 0 the proof, 1 the measures, 2 the
// checks): what the search took of each frame.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wriggle_slices() {
    nlohmann::json out = nlohmann::json::array();
    if (LevelEditor* editor = LevelEditor::instance)
        for (const LiveSolver::Slice& s : editor->Solver().TakeSlices())
            out.push_back({s.at, s.ms, static_cast<int>(s.stage)});
    g_answer = out.dump();
    return g_answer.c_str();
}
