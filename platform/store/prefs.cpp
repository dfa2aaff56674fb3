// The preference store: values in memory, saved by a writer thread to a file on disk.
#include "platform/store/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace platform {

namespace fs = std::filesystem;
using nlohmann::json;

// ---------------------------------------------------------------- the file on disk

namespace {

// Writes all bytes and flushes them to the disk; false with errno set on any failure.
bool WriteDurably(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from done. A signal that comes
    // before any byte is written (EINTR) just repeats the call.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close may change errno, and the caller turns errno into its message, so the value of
            // the first failure is carried across.
            int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    bool ok = ::fsync(fd) == 0;
    int e = errno;
    bool closed = ::close(fd) == 0;
    if (!ok) errno = e;
    return closed && ok;
}

std::string Folder(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

}  // namespace

// Has three outcomes: nullopt when there is no file, as on a first start; the bytes with *problem
// untouched on success; and a string with *problem set on any other failure, which makes Load set
// the file aside.
std::optional<std::string> DiskPrefFile::Read(std::string* problem) {
    // Non-blocking, so that a FIFO in the file's place cannot hang the start.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        *problem = std::string("cannot be opened: ") + std::strerror(errno);
        return std::string();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *problem = "not a regular file";
        return std::string();
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *problem = std::string("cannot be read: ") + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        // Checked after each chunk, so at most one buffer (65536 bytes) beyond the limit is held,
        // and a file of exactly the limit is accepted.
        if (bytes.size() > kMaxFileBytes) {
            *problem = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
            break;
        }
    }
    ::close(fd);
    return bytes;
}

std::string DiskPrefFile::SetAside() {
    std::error_code ec;
    std::string aside = path_ + ".damaged";
    // Looks for a free name, so that an earlier damaged copy is not overwritten: .damaged, then
    // .damaged-1, then .damaged-2. symlink_status does not follow links, so a dangling link counts
    // as taken.
    for (int i = 1; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++i)
        aside = path_ + ".damaged-" + std::to_string(i);
    fs::rename(path_, aside, ec);
    if (ec) return "it could not be kept as " + aside + " (" + ec.message() + ") and is left in place";
    return "kept as " + aside;
}

namespace {
std::function<void()> g_afterWrite;
}  // namespace

