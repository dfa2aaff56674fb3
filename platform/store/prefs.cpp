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

std::optional<std::string> DiskPrefFile::Read(std::string* problem, bool* unreachable) {
    if (unreachable) *unreachable = false;
    // Non-blocking, so that a FIFO in the file's place cannot hang the start.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;  // no such file can exist yet
        *problem = std::string("cannot be opened: ") + std::strerror(errno);
        if (unreachable) *unreachable = true;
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
            if (unreachable) *unreachable = true;
            break;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > kMaxFileBytes) {
            *problem = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
            break;
        }
    }
    ::close(fd);
    return bytes;
}

std::string DiskPrefFile::SetAside(bool* moved) {
    if (moved) *moved = false;
    std::error_code ec;
    std::string aside = path_ + ".damaged";
    for (int i = 1; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++i)
        aside = path_ + ".damaged-" + std::to_string(i);
    fs::rename(path_, aside, ec);
    if (ec) return "it could not be kept as " + aside + " (" + ec.message() + ") and is left in place";
    if (moved) *moved = true;
    return "kept as " + aside;
}

namespace {
std::function<void()> g_afterWrite;
}  // namespace

namespace {
// Where the bytes of path live: a symbolic link in the file's place is followed (to its end,
// even when the target does not exist yet), so that a save replaces the target and the link stays.
std::string Target(const std::string& path) {
    fs::path p = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        fs::path next = fs::read_symlink(p, ec);
        if (ec) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p.string();
}
}  // namespace

