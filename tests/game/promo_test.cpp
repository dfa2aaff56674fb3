// Cross-promotion against a real HTTP server on loopback: the promo file, the icon chain and its
// failures, and the tiles.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "services/cross_promo.h"

using namespace platform;

namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "fake pixels";

// A small HTTP/1.0 server: each path answers with a status and a body; it stops by itself.
class LoopbackServer {
public:
    LoopbackServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 16);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    void Set(const std::string& path, int status, const std::string& body) {
        std::lock_guard<std::mutex> l(m_);
        routes_[path] = {status, body};
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Requests() const { return requests_; }

private:
    void Serve() {
        for (int served = 0; !stop_ && served < 200; ++served) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            ssize_t n = read(c, buf, sizeof buf - 1);
            std::string req(buf, n > 0 ? static_cast<size_t>(n) : 0);
            std::string path = req.substr(4, req.find(' ', 4) - 4);
            ++requests_;
            std::pair<int, std::string> r{404, "not here"};
            {
                std::lock_guard<std::mutex> l(m_);
                if (routes_.count(path)) r = routes_[path];
            }
            std::string out = "HTTP/1.0 " + std::to_string(r.first) + " X\r\nContent-Length: " + std::to_string(r.second.size()) +
                              "\r\nConnection: close\r\n\r\n" + r.second;
            (void)!write(c, out.data(), out.size());
            close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex m_;
    std::map<std::string, std::pair<int, std::string>> routes_;
    std::thread thread_;
};

std::string Promo(const std::vector<std::pair<std::string, std::string>>& games) {
    std::string s = "{\"DataCrossPromo\":[";
    for (size_t i = 0; i < games.size(); ++i)
        s += (i ? "," : "") + std::string("{\"StoreLink\":\"") + games[i].first + "\",\"NameGame\":\"g\",\"ImageUrl\":\"" +
             games[i].second + "\"}";
    return s + "]}";
}

struct Promos {
    Promos() {
        Log::SetEcho(false);
        Log::TakeLines();
        loaderObj = engine.CreateObject("LoadCrossPromo");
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
    void Start(const std::string& url) {
        loader->UrlData = url;
        loaderObj->SetActive(true);
    }
    // Frames until the test holds, in real time since the requests run on worker threads.
    bool Until(const std::function<bool()>& test) {
        for (int i = 0; i < 400; ++i) {
            engine.Step(1.0f / 60);
            if (test()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void ShowTile() {
        tile->gameObject().SetActive(false);
        tile->gameObject().SetActive(true);
    }
    LoopbackServer server;
    ScriptedDevice device;
    ServiceScope installed{{.device = &device}};
    Engine engine;
    GameObject* loaderObj;
    LoadCrossPromo* loader;
    ShowCrossPromo* tile;
};

TEST(CrossPromo, ChainStopsAtAConnectionErrorAndTheNextFetchResumesThere) {
    Promos p;
    const std::string dead = "http://127.0.0.1:1/icon.png";  // nothing listens there
    p.server.Set("/promo.json", 200, Promo({{"com.a", p.server.Url("/a.png")}, {"com.b", dead}, {"com.c", p.server.Url("/c.png")}}));
    p.server.Set("/a.png", 200, kPng);
    p.server.Set("/b.png", 200, kPng);
    p.server.Set("/c.png", 200, kPng);
    p.Start(p.server.Url("/promo.json"));
    bool logged = p.Until([] {
        for (auto& l : Log::TakeLines())
            if (l.rfind("Could not download cross promo image ", 0) == 0) return true;
        return false;
    });
    ASSERT_TRUE(logged);
    EXPECT_EQ(p.loader->listIconGame.size(), 1u);
    EXPECT_EQ(p.loader->CountIconDownload, 1);
    p.ShowTile();
    EXPECT_FALSE(p.tile->adCrossPromo->ActiveSelf());  // fewer than two icons
    // The file now points the second game at a working address; the tile's fetch resumes there.
    p.server.Set("/promo.json", 200, Promo({{"com.a", p.server.Url("/a.png")}, {"com.b", p.server.Url("/b.png")}, {"com.c", p.server.Url("/c.png")}}));
    p.ShowTile();
    ASSERT_TRUE(p.Until([&] { return p.loader->listIconGame.size() == 3; }));
    EXPECT_EQ(p.loader->CountIconDownload, 3);
    p.ShowTile();
    EXPECT_TRUE(p.tile->adCrossPromo->ActiveSelf());
}

TEST(CrossPromo, TileNeverShowsTheGameItselfAndOpensTheStorePage) {
    Promos p;
    p.device.packageId = "com.self";
    p.server.Set("/promo.json", 200, Promo({{"com.self", p.server.Url("/a.png")}, {"com.other", p.server.Url("/a.png")}}));
    p.server.Set("/a.png", 200, kPng);
    p.Start(p.server.Url("/promo.json"));
    ASSERT_TRUE(p.Until([&] { return p.loader->listIconGame.size() == 2; }));
    for (int i = 0; i < 20; ++i) {
        p.ShowTile();
        ASSERT_TRUE(p.tile->adCrossPromo->ActiveSelf());
        EXPECT_EQ(p.tile->PackageShown(), "com.other");
    }
    p.tile->EventClickCrossPromo();
    EXPECT_EQ(p.device.links, (std::vector<std::string>{"market://details?id=com.other"}));
}

TEST(CrossPromo, NoInternetHidesTheTileAndStartsNoRequest) {
    Promos p;
    p.device.reachability = Reachability::NotReachable;
    p.ShowTile();
    EXPECT_FALSE(p.tile->adCrossPromo->ActiveSelf());
    p.Until([] { return false; });
    EXPECT_EQ(p.server.Requests(), 0);
}

TEST(CrossPromo, ProtocolErrorStillTakesAPictureButNotAPage) {
    Promos p;
    p.server.Set("/promo.json", 200, Promo({{"com.a", p.server.Url("/gone.png")}, {"com.b", p.server.Url("/page")}}));
    p.server.Set("/gone.png", 404, kPng);  // an error page that is a picture all the same
    p.server.Set("/page", 500, "<html>oops</html>");
    p.Start(p.server.Url("/promo.json"));
    bool textureNull = p.Until([] {
        for (auto& l : Log::TakeLines())
            if (l == "Texture is null") return true;
        return false;
    });
    EXPECT_TRUE(textureNull);
    EXPECT_EQ(p.loader->listIconGame.size(), 1u);
}

TEST(CrossPromo, OfflineTileWithOnlyThisGameStaysHidden) {
    ScriptedDevice device;
    ServiceScope installed({.device = &device});
    Engine e;
    auto* list = e.CreateObject("offline")->AddComponent<LoadCrossPromOffline>();
    list->dataCrossPromo = {{device.packageId, nullptr}};
    GameObject* tileObj = e.CreateObject("tile");
    tileObj->SetActive(false);
    auto* tile = tileObj->AddComponent<ShowCrossPromoOffline>();
    tile->adCrossPromo = e.CreateObject("shown", tileObj);
    tileObj->SetActive(true);
    EXPECT_FALSE(tile->adCrossPromo->ActiveSelf());
    list->dataCrossPromo.push_back({"com.friend", nullptr});
    tileObj->SetActive(false);
    tileObj->SetActive(true);
    EXPECT_TRUE(tile->adCrossPromo->ActiveSelf());
    EXPECT_EQ(tile->PackageShown(), "com.friend");
}

}  // namespace
