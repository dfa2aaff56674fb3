// The solver's worker thread, or its slices: one job at a time, the newest request next.
#include "app/editor/live_solver.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
// On the worker, how long the job runs between looks at its cancel flag and the quit.
constexpr double kWorkerSlice = 0.01;
// In slices, a search past this many states makes room for its bound at once: a set that doubles
// late places a million states again in one step, some 10 ms, where this costs a millisecond or two
// while the set is small.
constexpr std::uint64_t kRoomFrom = 16'384;
}  // namespace

LiveSolver::LiveSolver(solver::SearchOptions limits, Mode mode, std::uint64_t measureStates)
    : limits_(limits), mode_(mode), measureStates_(measureStates) {
    if (mode_ == Mode::Worker) worker_ = std::thread([this] { Work(); });
}

// Raises the running search's cancel flag before joining, as the join waits for that search to
// return.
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
        figures_.reset();
    }
    wake_.notify_all();
}

void LiveSolver::Cancel() {
    std::lock_guard lock(mutex_);
    if (running_) running_->store(true);
    pending_.reset();
    answer_.reset();
    figures_.reset();
    wanted_ = 0;
}

std::optional<LiveSolver::Answer> LiveSolver::TakeAnswer() {
    std::lock_guard lock(mutex_);
    std::optional<Answer> a;
    // The swap empties answer_, so an answer is handed out once.
    if (answer_ && answer_->revision == wanted_) a.swap(answer_);
    return a;
}

std::optional<LiveSolver::Figures> LiveSolver::TakeFigures() {
    std::lock_guard lock(mutex_);
    std::optional<Figures> f;
    // Never before the answer they follow.
    if (figures_ && figures_->revision == wanted_ && !answer_) f.swap(figures_);
    return f;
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
    if (mode_ == Mode::Slices) options.roomFrom = kRoomFrom;
    return options;
}

void LiveSolver::Ended(const Job& job, solver::SearchResult result) {
    if (result.cancelled || job.cancel->load()) {
        ++counts_.cancelled;
        return;
    }
    ++counts_.finished;
    if (job.revision == wanted_) answer_ = Answer{job.revision, std::move(result)};
}

LiveSolver::Run LiveSolver::Begin() {
    Run run(std::move(*pending_));
    pending_.reset();
    running_ = run.job.cancel;
    searching_ = true;
    ++counts_.started;
    return run;
}

bool LiveSolver::Advance(Run& run, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto left = [&] { return seconds - std::chrono::duration<double>(Clock::now() - started).count(); };
    const solver::SearchOptions options = OptionsFor(run.job);
    // Ends the job; what it found so far is dropped when it was cancelled.
    auto over = [&](bool handBack) {
        std::lock_guard lock(mutex_);
        if (handBack && !run.job.cancel->load() && run.job.revision == wanted_) figures_ = run.figures;
        searching_ = false;
        running_.reset();
        run.stage = Stage::Over;
        return false;
    };
    for (;;) {
        // A stage that ends early leaves the rest of the slice to the next one; a slice always
        // works a little, so that the job goes on.
        const double slice = std::max(left(), 1e-6);
        switch (run.stage) {
            case Stage::Proof: {
                if (!run.search) run.search.emplace(run.job.level, options);
                if (!run.search->Run(slice)) return true;
                run.proof = run.search->Result();
                run.search.reset();
                {
                    std::lock_guard lock(mutex_);
                    Ended(run.job, run.proof);
                }
                if (run.proof.verdict != solver::Verdict::Solvable || run.job.cancel->load())
                    return over(false);
                run.figures.revision = run.job.revision;
                run.measuring.emplace(
                    run.job.level,
                    solver::MeasureOptions{.maxStates = std::min(measureStates_, options.maxStates),
                                           .maxSeconds = options.maxSeconds},
                    &run.proof);
                run.stage = Stage::Measures;
                break;
            }
            case Stage::Measures: {
                if (run.job.cancel->load()) return over(false);
                if (!run.measuring->Run(slice)) return true;
                run.figures.measures = run.measuring->Result();
                run.measuring.reset();
                {
                    std::lock_guard lock(mutex_);
                    if (!run.job.cancel->load() && run.job.revision == wanted_) figures_ = run.figures;
                }
                run.removing.emplace(
                    run.job.level, static_cast<int>(run.proof.moves.size()), options,
                    solver::RemovalBudget{.states = std::uint64_t{kChecksShare} * options.maxStates,
                                          .seconds = kChecksShare * options.maxSeconds});
                run.stage = Stage::Checks;
                break;
            }
            case Stage::Checks: {
                if (run.job.cancel->load()) return over(false);
                if (!run.removing->Run(slice)) return true;
                run.figures.removals = run.removing->Result();
                run.figures.things = run.removing->Things();
                run.figures.checked = true;
                run.removing.reset();
                return over(true);
            }
            case Stage::Over:
                return false;
        }
        if (seconds > 0 && left() <= 0) return true;
    }
}

// One thread does it all here, so the lock is only for the same rules as the worker's.
void LiveSolver::Pump(double seconds) {
    if (mode_ != Mode::Slices) return;
    std::unique_lock lock(mutex_);
    if (sliced_ && sliced_->job.cancel->load()) {  // a newer request or Cancel came since
        if (sliced_->stage == Stage::Proof) {
            solver::SearchResult stopped;
            stopped.cancelled = true;
            Ended(sliced_->job, std::move(stopped));
        }
        searching_ = false;
        running_.reset();
        sliced_.reset();
    }
    if (!sliced_ && pending_) sliced_.emplace(Begin());
    if (!sliced_) return;
    const Stage stage = sliced_->stage;
    lock.unlock();
    const auto started = std::chrono::steady_clock::now();
    const bool goesOn = Advance(*sliced_, seconds);
    const std::chrono::duration<float, std::milli> took = std::chrono::steady_clock::now() - started;
    lock.lock();
    if (slices_.size() >= kMostSlices) slices_.erase(slices_.begin(), slices_.begin() + kMostSlices / 2);
    slices_.push_back(
        {std::chrono::duration<double, std::milli>(started.time_since_epoch()).count(), took.count(), stage});
    if (!goesOn) sliced_.reset();
}

std::vector<LiveSolver::Slice> LiveSolver::TakeSlices() {
    std::lock_guard lock(mutex_);
    return std::exchange(slices_, {});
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
        Run run = Begin();
        lock.unlock();
        while (Advance(run, kWorkerSlice)) {
        }
        lock.lock();
    }
}
