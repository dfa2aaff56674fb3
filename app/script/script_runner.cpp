// Script commands and the state dump.
#include "app/script/script_runner.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/editor/level_editor.h"
#include "board/part_manager.h"
#include "board/stone.h"
#include "board/worm_manager.h"
#include "levels/daily.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "rules/rules.h"
#include "screens/panel_home.h"
#include "screens/ui_manager.h"
#include "services/manager_ads.h"

using namespace platform;
using nlohmann::json;

namespace {

// Splits at white space only, with no quoting, so an object path that holds a space can't be given
// as one argument. A blank line gives an empty list, which RunLine skips.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// A plain decimal: an optional minus and digits, with (when fraction) one optional point among
// them, as `seconds` reads its time. No plus sign, exponent, hexadecimal, "inf" or "nan".
bool PlainDecimal(const std::string& s, bool fraction) {
    // Digits are counted apart from the position, so "-", "." and "-." are refused although each
    // character is allowed, while "-.5" passes when fraction is set.
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0, digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can
        // be.
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            ++digits;
        else if (fraction && s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

// The shape is checked first because std::stoi alone would take "+5" and would read "12x" as 12. A
// number too large for an int, such as 3000000000, makes stoi throw and is refused; out then keeps
// its old value, which lets `drag` preset a default.
bool ParseInt(const std::string& s, int& out) {
    if (!PlainDecimal(s, false)) return false;
    try {
        out = std::stoi(s);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Same order as ParseInt: shape first, then conversion, where a value outside the range of a float
// throws and counts as a refusal.
bool ParseFloat(const std::string& s, float& out) {
    if (!PlainDecimal(s, true)) return false;
    try {
        out = std::stof(s);
        return std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// The frames that `seconds` runs for a decimal text ("4.15", "2", ".5"): ceil(S x 60), worked out
// on the digits as written, so that a time of whole frames gives exactly those frames. False for
// text that is not such a number or lies above maxSeconds.
bool FramesForSeconds(const std::string& text, int64_t maxSeconds, int64_t& frames) {
    // Nine digits keep the arithmetic exact: the fraction stays below 10^9, and times 60 it is
    // still far inside an int64_t.
    constexpr int kDigits = 9;  // fraction digits kept exactly; later ones only tell "more"
    int64_t whole = 0, fraction = 0;
    int kept = 0;
    bool more = false, digits = false, point = false;
    for (char ch : text) {
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        // A minus sign or a second point also ends here, so a time can't be negative.
        if (ch < '0' || ch > '9') return false;
        digits = true;
        int v = ch - '0';
        if (!point) {
            // Testing the limit after each digit also prevents overflow: whole never exceeds
            // maxSeconds before it is multiplied by ten, however long the text is.
            whole = whole * 10 + v;
            if (whole > maxSeconds) return false;
        } else if (kept < kDigits) {
            fraction = fraction * 10 + v;
            ++kept;
        } else if (v != 0) {
            more = true;
        }
    }
    if (!digits) return false;
    // scale is ten to the number of fraction digits kept: "4.15" gives whole 4, fraction 15, kept
    // 2 and scale 100.
    int64_t scale = 1;
    for (int i = 0; i < kept; ++i) scale *= 10;
    // The limit itself is allowed, also written as "1000000.0", but any part above it is not.
    if (whole == maxSeconds && (fraction > 0 || more)) return false;
    // For "4.15", 15 x 60 = 900 and 900 / 100 = 9 with no remainder, so the result is 240 + 9 =
    // 249 frames. "0.01" leaves 60 / 100 = 0 with a remainder and rounds up to 1 frame. Floating
    // point could land just above 249 and give one frame too many.
    int64_t sixtieths = fraction * 60;  // the fraction's frames, times scale
    frames = whole * 60 + sixtieths / scale + ((sixtieths % scale != 0 || more) ? 1 : 0);
    return true;
}

// Why a tap at the centre of a shown object would press nothing of it, or empty when it would:
// the object is scaled to nothing, something else lies on top, or its button is not live yet.
std::string WhyNotPressable(Engine& engine, GameObject& o) {
    // A zero determinant means that the object has no area on screen. The parents are tested too,
    // and before the hit test, so that this cause is named rather than whatever lies behind the
    // object.
    for (GameObject* up = &o; up; up = up->Parent()) {
        Affine2 m = up->WorldMatrix();
        if (m.a * m.d - m.b * m.c == 0) return "is scaled to nothing";
    }
    GameObject* hit = PointerRouter::Of(engine).HitTest(o.WorldPosition().xy());
    if (!hit) return "takes no press";
    // An object counts as within itself, so a hit on the very object asked for passes the test
    // below.
    auto within = [](const GameObject* a, const GameObject* ancestor) {
        for (; a; a = a->Parent())
            if (a == ancestor) return true;
        return false;
    };
    // Both directions are accepted: the hit may be a child of the object, or a parent that takes
    // the press for it. A hit on a sibling or on another branch means that something covers the
    // object.
    if (!within(hit, &o) && !within(&o, hit)) return "is covered by " + hit->Path();
    // Just the nearest button at or above the hit decides; the break keeps buttons further up from
    // being asked. With no button at all the object still counts as pressable.
    for (GameObject* up = hit; up; up = up->Parent())
        if (auto* button = up->GetComponent<Button>()) {
            if (!button->interactable) return "is a button that is not live yet";
            break;
        }
    return {};
}

// A coordinate as a whole number when it is one, so that dumps read as cells.
json Number(double v) {
    // Positions come from float sums, so 2.99997 is written as the integer 3, while 2.5 stays as
    // it is.
    double r = std::round(v);
    if (std::fabs(v - r) < 1e-4) return static_cast<long>(r);
    return v;
}

// True while a stone or worm part glides or one of the two delayed calls is pending. The calls are
// looked up by name as strings, so a rename in the worm manager must be repeated here and in
// BoardHidden; the compiler won't notice a mismatch. Empty list entries are skipped.
bool BoardBusy() {
    MapManager* map = MapManager::instance;
    WormManager* worm = WormManager::instance;
    if (!map || !worm) return false;
    for (auto& s : map->listStone)
        if (s && s->IsGliding()) return true;
    for (auto& p : worm->listPartWorm)
        if (p && p->IsGliding()) return true;
    return worm->IsInvoking("EventFall") || worm->IsInvoking("DelayPlaySoundDrop");
}

}  // namespace

// Dumps go to out and failure messages to err, so the two can be read apart. analytics may be
// null; Dump then writes an empty event list.
ScriptRunner::ScriptRunner(Engine& engine, ScriptHost& host, std::ostream& out, std::ostream& err,
                           RecordingAnalytics* analytics)
    : engine_(engine), host_(host), out_(out), err_(err), analytics_(analytics) {}

// Returns false in every case, so that a command can report and leave with one `return Fail(...)`;
// Run counts that false as a failed line.
bool ScriptRunner::Fail(int line, const std::string& message) {
    err_ << "error: line " << line << ": " << message << std::endl;
    return false;
}

// A quit request ends the run early, so a long `seconds` does not hold the game open. A count of
// zero or less runs nothing.
void ScriptRunner::Frames(int n) {
    for (int i = 0; i < n && !engine_.QuitRequested(); ++i) host_.StepFrame();
}

namespace {
// After Play the home screen's worm crawls off before the board is built.
bool PlayStarting() {
    // The sign of a starting play is that the home panel's lock object is active. Any missing link
    // in the chain counts as not starting.
    if (UiManager* ui = UiManager::instance)
        if (GameObject* home = ui->panelHome.get())
            if (auto* panel = home->GetComponent<PanelHome>())
                if (GameObject* lock = panel->lockPlay.get(); lock && lock->ActiveInHierarchy()) return true;
    return false;
}
}  // namespace

// Recognises the state in which waiting is pointless: a board in play, its screen hidden, and
// nothing left running that could change either. SettleBoard uses it to stop at once rather than
// use up all its frames.
bool ScriptRunner::BoardHidden() {
    MapManager* map = MapManager::instance;
    WormManager* worm = WormManager::instance;
    UiManager* ui = UiManager::instance;
    GameObject* play = ui ? ui->panelGamePlay.get() : nullptr;
    if (!map || !worm || !map->isGamePlay || !play || play->ActiveInHierarchy() || PlayStarting())
        return false;
    // The managers stand outside the screen: what they still have pending (the win or lose card's
    // wait, a fall's step, a replay) goes on while it is hidden, and may yet end the play; so does
    // the board's slide to its place, a tween.
    if (GameObject* root = map->GamePlay.get(); root && root->LocalPosition() != Vec3{}) return false;
    // Each of these could still move the board or end the play, so a single pending one means that
    // `settle` goes on waiting.
    return worm->RunningRoutines() == 0 && !worm->IsInvoking("EventFall") &&
           !worm->IsInvoking("DelayPlaySoundDrop") && !map->IsInvoking("DelayReplay");
}

// Asks before it steps, so a board already at rest costs no frame, and asks Settled before
// BoardHidden, so a settled board is never reported as hidden.
ScriptRunner::SettleOutcome ScriptRunner::SettleBoard(const std::function<void()>& frame, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (Settled()) return SettleOutcome::Settled;
        if (BoardHidden()) return SettleOutcome::Hidden;
        frame();
    }
    // One more check after the last frame: with maxFrames 3, a board that comes to rest in the
    // third frame still counts as settled.
    return Settled() ? SettleOutcome::Settled : SettleOutcome::TimedOut;
}

// Tells whether the next command would meet a board at rest. Without the board's managers there is
// nothing to wait for, so the answer is true and `settle` works in scenes that have no board.
bool ScriptRunner::Settled() {
    MapManager* map = MapManager::instance;
    WormManager* worm = WormManager::instance;
    if (!map || !worm) return true;
    // A move sent while Play starts would go nowhere.
    if (PlayStarting()) return false;
    if (map->isGamePlay) {
        // A new board slides in to its place first.
        if (GameObject* root = map->GamePlay.get(); root && root->LocalPosition() != Vec3{}) return false;
        // In play, lack of movement is not enough: the worm must also accept a move, and no
        // earlier move may still be kept.
        return worm->CheckPartCanMove() && !BoardBusy() && !worm->HasKeptMove();
    }
    // Out of play the worm need not accept a move; instead its routines must have run out.
    return !BoardBusy() && worm->RunningRoutines() == 0;
}

// Finds an object by its full path or by whole trailing segments: "EventUndo" matches
// "Panel/EventUndo" but not "Panel/MyEventUndo". If several match, the first in draw order wins.
// The length test comes first so that the index of the slash can't fall below zero.
GameObject* ScriptRunner::FindShown(const std::string& path) const {
    if (path.empty()) return nullptr;
    GameObject* found = nullptr;
    ForEachShownInDrawOrder(engine_, [&](GameObject& o) {
        if (found) return;
        std::string p = o.Path();
        if (p == path ||
            (p.size() > path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
             p[p.size() - path.size() - 1] == '/'))
            found = &o;
    });
    return found;
}

// A failed line does not stop the script; the later lines still run and the result is 1 however
// many failed. Blank lines and comments are numbered too, so messages point at the right line of
// the script. After a quit request no further line is read.
int ScriptRunner::Run(std::istream& script) {
    int failures = 0, number = 0;
    for (std::string line; std::getline(script, line);) {
        ++number;
        if (!RunLine(line, number)) ++failures;
        if (engine_.QuitRequested()) break;
    }
    return failures ? 1 : 0;
}

// Runs one command and returns false when it failed, having reported why. A "#" opens a comment
// only at the start of a line: in "frames 5 # wait" the extra words count as arguments and the
// line is refused.
bool ScriptRunner::RunLine(const std::string& line, int n) {
    auto w = Words(line);
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& cmd = w[0];
    // This only queues the event; a command that wants it handled before the next script line has
    // to run a frame afterwards.
    auto push = [&](InputEvent::Kind k, Vec2 p) { engine_.PushInput({k, p}); };

    if (cmd == "frames") {
        int count = 0;
        // ParseInt accepts a minus sign, hence the separate test for a negative count.
        if (w.size() != 2 || !ParseInt(w[1], count) || count < 0)
            return Fail(n, "frames takes a whole number: " + line);
        Frames(count);
        return true;
    }
    if (cmd == "seconds") {
        int64_t frames = 0;
        constexpr int64_t kMaxSeconds = 1000000;  // about eleven days of frames, well within an int
        if (w.size() != 2 || !FramesForSeconds(w[1], kMaxSeconds, frames))
            return Fail(n, "seconds takes a number from 0 to 1000000: " + line);
        Frames(static_cast<int>(frames));
        return true;
    }
    if (cmd == "settle") {
        if (w.size() != 1) return Fail(n, "settle takes no argument: " + line);
        // The editor's solver runs on its own thread in real time: wait for its answer first.
        if (LevelEditor* ed = LevelEditor::instance) {
            // The limit is in real time, not frames, because frames may run much faster than the
            // solver's thread. A steady clock is not moved by changes to the system time.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (ed->Solver().Busy() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Frames(1);
                // A frame may close or replace the editor, after which ed must not be touched. The
                // wait then has nothing left to wait for and counts as done.
                if (LevelEditor::instance != ed) return true;
            }
            // This frame also runs when the solver was idle from the start. The instance is
            // compared again afterwards, for the same reason as in the loop.
            Frames(1);
            if (LevelEditor::instance == ed && ed->Solver().Busy())
                return Fail(n, "settle: the solver did not answer within 30 s");
        }
        switch (SettleBoard([this] { Frames(1); })) {
            case SettleOutcome::Settled:
                return true;
            case SettleOutcome::Hidden:
                return Fail(
                    n,
                    "settle: the board is in play but the gameplay screen is not shown, so it cannot settle");
            case SettleOutcome::TimedOut:
                break;
        }
        return Fail(n, "settle: the board did not settle within 20 s");
    }
    // All three come down to a path and then share one real press on the shown control, so `move`
    // and `undo` fail just as `tap` does when their control is hidden, covered or not live.
    if (cmd == "tap" || cmd == "move" || cmd == "undo") {
        std::string path;
        if (cmd == "undo") {
            // The shown screen's undo control: the gameplay screen's or the lose card's.
            if (w.size() != 1) return Fail(n, "undo takes no argument: " + line);
            path = "EventUndo";
        } else if (w.size() != 2) {
            return Fail(n, cmd + " takes one argument: " + line);
        } else if (cmd == "move") {
            // The gameplay screen's direction controls, by move.
            static const char* const kControls[] = {"MoveLeft", "MoveRight", "MoveUp", "MoveDown"};
            std::optional<rules::Move> move = rules::MoveFromWord(w[1]);
            if (!move) return Fail(n, "move takes left, right, up or down: " + line);
            // The enum value is the index, so kControls must keep the order of rules::Move;
            // reordering either one alone would press the wrong direction.
            path = kControls[static_cast<int>(*move)];
        } else {
            path = w[1];
        }
        GameObject* o = FindShown(path);
        if (!o) return Fail(n, "no shown object " + path);
        // Checked before anything is queued, so a tap that would land on another object fails the
        // line instead of pressing that object.
        if (std::string why = WhyNotPressable(engine_, *o); !why.empty())
            return Fail(n, path + " " + why + ": nothing pressed");
        Vec2 c = o->WorldPosition().xy();
        // Press and release are queued at the same point before a single frame, so no movement
        // lies between them that could turn the tap into a drag.
        push(InputEvent::Kind::PointerDown, c);
        push(InputEvent::Kind::PointerUp, c);
        Frames(1);
        return true;
    }
    if (cmd == "key") {
        // A wrong number of words is mapped to Unknown, so it shares the error for a bad name.
        Key k = w.size() == 2 ? KeyFromName(w[1]) : Key::Unknown;
        if (k == Key::Unknown) return Fail(n, "unknown key: " + line);
        engine_.PushInput({InputEvent::Kind::KeyDown, {}, k});
        Frames(1);
        return true;
    }
    // Differs from `key` in running no frame: several keys or pointer events can be queued
    // together and are met by the next command that runs frames.
    if (cmd == "keydown") {
        Key k = w.size() == 2 ? KeyFromName(w[1]) : Key::Unknown;
        if (k == Key::Unknown) return Fail(n, "unknown key: " + line);
        engine_.PushInput({InputEvent::Kind::KeyDown, {}, k});
        return true;
    }
    if (cmd == "drag") {
        float dx = 0;
        int frames = 10;
        // The word count is tested first, which guards the reads of w[2] and w[3]. At least one
        // frame is required because the steps below divide by it. DX may be negative, for a drag
        // to the left.
        if (w.size() < 3 || w.size() > 4 || !ParseFloat(w[2], dx) ||
            (w.size() == 4 && (!ParseInt(w[3], frames) || frames < 1)))
            return Fail(n, "drag takes PATH DX [FRAMES]: " + line);
        GameObject* o = FindShown(w[1]);
        if (!o) return Fail(n, "no shown object " + w[1]);
        // The start is copied before any frame runs, since the dragged object may move along with
        // the pointer.
        Vec2 c = o->WorldPosition().xy();
        push(InputEvent::Kind::PointerDown, c);
        for (int i = 1; i <= frames; ++i) {
            // Each step is worked out from the start, not added to the last one, so rounding does
            // not build up: DX 100 over 4 frames gives offsets 25, 50, 75 and 100. The press is
            // handled in the same frame as the first step.
            push(InputEvent::Kind::PointerMove,
                 c + Vec2{dx * static_cast<float>(i) / static_cast<float>(frames), 0});
            Frames(1);
        }
        push(InputEvent::Kind::PointerUp, c + Vec2{dx, 0});
        Frames(1);
        return true;
    }
    if (cmd == "stroke") {
        // A press on the first object, a drag through the centres of the others, a release on the last.
        if (w.size() < 2) return Fail(n, "stroke takes PATH [PATH...]: " + line);
        // All points are looked up before the press, so an unknown path fails the line without
        // leaving the pointer down, and what the stroke changes on its way can't shift the later
        // points.
        std::vector<Vec2> points;
        for (size_t i = 1; i < w.size(); ++i) {
            GameObject* o = FindShown(w[i]);
            if (!o) return Fail(n, "no shown object " + w[i]);
            points.push_back(o->WorldPosition().xy());
        }
        push(InputEvent::Kind::PointerDown, points[0]);
        Frames(1);
        for (size_t i = 1; i < points.size(); ++i) {
            // Two steps per leg, so that every leg moves past the drag threshold.
            push(InputEvent::Kind::PointerMove, (points[i - 1] + points[i]) * 0.5f);
            push(InputEvent::Kind::PointerMove, points[i]);
            Frames(1);
        }
        push(InputEvent::Kind::PointerUp, points.back());
        Frames(1);
        return true;
    }
    // The raw form of the commands above: it looks up no object, checks nothing for cover and runs
    // no frame, so a script can hold a press across other commands. X and Y are in the same space
    // as the object centres used by `tap`.
    if (cmd == "pointer") {
        float x = 0, y = 0;
        static const std::pair<const char*, InputEvent::Kind> kKinds[] = {
            {"down", InputEvent::Kind::PointerDown},
            {"move", InputEvent::Kind::PointerMove},
            {"up", InputEvent::Kind::PointerUp},
            {"cancel", InputEvent::Kind::PointerCancel}};
        const InputEvent::Kind* kind = nullptr;
        // The word count is part of the match, so a short line leaves kind null and w[2] and w[3]
        // are not read.
        for (auto& k : kKinds)
            if (w.size() == 4 && w[1] == k.first) kind = &k.second;
        if (!kind || !ParseFloat(w[2], x) || !ParseFloat(w[3], y))
            return Fail(n, "pointer takes down|move|up|cancel X Y: " + line);
        push(*kind, {x, y});
        return true;
    }
    if (cmd == "dump") {
        if (w.size() != 1) return Fail(n, "dump takes no argument: " + line);
        // A log line or a stored key may hold bytes that are not UTF-8: they are replaced, not fatal.
        out_ << Dump().dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
        return true;
    }
    if (cmd == "ads") return Ads(w, line, n);
    if (cmd == "screenshot") {
        if (w.size() != 2) return Fail(n, "screenshot takes a file name: " + line);
        std::string error;
        if (!host_.Screenshot(w[1], &error)) return Fail(n, "screenshot: " + error);
        return true;
    }
    return Fail(n, "unknown command: " + cmd);
}

// Gathers the state as one JSON object without running a frame. Absent things are mostly written
// as null, so a reader can tell them from a missing key; "editor" is the exception and appears
// only while the editor exists. Sounds, analytics events and log lines are fetched through Take
// calls, the rest by plain reads.
json ScriptRunner::Dump() {
    json d;
    d["frame"] = engine_.clock.frame;
    d["time"] = engine_.clock.time;
    d["timeScale"] = engine_.clock.timeScale;
    d["scene"] = engine_.SceneName();
    GameObject* panel = UiManager::instance ? UiManager::instance->ShownPanel() : nullptr;
    d["panel"] = panel ? json(panel->name) : json(nullptr);
    d["profile"] = {{"GemPlayer", InfoPlayer::GemPlayer},         {"LevelPlayer", InfoPlayer::LevelPlayer},
                    {"LevelNow", InfoPlayer::LevelNow},           {"SkinPlayer", InfoPlayer::SkinPlayer},
                    {"idSkinProcess", InfoPlayer::idSkinProcess}, {"ProcessSkin", InfoPlayer::ProcessSkin},
                    {"SettingMusic", InfoPlayer::SettingMusic},   {"SettingSound", InfoPlayer::SettingSound}};
    json prefs = json::object();
    for (auto& [k, v] : PrefStore::Current().All()) {
        // A stored value is taken as a float when it is not an int; a third type in the variant
        // would make std::get throw here.
        if (std::holds_alternative<int>(v))
            prefs[k] = std::get<int>(v);
        else
            prefs[k] = std::get<float>(v);
    }
    d["prefs"] = prefs;
    PrefStore::Health health = PrefStore::Current().GetHealth();
    d["store"] = {{"failing", health.failing},
                  {"lastError", health.failing ? json(health.lastError) : json(nullptr)}};

    MapManager* map = MapManager::instance;
    WormManager* worm = WormManager::instance;
    if (map && worm) {
        const DataMap* level = map->CurrentMap();
        double s = map->sizeBrick, w = level ? level->width : 0, h = level ? level->height : 0;
        // Turns a board position into a cell, undoing an offset of one brick and the centring by
        // half the size. With brick size 0.5 and width 10, x = -2.0 gives (-2.0 - 0.5) / 0.5 + 5 =
        // 0, the first column, and x = 0.5 gives 5.
        auto cell = [&](Vec2 p) {
            return json::array({Number((p.x - s) / s + w * 0.5), Number((p.y - s) / s + h * 0.5)});
        };
        auto cells = [&](const std::vector<Vec2>& list) {
            json a = json::array();
            for (auto& p : list) a.push_back(cell(p));
            return a;
        };
        json b;
        b["isGamePlay"] = map->isGamePlay;
        b["isHint"] = map->isHint;
        b["countHint"] = map->countHint;
        b["undoDepth"] = map->undo.Depth();
        b["moves"] = map->MovesMade();
        b["width"] = level ? level->width : 0;
        b["height"] = level ? level->height : 0;
        // While crawling into the exit the worm's cells are relative to the exit.
        std::vector<Vec2> wormCells = worm->listPosPartWorm;
        GameObject* exit = map->finishGame.get();
        if (worm->IsCrawling() && exit)
            for (auto& p : wormCells) p = p + exit->LocalPosition().xy();
        b["worm"] = cells(wormCells);
        json control = json::array();
        // An empty entry is written as false rather than left out, so positions in this list still
        // match the worm's parts.
        for (auto& p : worm->listPartWorm) control.push_back(p && p->canControl);
        b["canControl"] = control;
        b["dir"] = {worm->dir.x, worm->dir.y};
        b["walls"] = cells(map->listVectorMap);
        b["apples"] = cells(map->posApple);
        b["stones"] = cells(map->listPosStone);
        b["thorns"] = cells(map->listPosThorn);
        b["gears"] = cells(map->listPosGear);
        b["exit"] = exit && !exit->IsDestroyed() ? cell(exit->LocalPosition().xy()) : json(nullptr);
        GameObject* marker = map->imgItemHint.get();
        // The cell and angle are written even while the marker is hidden, so they mean something
        // only when "shown" is true.
        b["hint"] = {{"shown", marker && marker->ActiveInHierarchy()},
                     {"cell", marker ? cell(marker->LocalPosition().xy()) : json(nullptr)},
                     {"angle", marker ? marker->LocalEuler().z : 0.0f}};
        d["board"] = b;
    } else {
        d["board"] = nullptr;
    }

    if (LevelEditor* ed = LevelEditor::instance) {
        json e;
        const DataMap& m = Session().board.Map();
        e["tool"] = EditorToolName(ed->Tool());
        e["width"] = m.width;
        e["height"] = m.height;
        e["bricks"] = json::array();
        for (auto& b : m.bricks) e["bricks"].push_back({b.x, b.y, b.id});
        e["status"] = ed->StatusText();
        e["revision"] = ed->Revision();
        e["slot"] = LevelEditor::Slot();
        e["levelId"] = Session().levelId;
        e["undo"] = Session().undo.size();
        e["redo"] = Session().redo.size();
        const auto& answer = ed->Answer();
        e["answer"] = answer ? json{{"verdict", solver::VerdictName(answer->verdict)},
                                    {"moves", solver::MovesToLetters(answer->moves)},
                                    {"states", answer->states}}
                             : json(nullptr);
        if (const auto& f = ed->Figures()) {
            // Only removals whose effect is Nothing are listed by cell, while "answered" counts
            // all of them: five removals, two of them without effect, give "answered" 5 and two
            // cells.
            json nothing = json::array();
            for (const solver::Removal& r : f->removals)
                if (r.effect == solver::Effect::Nothing) nothing.push_back({r.cell.x, r.cell.y});
            e["figures"] = {{"bestFirst", f->measures.bestFirst},
                            {"bestFirstRatio", f->measures.BestFirstRatio()},
                            {"forcedSteps", f->measures.forcedSteps},
                            {"forcedShare", f->measures.forcedShare},
                            {"complete", f->measures.complete},
                            {"checked", f->checked},
                            {"things", f->things},
                            {"answered", f->removals.size()},
                            {"changesNothing", nothing}};
        } else {
            e["figures"] = nullptr;
        }
        json marked = json::array();
        for (EditorCell c : ed->MarkedCells()) marked.push_back({c.x, c.y});
        e["marked"] = marked;  // as the board shows them
        LiveSolver::Counts c = ed->Solver().GetCounts();
        // Busy is asked in a call of its own after the counts, and the solver runs on its own
        // thread, so the two may stem from slightly different moments.
        e["solver"] = {{"busy", ed->Solver().Busy()},
                       {"started", c.started},
                       {"cancelled", c.cancelled},
                       {"finished", c.finished}};
        if (MyLevels* list = MyLevels::instance) e["levels"] = list->Store().Levels().size();
        d["editor"] = e;
    }
    json texts = json::object();
    // Keyed by path: if two shown texts share a path, the one drawn later replaces the earlier.
    ForEachShownInDrawOrder(engine_, [&](GameObject& o) {
        if (auto* t = o.GetComponent<Text>()) texts[o.Path()] = t->text;
    });
    d["texts"] = texts;
    d["sounds"] = Audio::TakePlayed();
    json events = json::array();
    if (analytics_)
        for (auto& e : analytics_->Take()) {
            json params = json::object();
            for (auto& [k, v] : e.params) {
                if (std::holds_alternative<std::string>(v))
                    params[k] = std::get<std::string>(v);
                else
                    params[k] = std::get<double>(v);
            }
            events.push_back({{"name", e.name}, {"params", params}});
        }
    d["analytics"] = events;
    d["ads"] = AdsState();
    {
        // Read once, so that the date, index, solved mark and streak all speak of the same day
        // even if midnight passes during the dump.
        int today = daily::Today();
        DailyManager* dm = DailyManager::instance;
        // The index is null outside the list of daily levels: with 30 levels only 0 to 29 are
        // written. "playing" is the day of the active daily level, which need not be today.
        d["daily"] = {{"date", daily::FormatDate(daily::DateOf(today))},
                      {"index", today >= 0 && dm && today < dm->levels.Count() ? json(today) : json(nullptr)},
                      {"solved", daily::Solved(today)},
                      {"streak", daily::Streak(today)},
                      {"playing", dm && dm->Active() ? json(daily::FormatDate(daily::DateOf(dm->ActiveDay())))
                                                     : json(nullptr)}};
    }
    // Taken last, so that lines logged while the parts above were gathered belong to this dump.
    d["log"] = Log::TakeLines();
    return d;
}

// ---------------------------------------------------------------- ads

bool ScriptRunner::Ads(const std::vector<std::string>& w, const std::string& line, int n) {
    AdService* service = AdService::Current();
    // Closing works with whichever ad service is present, so it is handled before the part that
    // demands the scripted one.
    if (w.size() == 2 && w[1] == "close") {
        if (!service) return Fail(n, "ads close: the game runs without an ad service");
        service->CloseShown();
        Frames(1);  // the gateway hears the close in the next frame
        return true;
    }
    static const std::pair<const char*, ScriptedFill> kFills[] = {{"ready", ScriptedFill::Ready},
                                                                  {"none", ScriptedFill::None},
                                                                  {"fail", ScriptedFill::Fail},
                                                                  {"skip", ScriptedFill::Skip}};
    const ScriptedFill* fill = nullptr;
    for (auto& f : kFills)
        if (w.size() == 3 && w[2] == f.first) fill = &f.second;
    bool rewarded = w.size() == 3 && w[1] == "rewarded",
         interstitial = w.size() == 3 && w[1] == "interstitial";
    // The arguments are judged before the service, so a mistyped line gets the usage message even
    // in a run without scripted ads. "skip" is accepted for rewarded ads only.
    if (!fill || (!rewarded && !interstitial) || (interstitial && *fill == ScriptedFill::Skip))
        return Fail(
            n, "ads takes rewarded ready|none|fail|skip, interstitial ready|none|fail, or close: " + line);
    // A dynamic_cast of a null pointer gives null, so having no service and having an unscripted
    // one both end in the same message.
    auto* scripted = dynamic_cast<ScriptedAds*>(service);
    if (!scripted) return Fail(n, "ads " + w[1] + ": the ads are not scripted (run with --ads scripted)");
    (rewarded ? scripted->rewarded : scripted->interstitial) = *fill;
    return true;
}

// Service and gateway may each be absent; their entries then fall back to null, false or 0, so the
// keys are the same in every dump.
json ScriptRunner::AdsState() const {
    AdService* service = AdService::Current();
    ManagerAds* gateway = ManagerAds::ins;
    // The name may be null even with a service present, and it is tested before use because a JSON
    // string can't be built from a null pointer.
    const char* shown = service ? AdScreenName(service->Showing()) : nullptr;
    return {{"shown", shown ? json(shown) : json(nullptr)},
            {"rewardedWaiting", gateway && gateway->RewardedWaiting()},
            {"interstitialsShown", service ? service->InterstitialsShown() : 0},
            {"banner", service && service->BannerShown()},
            {"cooldown", gateway && gateway->checkShowFull}};
}