bool DiskPrefFile::Write(const std::string& bytes, std::string* error) {
    const std::string path = Target(path_);
    std::string tmp = path + ".tmp";
    std::error_code ec;
    fs::create_directories(Folder(path), ec);
    if (!WriteDurably(tmp, bytes)) {
        *error = "cannot write " + tmp + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        *error = "cannot replace " + path + ": " + ec.message();
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk once the folder is flushed.
    int dir = ::open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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

namespace {

// One stored value, {"int": N} or {"float": X}, into values; a line in dropped when it is not
// taken as it stands (dropped, or clamped to 32 bits).
void DecodeValue(const std::string& key, const json& v, PrefStore::Values* values,
                 std::vector<std::string>* dropped) {
    std::string why;
    constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (v.is_object() && v.contains("int") && v["int"].is_number()) {
        const json& n = v["int"];
        int64_t x = 0;
        bool whole = true;
        if (n.is_number_unsigned()) {
            x = n.get<uint64_t>() > static_cast<uint64_t>(hi) ? hi + int64_t{1} : n.get<int64_t>();
        } else if (n.is_number_integer()) {
            x = n.get<int64_t>();
        } else {
            // A whole number written with a fraction or an exponent (1e23) is still a whole number.
            double d = n.get<double>();
            whole = std::isfinite(d) && std::floor(d) == d;
            x = !whole                        ? 0
                : d > static_cast<double>(hi) ? hi + int64_t{1}
                : d < static_cast<double>(lo) ? lo - 1
                                              : static_cast<int64_t>(d);
        }
        if (!whole) {
            why = n.dump() + " is not a whole number; dropped";
        } else {
            int clamped = static_cast<int>(std::clamp(x, lo, hi));
            (*values)[key] = clamped;
            if (x != clamped)
                why = n.dump() + " does not fit in 32 bits; clamped to " + std::to_string(clamped);
        }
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

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t SkipSpace(std::string_view t, size_t i) {
    while (i < t.size() && Space(t[i])) ++i;
    return i;
}

// Just past the JSON value that starts at byte i, or npos when the text ends inside it. Brackets
// are matched outside strings without reading what lies between, so that a bad token inside a
// value costs that value only.
size_t ValueEnd(std::string_view t, size_t i) {
    if (i >= t.size()) return std::string_view::npos;
    if (t[i] == '"') {
        for (size_t j = i + 1; j < t.size(); ++j) {
            if (t[j] == '\\')
                ++j;
            else if (t[j] == '"')
                return j + 1;
        }
        return std::string_view::npos;
    }
    if (t[i] == '{' || t[i] == '[') {
        int depth = 0;
        for (size_t j = i; j < t.size(); ++j) {
            char c = t[j];
            if (c == '"') {
                size_t e = ValueEnd(t, j);
                if (e == std::string_view::npos) return e;
                j = e - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return j + 1;
            }
        }
        return std::string_view::npos;
    }
    size_t j = i;
    while (j < t.size() && !Space(t[j]) && t[j] != ',' && t[j] != '}' && t[j] != ']') ++j;
    return j == t.size() ? std::string_view::npos : j;
}

std::optional<json> ParseSmall(std::string_view t) {
    try {
        json j = json::parse(t.begin(), t.end(), nullptr, false);
        if (!j.is_discarded()) return j;
    } catch (const std::exception&) {
        // A number beyond a double's range.
    }
    return std::nullopt;
}

// What can still be read from a store's text that does not parse whole: the entries of its
// "values" object one by one, each bad value skipped, up to a cut or a break in the structure.
void DecodeTolerantly(std::string_view t, PrefStore::Values* values, std::vector<std::string>* dropped) {
    size_t i = 0;
    for (;;) {
        i = t.find("\"values\"", i);
        if (i == std::string_view::npos) return;
        i = SkipSpace(t, i + 8);
        if (i < t.size() && t[i] == ':') {
            i = SkipSpace(t, i + 1);
            if (i < t.size() && t[i] == '{') break;
        }
    }
    ++i;
    for (;;) {
        i = SkipSpace(t, i);
        if (i < t.size() && t[i] == ',') i = SkipSpace(t, i + 1);
        if (i >= t.size() || t[i] != '"') {
            if (i < t.size() && t[i] != '}')
                dropped->push_back("the text from byte " + std::to_string(i) + " on cannot be read; dropped");
            return;
        }
        size_t keyEnd = ValueEnd(t, i);
        std::optional<json> key =
            keyEnd == std::string_view::npos ? std::nullopt : ParseSmall(t.substr(i, keyEnd - i));
        if (!key || !key->is_string()) {
            dropped->push_back("the text from byte " + std::to_string(i) + " on cannot be read; dropped");
            return;
        }
        const std::string name = key->get<std::string>();
        i = SkipSpace(t, keyEnd);
        size_t end = std::string_view::npos;
        if (i < t.size() && t[i] == ':') {
            i = SkipSpace(t, i + 1);
            end = ValueEnd(t, i);
        }
        if (end == std::string_view::npos) {
            dropped->push_back("\"" + name + "\": cut off; dropped");
            return;
        }
        if (std::optional<json> v = ParseSmall(t.substr(i, end - i)))
            DecodeValue(name, *v, values, dropped);
        else
            dropped->push_back("\"" + name +
                               "\": " + std::string(t.substr(i, std::min<size_t>(end - i, 40))) +
                               " cannot be read; dropped");
        i = end;
    }
}

}  // namespace

bool PrefStore::Decode(const std::string& text, Values* values, std::vector<std::string>* dropped,
                       std::string* problem) {
    json j;
    try {
        j = json::parse(text);
    } catch (const std::exception& e) {
        *problem = e.what();
        DecodeTolerantly(text, values, dropped);
        return false;
    }
    if (!j.is_object() || !j.contains("values") || !j["values"].is_object()) {
        *problem = "no \"values\" object";
        return false;
    }
    for (auto& [key, v] : j["values"].items()) DecodeValue(key, v, values, dropped);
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
    bool unreachable = false;
    auto bytes = file_->Read(&problem, &unreachable);
    if (!bytes) return;
    if (unreachable) {
        // Bytes that cannot be reached now may be whole: nothing is written over them.
        NotSaving("it " + problem);
        return;
    }
    std::vector<std::string> dropped;
    // Too large a file is cut at the cap; what precedes the cut is still read.
    std::string unparsed;
    bool whole = Decode(*bytes, &values_, &dropped, &unparsed) && problem.empty();
    if (problem.empty()) problem = unparsed;
    for (auto& d : dropped) Log::Write("preference store " + path_ + ": " + d);
    if (whole && dropped.empty()) return;
    bool moved = false;
    std::string what = file_->SetAside(&moved);
    if (!moved) {
        Log::Write("preference store " + path_ + (whole ? "" : " is damaged (" + problem + ");") + " " +
                   what);
        NotSaving("it could not be kept aside");
        return;
    }
    if (whole)
        Log::Write("preference store " + path_ + ": the file as it was is " + what);
    else
        Log::Write("preference store " + path_ + " is damaged (" + problem + "); " + what +
                   ", starting with the " + std::to_string(values_.size()) +
                   " values that could still be read");
    // What was recovered is saved at once, before any change asks for it.
    if (!values_.empty()) Queue();
}

void PrefStore::NotSaving(const std::string& why) {
    saving_ = false;
    std::lock_guard lock(mutex_);
    failing_ = true;
    lastError_ = path_ + ": " + why + "; the game runs without saving";
    Log::Write("preference store " + lastError_);
}

PrefStore::Health PrefStore::GetHealth() const {
    std::lock_guard lock(mutex_);
    return {failing_, lastError_};
}

bool PrefStore::TakeFailureNotice() {
    std::lock_guard lock(mutex_);
    if (!failing_ || noticed_) return false;
    noticed_ = true;
    return true;
}

void PrefStore::Queue() {
    if (!file_ || !saving_) return;
    {
        // A copy of the values; the writer turns it into text, off the main thread.
        std::lock_guard lock(mutex_);
        pending_ = values_;
        ++queued_;
    }
    if (!kWriterThread) {
        // No threads: the write is made now, by the same loop a writer thread runs.
        stopping_ = true;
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
        uint64_t upTo = queued_;
        lock.unlock();
        std::string bytes = Encode(values);
        std::string error;
        bool ok = file_->Write(bytes, &error);
        if (!ok) Log::Write("preference store: " + error);
        lock.lock();
        handled_ = upTo;
        if (ok) stored_ = upTo;
        // A failed save is tried again with the next change, which saves the whole store.
        failing_ = !ok;
        if (!ok) lastError_ = error;
        auto listener = storedListener_;
        done_.notify_all();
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
