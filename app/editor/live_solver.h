// The editor's solver: searches the board on a worker thread after each edit, bounded in states
// and time. A new request cancels the search under way, and an answer is handed back only for
// the board it was asked about, so that no answer of an earlier board is ever shown. Where there
// is one thread only (the browser) the search runs in slices instead, one each frame (Pump).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "wriggle_solver/search.h"

class LiveSolver {
  public:
    struct Answer {
        std::uint64_t revision = 0;  // the board it answers
        solver::SearchResult result;
    };
    struct Counts {
        int started = 0;
        int cancelled = 0;
        int finished = 0;
    };

    enum class Mode { Worker, Slices };
    // The browser build without threads searches in slices, every other one on a worker.
    static constexpr Mode kDefaultMode =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        Mode::Slices;
#else
        Mode::Worker;
#endif

    explicit LiveSolver(solver::SearchOptions limits, Mode mode = kDefaultMode);
    ~LiveSolver();
    LiveSolver(const LiveSolver&) = delete;
    LiveSolver& operator=(const LiveSolver&) = delete;

    // Searches level as the board of this revision; the search of any earlier one stops. budget
    // multiplies the limits' states and seconds (a search asked to go on past them).
    void Request(std::uint64_t revision, const solver::Level& level, int budget = 1);
    // Forgets the board: a search under way stops and its answer is dropped.
    void Cancel();
    // The answer for the last requested revision, once it is there (main thread, between frames).
    std::optional<Answer> TakeAnswer();
    bool Busy() const;
    // In slices: searches on for about this many seconds (once a frame, before TakeAnswer). With a
    // worker it does nothing.
    void Pump(double seconds);
    Counts GetCounts() const;

  private:
    struct Job {
        std::uint64_t revision = 0;
        solver::Level level;
        int budget = 1;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    void Work();
    solver::SearchOptions OptionsFor(const Job& job) const;
    // Counts an ended search and keeps its answer if it is still wanted (the lock held).
    void Ended(const Job& job, solver::SearchResult result);

    solver::SearchOptions limits_;
    Mode mode_;
    // In slices: the search under way and its job.
    std::optional<Job> sliced_;
    std::unique_ptr<solver::Search> search_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    std::shared_ptr<std::atomic<bool>> running_;  // the cancel flag of the search under way
    std::optional<Answer> answer_;
    std::uint64_t wanted_ = 0;  // the revision whose answer may be handed back
    bool searching_ = false;
    bool quit_ = false;
    Counts counts_;
    std::thread worker_;
};
