// Key to pixels: how long a key press takes to change what the window shows. The bench presses a
// key through the X server's test extension (XTest) and grabs the window (MIT-SHM) until its
// pixels differ from those before the press. It runs the game on a long flat board, pressing the
// right arrow (each press starts a move, whose first frame moves the worm), and beside it
// bench/bare_sdl_loop (a bare loop that sleeps out each 1/60 s frame; a key turns its colour),
// both with SDL's software renderer. Before each press the window must have stood still for
// 40 ms, and presses are 0.4 s apart, so every move has ended.
//
//   DISPLAY=:N latency_bench [PRESSES]   (default 60; under Xvfb, see docs/performance.md)
//
// Environment: WRIGGLE_EXE and BARE_LOOP_EXE override the programs measured.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void SleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(ms * 1000)));
}

// XTest, loaded at run time: only its shared library is needed, not its headers.
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
FakeKey LoadFakeKey() {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    return lib ? reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent")) : nullptr;
}

std::vector<Window> TopWindows(Display* d) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 100)
                out.push_back(children[i]);
        }
        XFree(children);
    }
    return out;
}

// The window's pixels through shared memory: a grab costs a copy, not a trip through the socket.
class Grabber {
  public:
    // The screen's pixels where the window lies (as far as it lies on the screen).
    Grabber(Display* d, Window w) : d_(d), w_(DefaultRootWindow(d)) {
        XWindowAttributes a;
        XGetWindowAttributes(d, w, &a);
        Window child = 0;
        XTranslateCoordinates(d, w, w_, 0, 0, &x_, &y_, &child);
        int screen = DefaultScreen(d);
        int right = std::min(x_ + a.width, DisplayWidth(d, screen)),
            bottom = std::min(y_ + a.height, DisplayHeight(d, screen));
        x_ = std::max(0, x_), y_ = std::max(0, y_);
        image_ =
            XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr, &shm_,
                            static_cast<unsigned>(right - x_), static_cast<unsigned>(bottom - y_));
        shm_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * image_->height, IPC_CREAT | 0600);
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(d, &shm_);
        size_ = static_cast<size_t>(image_->bytes_per_line) * image_->height;
    }
    ~Grabber() {
        XShmDetach(d_, &shm_);
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
        shmctl(shm_.shmid, IPC_RMID, nullptr);
    }
    std::vector<char> Grab() {
        XShmGetImage(d_, w_, image_, x_, y_, AllPlanes);
        return std::vector<char>(image_->data, image_->data + size_);
    }

  private:
    Display* d_;
    Window w_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    int x_ = 0, y_ = 0;
    size_t size_ = 0;
};

struct Result {
    std::vector<double> ms;
    int missed = 0;  // presses that changed nothing within half a second
};

pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    std::string driver = "SDL_RENDER_DRIVER=software", video = "SDL_VIDEODRIVER=x11";
    env.push_back(driver.data());
    env.push_back(video.data());
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), env.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

