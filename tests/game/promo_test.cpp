// Cross-promotion against a real HTTP server on loopback: the promo file, the icon chain, the
// tiles, and every way a promo server can misbehave.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/log/log.h"
#include "platform/net/http.h"
#include "platform/services/services.h"
#include "services/cross_promo.h"
#include "tests/support/http_fault_server.h"

using namespace platform;
using fault::HttpFaultServer;

namespace {

// A quit while downloads hang ends them within a second and joins their workers: those running
// (at most four at once) are aborted, those waiting behind them end without being sent.
TEST(Http, AQuitDuringDownloadsEndsThemWithinASecond) {
    fault::HttpFaultServer server;
    server.Set("/hangs", fault::NoAnswer());
    std::vector<std::shared_ptr<HttpResponse>> responses;
    // Six requests for four workers leave two waiting their turn. The 30 s timeout lies far beyond
    // the one second allowed below, so it cannot be what ends them.
    for (int i = 0; i < 6; ++i) responses.push_back(HttpGet(server.Url("/hangs"), {.timeoutSeconds = 30}));
    while (server.Requests() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above stops at the fourth request, so this pause gives a fifth time to arrive
    // before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.Requests(), 4) << "no more requests run at once than the pool has workers";
    auto start = std::chrono::steady_clock::now();
    StopHttp();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The two requests that were never sent must be marked done as well, or code polling done
    // would wait for them forever.
    for (auto& r : responses) {
        EXPECT_TRUE(r->done);
        EXPECT_EQ(r->result, HttpResult::ConnectionError);
    }
    // The pool starts again for a request after it.
    server.Set("/fine", 200, "ok");
    auto again = HttpGet(server.Url("/fine"));
    while (!again->done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(again->result, HttpResult::Success);
    EXPECT_EQ(again->body, "ok");
}

// Served as a good icon throughout, and also as the body of error answers, where nothing but the
// status can be the reason to refuse it.
const std::string kPng = fault::PngPicture(4, 4);

// Builds the promo JSON from pairs of store link and image address, with a comma before each entry
// but the first. {"com.a", "/a.png"} becomes one object with StoreLink com.a, NameGame g and
// ImageUrl /a.png. The texts go in unescaped, so a quote or backslash in them would break the
// JSON.
std::string Promo(const std::vector<std::pair<std::string, std::string>>& games) {
    std::string s = "{\"DataCrossPromo\":[";
    for (size_t i = 0; i < games.size(); ++i)
        s += (i ? "," : "") + std::string("{\"StoreLink\":\"") + games[i].first +
             "\",\"NameGame\":\"g\",\"ImageUrl\":\"" + games[i].second + "\"}";
    return s + "]}";
}

// One loader and one tile in an engine of their own, both switched off, so that a test can set up
// answers, limits and the device before anything runs. Nothing moves until the test steps the
// engine, through Until or directly.
struct Promos {
    Promos() {
        Log::SetEcho(false);
        // Drops lines left by earlier tests, since many tests here count the lines logged.
        Log::TakeLines();
        loaderObj = engine.CreateObject("LoadCrossPromo");
        // Off before the component is added, so the loader does not begin before Start has given
        // it an address.
        loaderObj->SetActive(false);
        loader = loaderObj->AddComponent<LoadCrossPromo>();
        GameObject* tileObj = engine.CreateObject("tile");
        tileObj->SetActive(false);
        tile = tileObj->AddComponent<ShowCrossPromo>();
        GameObject* shown = engine.CreateObject("adCrossPromo", tileObj);
        shown->size = {100, 100};
        tile->adCrossPromo = shown;
        tile->imgIconGame = shown->AddComponent<Image>();
    }
    // The address is set before the object is switched on. The request itself goes out in a later
    // engine step, so a test must step frames after this.
    void Start(const std::string& url) {
        loader->UrlData = url;
        loaderObj->SetActive(true);
    }
    // Frames until the test holds, in real time since the requests run on worker threads.
    bool Until(const std::function<bool()>& test) {
        // 400 rounds with a 5 ms sleep give at least two seconds of real time, enough for the
        // one-second timeouts the fault tests set. The test function runs once after each frame,
        // so it may take log lines as it goes.
        for (int i = 0; i < 400; ++i) {
            engine.Step(1.0f / 60);
            if (test()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Switching off first makes the tile go through its activation again even when it is already
    // on. It decides there whether to show a game, so tests read adCrossPromo right after this
    // call, with no frame between.
    void ShowTile() {
        tile->gameObject().SetActive(false);
        tile->gameObject().SetActive(true);
    }
    HttpFaultServer server;
    ScriptedDevice device;
    // Holds a pointer to device, so it must be declared after it. Members are destroyed in reverse
    // order: the engine goes first, while the services, the device and the server still exist.
    ServiceScope installed{{.device = &device}};
    Engine engine;
    GameObject* loaderObj;
    LoadCrossPromo* loader;
    ShowCrossPromo* tile;
};

TEST(CrossPromo, ChainStopsAtAConnectionErrorAndTheNextFetchResumesThere) {
    Promos p;
    const std::string dead = "http://127.0.0.1:1/icon.png";  // nothing listens there
    // The dead address sits between two that work, so a loader that skipped the bad entry would
    // show up as a second icon.
    p.server.Set(
        "/promo.json", 200,
        Promo({{"com.a", p.server.Url("/a.png")}, {"com.b", dead}, {"com.c", p.server.Url("/c.png")}}));
    p.server.Set("/a.png", 200, kPng);
    p.server.Set("/b.png", 200, kPng);
    p.server.Set("/c.png", 200, kPng);
    p.Start(p.server.Url("/promo.json"));
    // TakeLines empties the log on each call, so lines that do not match are gone afterwards.
    // rfind with position 0 is a test for the beginning of the line.
    bool logged = p.Until([] {
        for (auto& l : Log::TakeLines())
            if (l.rfind("Could not download cross promo image ", 0) == 0) return true;
        return false;
    });
    ASSERT_TRUE(logged);
    EXPECT_EQ(p.loader->listIconGame.size(), 1u);
    // The count is also the index of the entry to go on with: 1 is com.b, the entry that failed.
    EXPECT_EQ(p.loader->CountIconDownload, 1);
    p.ShowTile();
    EXPECT_FALSE(p.tile->adCrossPromo->ActiveSelf());  // fewer than two icons
    // The file now points the second game at a working address; the tile's fetch resumes there.
    p.server.Set("/promo.json", 200,
                 Promo({{"com.a", p.server.Url("/a.png")},
                        {"com.b", p.server.Url("/b.png")},
                        {"com.c", p.server.Url("/c.png")}}));
    p.ShowTile();
    // Three and not four: the fetch goes on at index 1, so the icon of com.a is not added a second
    // time.
    ASSERT_TRUE(p.Until([&] { return p.loader->listIconGame.size() == 3; }));
    EXPECT_EQ(p.loader->CountIconDownload, 3);
    // The tile chooses when it is activated, so it has to be shown again now that enough icons are
    // held.
    p.ShowTile();
    EXPECT_TRUE(p.tile->adCrossPromo->ActiveSelf());
}

TEST(CrossPromo, TileNeverShowsTheGameItselfAndOpensTheStorePage) {
    Promos p;
    // Must match the first entry's store link, which makes that entry the game itself. Both
    // entries share one picture, so the package name is what tells them apart.
    p.device.packageId = "com.self";
    p.server.Set("/promo.json", 200,
                 Promo({{"com.self", p.server.Url("/a.png")}, {"com.other", p.server.Url("/a.png")}}));
    p.server.Set("/a.png", 200, kPng);
    p.Start(p.server.Url("/promo.json"));
    ASSERT_TRUE(p.Until([&] { return p.loader->listIconGame.size() == 2; }));
    // One showing could be right by chance. If the choice were an even one between both entries,
    // twenty right ones in a row would come about once in a million runs.
    for (int i = 0; i < 20; ++i) {
        p.ShowTile();
        ASSERT_TRUE(p.tile->adCrossPromo->ActiveSelf());
        EXPECT_EQ(p.tile->PackageShown(), "com.other");
    }
    p.tile->EventClickCrossPromo();
    // Comparing the whole list also checks that one click opens one page.
    EXPECT_EQ(p.device.links, (std::vector<std::string>{"market://details?id=com.other"}));
}

TEST(CrossPromo, NoInternetHidesTheTileAndStartsNoRequest) {
    Promos p;
    p.device.reachability = Reachability::NotReachable;
    p.ShowTile();
    EXPECT_FALSE(p.tile->adCrossPromo->ActiveSelf());
    // A test that never holds makes Until run all its 400 frames, which gives a wrongly started
    // request time to reach the server. The loader was never switched on, so such a request would
    // come from the tile.
    p.Until([] { return false; });
    EXPECT_EQ(p.server.Requests(), 0);
}

// Only a whole 2xx answer is an icon: an error page is not, even when it is a picture.
TEST(CrossPromo, AnErrorPageIsNeverAnIconEvenWhenItIsAPicture) {
    Promos p;
    p.server.Set("/promo.json", 200,
                 Promo({{"com.a", p.server.Url("/gone.png")}, {"com.b", p.server.Url("/b.png")}}));
    p.server.Set("/gone.png", 404, kPng);
    // This icon would load if asked for, so no request for it means that the chain ended at the
    // 404 before it.
    p.server.Set("/b.png", 200, kPng);
    p.Start(p.server.Url("/promo.json"));
    EXPECT_TRUE(p.Until([] {
        for (auto& l : Log::TakeLines())
            if (l == "Texture is null: HTTP/1.1 404") return true;
        return false;
    }));
    EXPECT_TRUE(p.loader->listIconGame.empty());
    EXPECT_EQ(p.server.RequestsFor("/b.png"), 0) << "the chain stops at the entry without an icon";
}

TEST(CrossPromo, OfflineTileWithOnlyThisGameStaysHidden) {
    ScriptedDevice device;
    ServiceScope installed({.device = &device});
    Engine e;
    auto* list = e.CreateObject("offline")->AddComponent<LoadCrossPromOffline>();
    // The list starts with nothing but this game's own package, which leaves the tile no game to
    // offer.
    list->dataCrossPromo = {{device.packageId, nullptr}};
    GameObject* tileObj = e.CreateObject("tile");
    tileObj->SetActive(false);
    auto* tile = tileObj->AddComponent<ShowCrossPromoOffline>();
    tile->adCrossPromo = e.CreateObject("shown", tileObj);
    tileObj->SetActive(true);
    EXPECT_FALSE(tile->adCrossPromo->ActiveSelf());
    list->dataCrossPromo.push_back({"com.friend", nullptr});
    // The tile must be activated again to see the entry just added, as it chooses from the list at
    // that moment.
    tileObj->SetActive(false);
    tileObj->SetActive(true);
    EXPECT_TRUE(tile->adCrossPromo->ActiveSelf());
    EXPECT_EQ(tile->PackageShown(), "com.friend");
}

// ---------------------------------------------------------------- a misbehaving promo server

// Lines logged until the test holds, frames stepped meanwhile.
struct Waited {
    std::vector<std::string> lines;
    int64_t frames = 0;
};

// Works in two phases: frames until count lines have come or Until gives up, then extraFrames more
// to catch a surplus line. A check for exactly one line therefore fails both when none comes and
// when a second follows. With extraFrames at 0 a late second line can go unseen.
Waited WaitForLines(Promos& p, size_t count, int extraFrames = 30) {
    Waited w;
    int64_t start = p.engine.clock.frame;
    p.Until([&] {
        for (auto& l : Log::TakeLines()) w.lines.push_back(l);
        return w.lines.size() >= count;
    });
    for (int i = 0; i < extraFrames; ++i) {
        p.engine.Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto& l : Log::TakeLines()) w.lines.push_back(l);
    w.frames = p.engine.clock.frame - start;
    return w;
}

// The two tables are matched differently: the promo file test looks for the text anywhere in the
// logged line, the icon test requires it at the beginning.
struct FaultCase {
    const char* name;
    std::function<void(Promos&)> serve;  // sets up the server (and the loader's address) for the case
    const char* line;                    // the one line logged contains this
};

// The promo file itself: each failure logs one line, leaves no icon and the tile hidden, and the
// frames keep coming while the request hangs.
TEST(CrossPromoFaults, EveryBadPromoFileLogsOneLineAndLeavesTheTileHidden) {
    const std::string file = Promo({{"com.a", "/a.png"}, {"com.b", "/b.png"}});
    // Bodies are chosen so that one thing is wrong at a time. The one over the cap is the good
    // file plus 4096 spaces, still valid JSON but past the 2048 bytes allowed below, and the 404
    // and 500 pages carry valid JSON too.
    const FaultCase cases[] = {
        {"slow drip past the timeout",
         [&](Promos& p) { p.server.Set("/promo.json", fault::SlowDrip(file, 1, 100)); }, "timed out"},
        {"no answer", [](Promos& p) { p.server.Set("/promo.json", fault::NoAnswer()); }, "timed out"},
        {"truncated body", [&](Promos& p) { p.server.Set("/promo.json", fault::Truncated(file, 10)); }, ""},
        {"body over the cap",
         [&](Promos& p) { p.server.Set("/promo.json", 200, file + std::string(4096, ' ')); }, "larger than"},
        {"404", [](Promos& p) { p.server.Set("/promo.json", 404, "{}"); }, "404"},
        {"500", [](Promos& p) { p.server.Set("/promo.json", 500, "{}"); }, "500"},
        {"invalid JSON", [](Promos& p) { p.server.Set("/promo.json", 200, "{\"DataCrossPromo\": [ {"); },
         "cannot be read"},
        {"not a promo file", [](Promos& p) { p.server.Set("/promo.json", 200, "[1, 2]"); }, "cannot be read"},
        {"reset", [](Promos& p) { p.server.Set("/promo.json", fault::Reset()); }, ""},
        {"redirect to a file",
         [](Promos& p) { p.server.Set("/promo.json", fault::Redirect("file:///etc/passwd")); }, ""},
        {"a file address", [](Promos& p) { p.loader->UrlData = "file:///etc/passwd"; }, ""},
        {"another protocol", [](Promos& p) { p.loader->UrlData = "gopher://127.0.0.1:1/x"; }, ""},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Promos p;
        // Must stay well below the two seconds or more that Until waits, or the hanging cases
        // would run out of frames before their line is logged.
        p.loader->timeoutSeconds = 1;
        p.loader->maxFileBytes = 2048;
        // Set before serve runs, because two of the cases replace it with an address of their own.
        // Start is then given whatever the loader holds.
        p.loader->UrlData = p.server.Url("/promo.json");
        c.serve(p);
        p.Start(p.loader->UrlData);
        Waited w = WaitForLines(p, 1);
        ASSERT_EQ(w.lines.size(), 1u);
        EXPECT_NE(w.lines[0].find(c.line), std::string::npos) << w.lines[0];
        EXPECT_GT(w.frames, 30) << "frames went on while the request was out";
        EXPECT_FALSE(p.loader->promoFile.has_value());
        EXPECT_TRUE(p.loader->listIconGame.empty());
        p.ShowTile();
        EXPECT_FALSE(p.tile->adCrossPromo->ActiveSelf());
        EXPECT_EQ(p.server.RequestsFor("/a.png"), 0);
    }
}

// An icon: each failure logs one line, the chain stops there (the icons before it stay), and the
// tile, with one icon, stays hidden.
TEST(CrossPromoFaults, EveryBadIconLogsOneLineAndStopsTheChain) {
    // 64 x 64 pixels at four bytes each are 16384 bytes, twice the icon cap of 8192 set below.
    const std::string big = fault::PngPicture(64, 64);  // about 16 KB
    // The expected text shows how far the download got. An answer that was refused, a redirect
    // included, gives "Texture is null" with the reason; a transfer that broke off or ran out of
    // time gives "Could not download".
    const FaultCase cases[] = {
        // Each refused picture says why: the status, the size, the type, the decoder's error.
        {"404 page", [](Promos& p) { p.server.Set("/bad", 404, "<html>gone</html>"); },
         "Texture is null: HTTP/1.1 404"},
        {"500 page", [](Promos& p) { p.server.Set("/bad", 500, kPng); }, "Texture is null: HTTP/1.1 500"},
        {"not a picture",
         [](Promos& p) { p.server.Set("/bad", fault::Body(200, "<html>hello</html>", "image/png")); },
         "Texture is null: not a PNG or JPEG picture"},
        {"damaged picture",
         [](Promos& p) { p.server.Set("/bad", 200, fault::Damaged(fault::PngPicture(8, 8))); },
         "Texture is null: the picture cannot be decoded"},
        {"picture cut at the size cap", [&](Promos& p) { p.server.Set("/bad", 200, big); },
         "Texture is null: response larger than 8192 bytes"},
        {"huge dimensions", [](Promos& p) { p.server.Set("/bad", 200, fault::PngClaiming(30000, 30000)); },
         "Texture is null: a picture of 30000 x 30000 pixels"},
        {"too wide for an icon", [](Promos& p) { p.server.Set("/bad", 200, fault::PngPicture(2000, 1)); },
         "Texture is null: a picture of 2000 x 1 pixels"},
        {"truncated", [&](Promos& p) { p.server.Set("/bad", fault::Truncated(kPng, kPng.size() / 2)); },
         "Could not download cross promo image "},
        {"slow drip past the timeout",
         [&](Promos& p) { p.server.Set("/bad", fault::SlowDrip(kPng, 1, 100)); },
         "Could not download cross promo image "},
        {"reset", [](Promos& p) { p.server.Set("/bad", fault::Reset()); },
         "Could not download cross promo image "},
        {"redirect to a file", [](Promos& p) { p.server.Set("/bad", fault::Redirect("file:///etc/passwd")); },
         "Texture is null: HTTP/1.1 302"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Promos p;
        p.loader->timeoutSeconds = 1;
        // Large enough for the 2000 x 1 picture, whose pixels take 8000 bytes, so that one is
        // refused for its width and not for its bytes.
        p.loader->maxIconBytes = 8192;
        // The bad icon stands between two good ones: the first shows that earlier icons are kept,
        // the last that nothing after the failure is requested.
        p.server.Set("/promo.json", 200,
                     Promo({{"com.a", p.server.Url("/a.png")},
                            {"com.b", p.server.Url("/bad")},
                            {"com.c", p.server.Url("/c.png")}}));
        p.server.Set("/a.png", 200, kPng);
        p.server.Set("/c.png", 200, kPng);
        c.serve(p);
        p.Start(p.server.Url("/promo.json"));
        Waited w = WaitForLines(p, 1);
        ASSERT_EQ(w.lines.size(), 1u);
        EXPECT_EQ(w.lines[0].rfind(c.line, 0), 0u) << w.lines[0];
        EXPECT_GT(w.frames, 30);
        EXPECT_EQ(p.loader->listIconGame.size(), 1u);
        EXPECT_EQ(p.loader->CountIconDownload, 1);
        EXPECT_EQ(p.server.RequestsFor("/c.png"), 0);
        p.ShowTile();
        EXPECT_FALSE(p.tile->adCrossPromo->ActiveSelf());
    }
}

// A redirect is a protocol error, never followed: the promo file keeps what it held, and an icon
// behind one is no icon.
TEST(CrossPromoFaults, ARedirectIsAProtocolErrorAndIsNotFollowed) {
    Promos p;
    // The target of the redirects. Its file and picture are good, so following a redirect would
    // succeed and show up in its request count.
    HttpFaultServer other;
    other.Set("/promo.json", 200, Promo({{"com.x", other.Url("/a.png")}, {"com.y", other.Url("/a.png")}}));
    other.Set("/a.png", 200, kPng);
    // One icon held, so that every shown tile fetches the file again.
    const std::string file = Promo({{"com.a", p.server.Url("/a.png")}, {"com.b", p.server.Url("/gone.png")}});
    p.server.Set("/promo.json", 200, file);
    p.server.Set("/a.png", 200, kPng);
    p.server.Set("/gone.png", 404, "");
    p.Start(p.server.Url("/promo.json"));
    // The 404 on the second entry leaves one icon held, and with fewer than two the tile asks for
    // the file again at each showing in the loop below.
    ASSERT_EQ(WaitForLines(p, 1, 0).lines, std::vector<std::string>{"Texture is null: HTTP/1.1 404"});
    for (int status : {301, 302, 307, 308}) {
        p.server.Set("/promo.json", fault::Redirect(other.Url("/promo.json"), status));
        p.ShowTile();  // a shown tile fetches the file again
        Waited w = WaitForLines(p, 1, 0);
        ASSERT_EQ(w.lines.size(), 1u) << status;
        EXPECT_EQ(w.lines[0], "HTTP/1.1 " + std::to_string(status));
        ASSERT_TRUE(p.loader->promoFile.has_value());
        // A followed redirect would have put com.x here.
        EXPECT_EQ(p.loader->promoFile->DataCrossPromo[0].StoreLink, "com.a") << "the file as it was";
        EXPECT_EQ(p.loader->listIconGame.size(), 1u);
    }
    EXPECT_EQ(other.Requests(), 0);

    // The same for an icon: the promo file arrives normally and its second picture is the one that
    // has moved.
    Promos q;
    q.server.Set("/promo.json", 200,
                 Promo({{"com.a", q.server.Url("/a.png")}, {"com.b", q.server.Url("/moved")}}));
    q.server.Set("/a.png", 200, kPng);
    q.server.Set("/moved", fault::Redirect(other.Url("/a.png"), 301));
    q.Start(q.server.Url("/promo.json"));
    Waited w = WaitForLines(q, 1, 0);
    ASSERT_EQ(w.lines.size(), 1u);
    EXPECT_EQ(w.lines[0], "Texture is null: HTTP/1.1 301");
    EXPECT_EQ(q.loader->listIconGame.size(), 1u);
    EXPECT_EQ(other.Requests(), 0);
}

// An icon is held at most 256 x 256, its shape kept, whatever the size it comes in.
TEST(CrossPromoFaults, IconsAreHeldAtTheSizeTheyAreDrawnAtMost) {
    Promos p;
    p.server.Set("/promo.json", 200,
                 Promo({{"com.a", p.server.Url("/wide.png")}, {"com.b", p.server.Url("/small.png")}}));
    p.server.Set("/wide.png", 200, fault::PngPicture(600, 300));  // under 1 MiB, stored uncompressed
    p.server.Set("/small.png", 200, kPng);
    p.Start(p.server.Url("/promo.json"));
    ASSERT_TRUE(p.Until([&] { return p.loader->listIconGame.size() == 2; }));
    const Sprite& wide = p.loader->listIconGame[0];
    // The longer side sets the scale: 600 becomes 256, and 300 x 256 / 600 gives 128.
    EXPECT_EQ(wide->width, 256);
    EXPECT_EQ(wide->height, 128);
    // Four bytes for each pixel, 131072 in all, so the pixels themselves were scaled down and not
    // just the stated size.
    EXPECT_EQ(wide->rgba.size(), 256u * 128u * 4u);
    EXPECT_EQ(p.loader->listIconGame[1]->width, 4) << "a small icon stays as it is";
}

TEST(CrossPromoFaults, ManyIconsStopAtTheCountAndTheTotalSize) {
    {
        Promos p;
        std::vector<std::pair<std::string, std::string>> games;
        for (int i = 0; i < 100; ++i)
            games.push_back({"com.game" + std::to_string(i), p.server.Url("/icon.png")});
        p.server.Set("/promo.json", 200, Promo(games));
        p.server.Set("/icon.png", 200, kPng);
        // Far below the 100 games listed, so the limit ends the chain and not the end of the list.
        p.loader->maxIcons = 12;
        p.Start(p.server.Url("/promo.json"));
        Waited w = WaitForLines(p, 1);
        ASSERT_EQ(w.lines.size(), 1u);
        EXPECT_NE(w.lines[0].find("the most held"), std::string::npos) << w.lines[0];
        EXPECT_EQ(p.loader->listIconGame.size(), 12u);
        // All entries share one address, yet it is requested once for each icon held. A thirteenth
        // request would mean that the limit is checked too late.
        EXPECT_EQ(p.server.RequestsFor("/icon.png"), 12);
    }
    {
        Promos p;
        const std::string icon = fault::PngPicture(32, 32);  // about 4 KB
        std::vector<std::pair<std::string, std::string>> games;
        for (int i = 0; i < 20; ++i)
            games.push_back({"com.game" + std::to_string(i), p.server.Url("/icon.png")});
        p.server.Set("/promo.json", 200, Promo(games));
        p.server.Set("/icon.png", 200, icon);
        // Room for three and a half icons: after three, half an icon's bytes are left and the
        // fourth cannot fit.
        p.loader->maxIconBytesTotal = icon.size() * 3 + icon.size() / 2;
        p.Start(p.server.Url("/promo.json"));
        Waited w = WaitForLines(p, 1);
        ASSERT_EQ(w.lines.size(), 1u) << "the fourth icon does not fit in what is left";
        EXPECT_EQ(p.loader->listIconGame.size(), 3u);
        // Up to four, since the loader may have to request the fourth icon to find that it is too
        // large for the rest.
        EXPECT_LE(p.server.RequestsFor("/icon.png"), 4);
    }
}

// A tile's fetch is its own routine: the loader may go while it waits, and nothing of the loader
// is touched when the answer comes.
TEST(CrossPromoFaults, ATileFetchWhoseLoaderIsGoneTouchesNothing) {
    Promos p;
    // The slow answer keeps both fetches waiting while the loader is destroyed below.
    p.server.Set("/promo.json", fault::SlowDrip(Promo({{"com.a", "/a.png"}}), 16, 50));
    p.Start(p.server.Url("/promo.json"));
    p.engine.Step(1.0f / 60);  // the loader starts, and fetches
    p.ShowTile();              // fewer than two icons: the tile fetches too
    ASSERT_EQ(p.tile->RunningRoutines(), 1);
    p.engine.Destroy(p.loaderObj);
    // The loader is checked to be gone after this step, before the tile's answer is waited for.
    p.engine.Step(1.0f / 60);
    ASSERT_EQ(LoadCrossPromo::instance, nullptr);
    EXPECT_TRUE(p.Until([&] { return p.tile->RunningRoutines() == 0; })) << "the tile's fetch ends";
    EXPECT_TRUE(Log::TakeLines().empty());
}

// Store links come from the downloaded file: only a dotted package identifier reaches the opener.
TEST(CrossPromoLinks, OnlyADottedPackageIdentifierOpensAStorePage) {
    // 1 + 126 + 2 + 126 makes 255, the longest identifier accepted. The case with one more letter,
    // 256, is refused.
    const std::string longest = "a" + std::string(126, 'b') + ".c" + std::string(126, 'd');  // 255 characters
    // The cases pin down the rule: at least two parts joined by single dots, each beginning with a
    // letter and going on with letters, digits or underscores. Spaces, line breaks and other signs
    // are refused wherever they stand.
    const std::pair<std::string, bool> cases[] = {
        {"com.other", true},
        {"com.a_b.C9", true},
        {longest, true},
        {longest + "e", false},
        {"com", false},
        {"com.", false},
        {".com.a", false},
        {"com..a", false},
        {"1com.a", false},
        {"com._a", false},
        {"com.a;xdg-open x", false},
        {"com.a&referrer=x", false},
        {"com.a b", false},
        {"com.a\nb", false},
        {"https://example.com/x", false},
        {"--help", false},
        {"", false},
    };
    for (auto& [package, opens] : cases) {
        SCOPED_TRACE("\"" + package + "\"");
        // A new device and engine for each case, so that its links and log lines are counted
        // alone.
        ScriptedDevice device;
        ServiceScope installed({.device = &device});
        Engine e;
        Log::SetEcho(false);
        Log::TakeLines();
        auto* list = e.CreateObject("offline")->AddComponent<LoadCrossPromOffline>();
        // The sole entry, so the click can concern no other package.
        list->dataCrossPromo = {{package, nullptr}};
        GameObject* tileObj = e.CreateObject("tile");
        tileObj->SetActive(false);
        auto* tile = tileObj->AddComponent<ShowCrossPromoOffline>();
        tile->adCrossPromo = e.CreateObject("shown", tileObj);
        tileObj->SetActive(true);
        tile->EventClickCrossPromo();
        EXPECT_EQ(device.links, opens ? std::vector<std::string>{"market://details?id=" + package}
                                      : std::vector<std::string>{});
        // A refused link is not dropped silently: it logs one line, while an opened one logs none.
        EXPECT_EQ(Log::TakeLines().size(), opens ? 0u : 1u);
    }
}

// Pictures in an assets folder come from outside too: a PNG whose header claims a huge size stops
// at its header, with the file named.
TEST(OutsidePictures, AHugePictureInTheAssetsStopsAtItsHeader) {
    std::string dir = testing::TempDir() + "huge-assets";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir + "/huge.png", std::ios::binary) << fault::PngClaiming(30000, 30000); }
    { std::ofstream(dir + "/fine.png", std::ios::binary) << fault::PngPicture(4, 4); }
    // The assets folder is shared by the whole process. It is put back at the end, or later tests
    // would look for their pictures in the temporary folder.
    std::string before = SpriteCache::AssetsDir();
    SpriteCache::SetAssetsDir(dir);
    // Shows that the new folder is in use and that an ordinary picture in it still loads.
    EXPECT_NE(SpriteCache::Load("fine.png"), nullptr);
    // Decoded at four bytes a pixel, this picture would need 3.6 GB, so the error has to come from
    // the header. It must name both the file and the size.
    try {
        SpriteCache::Load("huge.png");
        // Reached when Load returns without throwing, which would otherwise let the test pass.
        ADD_FAILURE() << "a 30000 x 30000 picture was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("huge.png"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("30000 x 30000"), std::string::npos) << e.what();
    }
    SpriteCache::SetAssetsDir(before);
}

}  // namespace
