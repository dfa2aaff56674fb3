// The solver's worker thread, or its slices: one search at a time, the newest request next.
#include "app/editor/live_solver.h"

#include <algorithm>

LiveSolver::LiveSolver(solver::SearchOptions limits, Mode mode) : limits_(limits), mode_(mode) {
    if (mode_ == Mode::Worker) worker_ = std::thread([this] { Work(); });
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

solver::SearchOptions LiveSolver::OptionsFor(const Job& job) const {
    solver::SearchOptions options = limits_;
    options.cancel = job.cancel.get();
    options.maxStates *= static_cast<std::uint64_t>(job.budget);
    options.maxSeconds *= job.budget;
    return options;
}

void LiveSolver::Ended(const Job& job, solver::SearchResult result) {
    searching_ = false;
    running_.reset();
    if (result.cancelled || job.cancel->load()) {
        ++counts_.cancelled;
        return;
    }
    ++counts_.finished;
    if (job.revision == wanted_) answer_ = Answer{job.revision, std::move(result)};
}

// One thread does it all here, so the lock is only for the same rules as the worker's.
void LiveSolver::Pump(double seconds) {
    if (mode_ != Mode::Slices) return;
    std::unique_lock lock(mutex_);
    if (sliced_ && sliced_->cancel->load()) {  // a newer request or Cancel came since
        search_.reset();
        solver::SearchResult stopped;
        stopped.cancelled = true;
        Ended(*sliced_, std::move(stopped));
        sliced_.reset();
    }
    if (!sliced_ && pending_) {
        sliced_ = std::move(*pending_);
        pending_.reset();
        running_ = sliced_->cancel;
        searching_ = true;
        ++counts_.started;
        search_ = std::make_unique<solver::Search>(sliced_->level, OptionsFor(*sliced_));
    }
    if (!search_) return;
    lock.unlock();
    const bool done = search_->Run(seconds);
    lock.lock();
    if (!done) return;
    solver::SearchResult result = search_->Result();
    search_.reset();
    Ended(*sliced_, std::move(result));
    sliced_.reset();
}

LiveSolver::Counts LiveSolver::GetCounts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void LiveSolver::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        if (quit_ || !pending_) return;
        Job job = std::move(*pending_);
        pending_.reset();
        running_ = job.cancel;
        searching_ = true;
        ++counts_.started;
        lock.unlock();

        solver::SearchResult result = solver::Solve(job.level, OptionsFor(job));

        lock.lock();
        Ended(job, std::move(result));
    }
}