// Writes a temporary file beside the target, flushes it, then renames it over the target. The
// order matters: a stop on the way leaves either the whole old file or the whole new one under the
// real name. Sharing the folder keeps the rename within one file system.
bool DiskPrefFile::Write(const std::string& bytes, std::string* error) {
    std::string tmp = path_ + ".tmp";
    std::error_code ec;
    fs::create_directories(Folder(path_), ec);
    if (!WriteDurably(tmp, bytes)) {
        *error = "cannot write " + tmp + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    fs::rename(tmp, path_, ec);
    if (ec) {
        *error = "cannot replace " + path_ + ": " + ec.message();
        return false;
    }
    // The rename itself reaches the disk once the folder is flushed.
    int dir = ::open(Folder(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Runs on the thread that wrote, after success only and before the store counts the write as
    // stored.
    if (g_afterWrite) g_afterWrite();
    return true;
}

void DiskPrefFile::SetAfterWrite(std::function<void()> fn) {
    g_afterWrite = std::move(fn);
}

// ---------------------------------------------------------------- the file's text

std::string PrefStore::Encode(const Values& values) {
    // Each value carries its type, as in {"lives": {"int": 3}}, so that Decode restores the same
    // alternative of the variant; the getters do not convert between the two.
    json out = json::object();
    for (auto& [key, v] : values) {
        if (std::holds_alternative<int>(v))
            out[key] = {{"int", std::get<int>(v)}};
        else
            out[key] = {{"float", std::get<float>(v)}};
    }
    json j = {{"version", 1}, {"values", out}};
    return j.dump(1) + "\n";
}

// Returns false when the text as a whole is unusable. A bad entry does not cost the others: it is
// clamped or skipped, and a line about it goes to dropped.
bool PrefStore::Decode(const std::string& text, Values* values, std::vector<std::string>* dropped,
                       std::string* problem) {
    json j;
    try {
        j = json::parse(text);
    } catch (const std::exception& e) {
        *problem = e.what();
        return false;
    }
    if (!j.is_object() || !j.contains("values") || !j["values"].is_object()) {
        *problem = "no \"values\" object";
        return false;
    }
    for (auto& [key, v] : j["values"].items()) {
        std::string why;
        if (v.is_object() && v.contains("int") && v["int"].is_number_integer()) {
            const json& n = v["int"];
            constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
            // Must come before the signed read: 9223372036854775808 read as int64_t would wrap to
            // a negative number and be clamped to the wrong end. 3000000000 also lands here and
            // becomes 2147483647, while -3000000000 takes the other branch and becomes
            // -2147483648.
            if (n.is_number_unsigned() && n.get<uint64_t>() > static_cast<uint64_t>(hi)) {
                (*values)[key] = static_cast<int>(hi);
                why = "clamped to " + std::to_string(hi);
            } else {
                int64_t x = n.get<int64_t>();
                (*values)[key] = static_cast<int>(std::clamp(x, lo, hi));
                if (x < lo || x > hi) why = "clamped to " + std::to_string(std::clamp(x, lo, hi));
            }
            if (!why.empty()) why = n.dump() + " does not fit in 32 bits; " + why;
        } else if (v.is_object() && v.contains("float") && v["float"].is_number()) {
            double d = v["float"].get<double>();
            if (std::isfinite(d) && std::fabs(d) <= FLT_MAX)
                (*values)[key] = static_cast<float>(d);
            else
                why = v["float"].dump() + " is not a finite 32-bit float; dropped";
        } else {
            why = "not an {\"int\": N} or {\"float\": X}; dropped";
        }
        if (!why.empty()) dropped->push_back("\"" + key + "\": " + why);
    }
    return true;
}

// ---------------------------------------------------------------- the store

namespace {
// A browser page served without cross-origin isolation has one thread only.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWriterThread = false;
#else
constexpr bool kWriterThread = true;
#endif
}  // namespace

PrefStore::PrefStore(std::string path)
    : PrefStore(path.empty() ? nullptr : std::make_unique<DiskPrefFile>(path)) {}

PrefStore::PrefStore(std::unique_ptr<PrefFile> file) : file_(std::move(file)) {
    if (file_) {
        path_ = file_->Name();
        Load();
    }
}

PrefStore::~PrefStore() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the writer cannot check its condition, miss the change and then
        // sleep through the notification.
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();  // the writer saves what is pending before it stops
}

void PrefStore::Load() {
    std::string problem;
    auto bytes = file_->Read(&problem);
    if (!bytes) return;
    std::vector<std::string> dropped;
    if (problem.empty() && Decode(*bytes, &values_, &dropped, &problem)) {
        for (auto& d : dropped) Log::Write("preference store " + path_ + ": " + d);
        return;
    }
    values_.clear();
    std::string what = file_->SetAside();
    Log::Write("preference store " + path_ + " is damaged (" + problem + "); " + what +
               ", starting with an empty store");
}

void PrefStore::Queue() {
    if (!file_) return;
    {
        // A copy of the values; the writer turns it into text, off the main thread.
        std::lock_guard lock(mutex_);
        // Replaces a copy the writer has not taken yet, so quick changes share one write, while
        // queued_ still counts each of them.
        pending_ = values_;
        ++queued_;
    }
    if (!kWriterThread) {
        // No threads: the write is made now, by the same loop a writer thread runs.
        stopping_ = true;
        // With stopping_ set, the loop writes the pending copy and returns on its next pass,
        // instead of waiting for a wake-up that no other thread could give.
        RunWriter();
        stopping_ = false;
        return;
    }
    if (!writer_.joinable()) writer_ = std::thread([this] { RunWriter(); });
    wake_.notify_one();
}

void PrefStore::RunWriter() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;
        // Only the newest bytes matter: each holds the whole store after every write before it.
        Values values = std::move(*pending_);
        pending_.reset();
        // The number of the last change this copy covers. If changes 2 to 4 arrive while write 1
        // is on its way, the next pass takes only the copy of change 4, and handled_ goes from 1
        // to 4.
        uint64_t upTo = queued_;
        lock.unlock();
        std::string bytes = Encode(values);
        std::string error;
        bool ok = file_->Write(bytes, &error);
        if (!ok) Log::Write("preference store: " + error);
        lock.lock();
        // handled_ moves on even after a failure, or Flush would wait for ever; stored_ moves only
        // on success. A failed write is not retried by itself: the next change writes the whole
        // store again.
        handled_ = upTo;
        if (ok) stored_ = upTo;
        auto listener = storedListener_;
        done_.notify_all();
        // The listener is called on the writer thread without the lock, so it may call
        // QueuedWrites or StoredWrites, which take it. done_ was notified first, so Flush can
        // return before the listener has run.
        if (ok && listener) {
            lock.unlock();
            listener(upTo);
            lock.lock();
        }
    }
}

void PrefStore::Flush() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return handled_ == queued_; });
}

uint64_t PrefStore::QueuedWrites() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

uint64_t PrefStore::StoredWrites() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

void PrefStore::SetStoredListener(std::function<void(uint64_t)> listener) {
    std::lock_guard lock(mutex_);
    storedListener_ = std::move(listener);
}

int PrefStore::GetInt(const std::string& key) const {
    auto it = values_.find(key);
    // A key that holds a float gives 0, as a missing key does: nothing is converted.
    return it != values_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : 0;
}

float PrefStore::GetFloat(const std::string& key) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second)
                                                                            : 0.0f;
}

bool PrefStore::HasKey(const std::string& key) const {
    return values_.count(key) > 0;
}

namespace {
// A key the file can hold: JSON text must be valid UTF-8.
bool StorableKey(const std::string& key) {
    // dump throws on invalid UTF-8. Without this trial Encode would meet the bad key on the writer
    // thread, where an uncaught exception ends the program.
    try {
        (void)json(key).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}
}  // namespace

void PrefStore::SetInt(const std::string& key, int value) {
    // A key already present has passed this test or came from parsed JSON, so the trial dump is
    // made only for new keys.
    if (!values_.count(key) && !StorableKey(key)) {
        Log::Write("preference store: a key that is not valid UTF-8 is not stored");
        return;
    }
    values_[key] = value;
    Queue();
}

void PrefStore::SetFloat(const std::string& key, float value) {
    // JSON has no NaN or infinity: the library would write null, which Decode drops on the next
    // start. The value held before stays.
    if (!std::isfinite(value)) {
        Log::Write("preference store: \"" + key + "\" = " + std::to_string(value) +
                   " is not a finite number; not stored");
        return;
    }
    if (!values_.count(key) && !StorableKey(key)) {
        Log::Write("preference store: a key that is not valid UTF-8 is not stored");
        return;
    }
    values_[key] = value;
    Queue();
}

}  // namespace platform
