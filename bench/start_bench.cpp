// Start to first present: the game on its loading screen and on its home screen against
// bench/min_sdl_window, each measured the same way. The clock (CLOCK_MONOTONIC) is read just before
// the program is started; the program writes the same clock's reading at its first present to the
// pipe that FIRST_PRESENT_FD names (platform/sdl/first_present.h). The runs alternate (one of each
// per round, the order turning every round), every run of the game gets a fresh data folder, and
// the table gives medians, quartiles and extremes, and each program's peak RSS.
//
//   start_bench [ROUNDS]   (default 15; needs a display: under Xvfb, see docs/performance.md)
//
// Environment: WRIGGLE_EXE and MIN_SDL_EXE override the programs measured; WRIGGLE_BEFORE names
// another build of the game, measured in the same rounds (before and after a change). WARM=1
// measures warm starts instead: each of the game's runs keeps one data folder for all its rounds,
// which a run before the first round fills (what the last start kept: its pictures, their pixels).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Run {
    double ms = -1;     // start to first present; -1: the program reported none
    double rssMiB = 0;  // peak resident set
    bool ok = false;
};

Run Start(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
    Run r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fdVar = "FIRST_PRESENT_FD=" + std::to_string(fds[1]);
    std::vector<std::string> own = extraEnv;
    own.push_back(fdVar);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        std::string var(*e);
        bool replaced = false;
        for (const std::string& o : own)
            replaced = replaced || var.rfind(o.substr(0, o.find('=') + 1), 0) == 0;
        if (!replaced) env.push_back(*e);
    }
    for (std::string& o : own) env.push_back(o.data());
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The programs' log lines would bury the table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    long long start = Now();
    int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&quiet);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return r;
    }
    char buf[64] = {};
    size_t got = 0;
    for (ssize_t n; got < sizeof buf - 1 && (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0;)
        got += static_cast<size_t>(n);
    close(fds[0]);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (got > 0) r.ms = static_cast<double>(std::atoll(buf) - start) / 1e6;
    r.rssMiB = static_cast<double>(use.ru_maxrss) / 1024.0;
    return r;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    double at = q * static_cast<double>(v.size() - 1);
    size_t lo = static_cast<size_t>(at);
    size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: %s [ROUNDS]\n", argv[0]);
        return 2;
    }
    const char* wriggle = std::getenv("WRIGGLE_EXE") ? std::getenv("WRIGGLE_EXE") : WRIGGLE_EXE;
    const char* minimal = std::getenv("MIN_SDL_EXE") ? std::getenv("MIN_SDL_EXE") : MIN_SDL_EXE;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "start_bench: no display (run it under Xvfb: docs/performance.md)\n");
        return 2;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "wriggle-start-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    std::filesystem::path base = tmpl;

    struct Subject {
        std::string name;
        std::string program;
        std::vector<std::string> extra;  // the game's options; a fresh data folder is added
        std::vector<std::string> env;    // set for this program alone
        std::vector<double> ms, rss;
    };
    // The reference takes the game's own path: SDL's software renderer drawing into the window's
    // surface, no OpenGL loaded (as the game does on a display without direct rendering, such as
    // Xvfb). The minimal program as it stands, with SDL's default renderer, is measured beside it.
    std::vector<Subject> subjects = {
        {"bench/min_sdl_window, software renderer, no OpenGL (the reference)",
         minimal,
         {},
         {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0"},
         {},
         {}},
        {"bench/min_sdl_window, SDL's default renderer", minimal, {}, {}, {}, {}}};
    auto game = [&](const std::string& label, const char* program) {
        subjects.push_back({label + "loading screen", program, {"--frames", "1"}, {}, {}, {}});
        subjects.push_back({label + "home screen (--scene Game)",
                            program,
                            {"--frames", "1", "--scene", "Game"},
                            {},
                            {},
                            {}});
    };
    game("wriggle, ", wriggle);
    if (const char* before = std::getenv("WRIGGLE_BEFORE"); before && *before) game("before: ", before);
    int fresh = 0;
    const bool warm = std::getenv("WARM") && std::string(std::getenv("WARM")) == "1";
    for (int round = warm ? -1 : 0; round < rounds; ++round) {
        for (size_t k = 0; k < subjects.size(); ++k) {
            const size_t at = (k + static_cast<size_t>(round + 1)) % subjects.size();
            Subject& s = subjects[at];
            std::vector<std::string> args = {s.program};
            if (!s.extra.empty()) {
                args.insert(args.end(), s.extra.begin(), s.extra.end());
                args.push_back("--data-dir");
                args.push_back(
                    (base / ("data-" + std::to_string(warm ? static_cast<int>(at) : ++fresh))).string());
            }
            Run r = Start(args, s.env);
            if (!r.ok || r.ms < 0) {
                std::fprintf(stderr, "start_bench: %s %s\n", args[0].c_str(),
                             r.ok ? "exited without reporting a present" : "failed");
                std::filesystem::remove_all(base);
                return 1;
            }
            if (round < 0) continue;  // the run that fills a warm start's data folder
            s.ms.push_back(r.ms);
            s.rss.push_back(r.rssMiB);
        }
    }
    std::filesystem::remove_all(base);

    double ref = Quantile(subjects[0].ms, 0.5), refRss = Quantile(subjects[0].rss, 0.5);
    double gl = Quantile(subjects[1].ms, 0.5), glRss = Quantile(subjects[1].rss, 0.5);
    std::printf(
        "start to first present, %d alternating rounds%s (ms; quartiles and extremes); ratios to the\n"
        "reference and, in brackets, to the minimal program on SDL's default renderer\n\n",
        rounds, warm ? ", warm starts" : "");
    std::printf("| program | median | quartiles | min - max | ratio | peak RSS median (MiB) | ratio |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (auto& s : subjects) {
        double med = Quantile(s.ms, 0.5), rss = Quantile(s.rss, 0.5);
        std::printf("| %s | %.1f | %.1f - %.1f | %.1f - %.1f | %.2fx (%.2fx) | %.1f | %.2fx (%.2fx) |\n",
                    s.name.c_str(), med, Quantile(s.ms, 0.25), Quantile(s.ms, 0.75), Quantile(s.ms, 0),
                    Quantile(s.ms, 1), med / ref, med / gl, rss, rss / refRss, rss / glRss);
    }
    return 0;
}
