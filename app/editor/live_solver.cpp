// The solver's worker thread: one search at a time, the newest request next.
#include "app/editor/live_solver.h"

#include <algorithm>

namespace {
// A browser page served without cross-origin isolation has one thread only: there each request is
// searched before Request returns, by the same loop the worker runs.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThread = false;
#else
constexpr bool kWorkerThread = true;
#endif
}  // namespace

LiveSolver::LiveSolver(solver::SearchOptions limits) : limits_(limits) {
    if (kWorkerThread) worker_ = std::thread([this] { Work(); });
}

LiveSolver::~LiveSolver() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        if (running_) running_->store(true);
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void LiveSolver::Request(std::uint64_t revision, const solver::Level& level, int budget) {
    {
        std::lock_guard lock(mutex_);
        if (running_) running_->store(true);
        pending_ = Job{revision, level, std::max(budget, 1), std::make_shared<std::atomic<bool>>(false)};
        wanted_ = revision;
        answer_.reset();
    }
    wake_.notify_all();
    if (!kWorkerThread) Work();
}

void LiveSolver::Cancel() {
    std::lock_guard lock(mutex_);
    if (running_) running_->store(true);
    pending_.reset();
    answer_.reset();
    wanted_ = 0;
}

std::optional<LiveSolver::Answer> LiveSolver::TakeAnswer() {
    std::lock_guard lock(mutex_);
    std::optional<Answer> a;
    if (answer_ && answer_->revision == wanted_) a.swap(answer_);
    return a;
}

bool LiveSolver::Busy() const {
    std::lock_guard lock(mutex_);
    return searching_ || pending_.has_value();
}

LiveSolver::Counts LiveSolver::GetCounts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void LiveSolver::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_.has_value() || !kWorkerThread; });
        if (quit_ || !pending_) return;
        Job job = std::move(*pending_);
        pending_.reset();
        running_ = job.cancel;
        searching_ = true;
        ++counts_.started;
        lock.unlock();

        solver::SearchOptions options = limits_;
        options.cancel = job.cancel.get();
        options.maxStates *= static_cast<std::uint64_t>(job.budget);
        options.maxSeconds *= job.budget;
        solver::SearchResult result = solver::Solve(job.level, options);

        lock.lock();
        searching_ = false;
        running_.reset();
        if (result.cancelled || job.cancel->load()) {
            ++counts_.cancelled;
            continue;
        }
        ++counts_.finished;
        if (job.revision == wanted_) answer_ = Answer{job.revision, std::move(result)};
    }
}
