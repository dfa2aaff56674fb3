// The editor's solver: searches the board on a worker thread after each edit, bounded in states
// and time. A new request cancels the search under way, and an answer is handed back only for
// the board it was asked about, so that no answer of an earlier board is ever shown.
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

    explicit LiveSolver(solver::SearchOptions limits);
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
    Counts GetCounts() const;

  private:
    struct Job {
        std::uint64_t revision = 0;
        solver::Level level;
        int budget = 1;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    void Work();

    solver::SearchOptions limits_;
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