// Starts a program, presses `key` PRESSES times in its window and measures each press.
Result Measure(Display* d, FakeKey fake, std::vector<std::string> args, KeySym key, bool pressPlayFirst,
               int presses) {
    Result r;
    std::vector<Window> before = TopWindows(d);
    pid_t pid = Spawn(args);
    if (!pid) {
        std::fprintf(stderr, "cannot start %s\n", args[0].c_str());
        return r;
    }
    Window w = 0;
    for (double end = NowMs() + 10000; !w && NowMs() < end; SleepMs(20))
        for (Window c : TopWindows(d))
            if (std::find(before.begin(), before.end(), c) == before.end()) w = c;
    if (!w) {
        std::fprintf(stderr, "no window from %s\n", args[0].c_str());
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return r;
    }
    auto press = [&](KeySym k) {
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        unsigned int code = XKeysymToKeycode(d, k);
        fake(d, code, True, CurrentTime);
        XFlush(d);
        double t = NowMs();
        fake(d, code, False, CurrentTime);
        XFlush(d);
        return t;
    };
    SleepMs(1500);  // the first frames and the sound device
    if (pressPlayFirst) {
        press(XK_Return);  // Play: the worm crawls off, the board slides in
        SleepMs(2500);
    }
    Grabber grab(d, w);
    for (int i = 0; i < presses; ++i) {
        // Still for 40 ms before the press.
        std::vector<char> still = grab.Grab();
        for (double end = NowMs() + 2000; NowMs() < end;) {
            SleepMs(40);
            std::vector<char> now = grab.Grab();
            if (now == still) break;
            still = std::move(now);
        }
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
        unsigned int code = XKeysymToKeycode(d, key);
        fake(d, code, True, CurrentTime);
        XFlush(d);
        double t0 = NowMs(), seen = -1;
        while (NowMs() - t0 < 500) {
            if (grab.Grab() != still) {
                seen = NowMs();
                break;
            }
        }
        fake(d, code, False, CurrentTime);
        XFlush(d);
        if (seen < 0)
            ++r.missed;
        else
            r.ms.push_back(seen - t0);
        SleepMs(400);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return r;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void Report(const char* name, const Result& r) {
    std::printf("| %s | %.1f ms | %.1f ms | %.1f-%.1f ms | %zu (%d missed) |\n", name, Quantile(r.ms, 0.5),
                Quantile(r.ms, 0.95), Quantile(r.ms, 0), Quantile(r.ms, 1), r.ms.size(), r.missed);
}

// A board as long as the presses: the worm walks right along the ground, one cell a press.
std::string LongLevel(int presses) {
    int w = presses + 4;
    std::string bricks;
    auto add = [&](int x, int y, int id) {
        bricks += (bricks.empty() ? "" : ",") + std::string("{\"x\":") + std::to_string(x) +
                  ",\"y\":" + std::to_string(y) + ",\"id\":" + std::to_string(id) + "}";
    };
    for (int x = 0; x < w; ++x) add(x, 0, 1);
    add(1, 1, 5);  // head
    add(0, 1, 6);  // body
    add(w - 1, 2, 7);
    std::string record = "{\"id\":1,\"width\":" + std::to_string(w) + ",\"height\":4,\"bricks\":[" + bricks +
                         "],\"hints\":[]}";
    return "[" + record + "," + record + "]";
}

}  // namespace

int main(int argc, char** argv) {
    int presses = argc > 1 ? std::atoi(argv[1]) : 60;
    const char* game = std::getenv("WRIGGLE_EXE") ? std::getenv("WRIGGLE_EXE") : WRIGGLE_EXE;
    const char* bare = std::getenv("BARE_LOOP_EXE") ? std::getenv("BARE_LOOP_EXE") : BARE_LOOP_EXE;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "latency_bench: no X display (run it under Xvfb)\n");
        return 2;
    }
    FakeKey fake = LoadFakeKey();
    if (!fake) {
        std::fprintf(stderr, "latency_bench: no XTest (libXtst.so.6)\n");
        return 2;
    }
    auto dir = std::filesystem::temp_directory_path() / ("latency-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string levels = (dir / "levels.json").string();
    std::ofstream(levels) << LongLevel(presses);

    Result g = Measure(d, fake,
                       {game, "--scene", "Game", "--size", "360x640", "--ads", "none", "--levels", levels,
                        "--data-dir", (dir / "data").string()},
                       XK_Right, true, presses);
    Result b = Measure(d, fake, {bare, "0"}, XK_space, false, presses);
    std::printf("| program | median | 95th percentile | range | presses |\n|---|---|---|---|---|\n");
    Report("the game", g);
    Report("bare_sdl_loop", b);
    std::filesystem::remove_all(dir);
    XCloseDisplay(d);
    return g.ms.empty() ? 1 : 0;
}
