// The editor's solver: searches the board on a worker thread after each edit, bounded in states
// and time. A new request cancels the search under way, and an answer is handed back only for
// the board it was asked about, so that no answer of an earlier board is ever shown. Where there
// is one thread only (the browser) the search runs in slices instead, one each frame (Pump).
//
// A board found solvable is then measured as the level report measures a level (the best-first
// player, the forced share) and searched once more without each stone, apple, thorn and gear, each
// search with the same bound as the proof, and all of them together with kChecksShare times it
// (its states and its seconds): past that the things not yet searched are left unanswered. These
// figures come after the answer, through TakeFigures, and go with it when the board changes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "wriggle_solver/measures.h"
#include "wriggle_solver/search.h"

class LiveSolver {
  public:
    struct Answer {
        std::uint64_t revision = 0;  // the board it answers
        solver::SearchResult result;
    };
    // The figures of a solvable board: its measures, then what removing each thing does.
    struct Figures {
        std::uint64_t revision = 0;
        solver::Measures measures;
        std::vector<solver::Removal> removals;  // in the board's order of things, the first ones
        bool checked = false;                   // the checks are over
        int things = 0;  // the board's stones, apples, thorns and gears: more than removals once the
                         // checks' total ran out
    };
    // The checks of all the things together may take this many times the proof's bound.
    static constexpr int kChecksShare = 4;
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

    // measureStates: the most states the measures' full exploration may store (it keeps every move
    // between them, some 60 bytes a state); a board with more is measured but for its forced share.
    explicit LiveSolver(solver::SearchOptions limits, Mode mode = kDefaultMode,
                        std::uint64_t measureStates = 3'000'000);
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
    // The figures of the last requested revision: once measured, then again once checked.
    std::optional<Figures> TakeFigures();
    // A search, a measure or a check is under way or asked for.
    bool Busy() const;
    // In slices: searches on for about this many seconds (once a frame, before TakeAnswer). With a
    // worker it does nothing.
    void Pump(double seconds);
    Counts GetCounts() const;
    // In slices: when each Pump that worked began (milliseconds of the steady clock), how long it
    // took and at which stage, so that the page can show what the search takes of its frames. The
    // newest kMostSlices are kept until taken.
    enum class Stage { Proof, Measures, Checks, Over };
    struct Slice {
        double at = 0;
        float ms = 0;
        Stage stage = Stage::Proof;
    };
    static constexpr std::size_t kMostSlices = 1 << 14;
    std::vector<Slice> TakeSlices();

  private:
    struct Job {
        std::uint64_t revision = 0;
        solver::Level level;
        int budget = 1;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    // One job's work in its order: the proof, then for a solvable board the measures and the checks.
    struct Run {
        explicit Run(Job j) : job(std::move(j)) {}
        Job job;
        Stage stage = Stage::Proof;
        std::optional<solver::Search> search;
        std::optional<solver::MeasureSlices> measuring;
        std::optional<solver::RemovalSlices> removing;
        solver::SearchResult proof;
        Figures figures;
    };
    void Work();
    solver::SearchOptions OptionsFor(const Job& job) const;
    // Takes the pending job as the one under way (the lock held).
    Run Begin();
    // Works on the job for about this many seconds; false once it is over. Takes the lock to hand
    // back what it finished.
    bool Advance(Run& run, double seconds);
    // Counts an ended search and keeps its answer if it is still wanted (the lock held).
    void Ended(const Job& job, solver::SearchResult result);

    solver::SearchOptions limits_;
    Mode mode_;
    std::uint64_t measureStates_;
    // In slices: the job under way, and the slices' lengths not yet taken (the oldest first).
    std::optional<Run> sliced_;
    std::vector<Slice> slices_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    std::shared_ptr<std::atomic<bool>> running_;  // the cancel flag of the search under way
    std::optional<Answer> answer_;
    std::optional<Figures> figures_;
    std::uint64_t wanted_ = 0;  // the revision whose answer may be handed back
    bool searching_ = false;
    bool quit_ = false;
    Counts counts_;
    std::thread worker_;
};
