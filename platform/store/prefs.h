// The preference store: integers and floats under text keys, 0 when absent.
//
// Writes never wait on the disk: each change is handed to the store's writer thread, which saves
// the whole store atomically (temporary file, flush, rename) and in order, so that the file always
// holds the values as they were after some write, never a mix, and a crash never loses a write
// that the writer has finished. Flush() waits for the writer; quitting and suspending flush. In a
// browser page, which has one thread, each write is saved before the call returns.
//
// Reading is defensive: only a regular file up to a size cap is read (a longer one is read up to
// the cap). A file that is not taken whole as it stands (it does not parse, or a value is dropped
// or clamped) is kept aside under another name, and every value that can still be read from it
// is kept: a bad value (wrong shape, not finite, cut off) is dropped and a number beyond 32 bits
// clamped, one log line each, and the values read are saved at once. A file that cannot be opened,
// or that cannot be moved aside, is never written over: the store then runs without saving. The
// store never writes what it could not read back.
//
// A failed save is kept as the store's health (failing, with the last error) until a later save
// succeeds; each change tries again. The game tells the player once (TakeFailureNotice).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "rules/file_limits.h"

namespace platform {

// Where the store's bytes live. The store calls Read and SetAside on the main thread and Write on
// its writer thread, one call at a time.
class PrefFile {
  public:
    virtual ~PrefFile() = default;
    // The stored bytes; nullopt when there are none yet. problem is set when bytes exist but are
    // not acceptable as a whole (then the store reads what it can and sets them aside);
    // unreachable, when given, is set when they exist but cannot be opened or read at all.
    virtual std::optional<std::string> Read(std::string* problem, bool* unreachable = nullptr) = 0;
    // Moves unreadable bytes out of the way; returns what happened, for the log, and sets moved
    // (when given) when they are out of the way.
    virtual std::string SetAside(bool* moved = nullptr) = 0;
    // Replaces the stored bytes atomically; false with error set on failure (the old bytes stay).
    virtual bool Write(const std::string& bytes, std::string* error) = 0;
    // A name for log lines: the path.
    virtual std::string Name() const = 0;
};

// The store's file on disk: regular files only, up to kMaxFileBytes.
class DiskPrefFile : public PrefFile {
  public:
    static constexpr size_t kMaxFileBytes = limits::kStoreFileBytes;
    explicit DiskPrefFile(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Read(std::string* problem, bool* unreachable = nullptr) override;
    std::string SetAside(bool* moved = nullptr) override;
    // A symbolic link in the file's place is written through: its target is replaced.
    bool Write(const std::string& bytes, std::string* error) override;
    std::string Name() const override { return path_; }
    // Called after every file written whole (in a browser page: copy the data folder to the
    // browser's storage). It runs on the thread that wrote, so it is set before any writes.
    static void SetAfterWrite(std::function<void()> fn);

  private:
    std::string path_;
};

class PrefStore {
  public:
    using Value = std::variant<int, float>;
    using Values = std::map<std::string, Value>;

    // An empty path keeps the store in memory only.
    explicit PrefStore(std::string path = {});
    explicit PrefStore(std::unique_ptr<PrefFile> file);
    ~PrefStore();  // flushes
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    int GetInt(const std::string& key) const;      // 0 when absent or stored as a float
    float GetFloat(const std::string& key) const;  // 0 when absent or stored as an integer
    bool HasKey(const std::string& key) const;
    void SetInt(const std::string& key, int value);
    // A value that is not finite is not stored (it could not be read back); the log says so.
    void SetFloat(const std::string& key, float value);
    const Values& All() const { return values_; }
    const std::string& Path() const { return path_; }

    // Whether saves are failing (the last save failed, or the store runs without saving) and why.
    struct Health {
        bool failing = false;
        std::string lastError;
    };
    Health GetHealth() const;
    // True once: the first time the store is seen failing, so that the player is told once.
    bool TakeFailureNotice();

    // Waits until every write so far is on the disk (or has failed, with a log line).
    void Flush();
    // Writes handed to the writer so far, and those it has finished saving.
    uint64_t QueuedWrites() const;
    uint64_t StoredWrites() const;
    // Called on the writer thread after each save that reached the disk, with the count of writes
    // it holds. For tests that check what a crash may lose.
    void SetStoredListener(std::function<void(uint64_t stored)> listener);

    // The file's text for a set of values, and back. Decode fills values with what it can read
    // and adds a line to dropped for each value it dropped or clamped; it returns false (with
    // problem set) when the text does not parse whole as a store, after reading what it can.
    static std::string Encode(const Values& values);
    static bool Decode(const std::string& text, Values* values, std::vector<std::string>* dropped,
                       std::string* problem);

    // The store in use (platform/services). None installed is a wiring mistake that would lose the
    // player's progress without a word: the program stops, naming the missing service.
    static PrefStore& Current();
    // The store installed, or nullptr.
    static PrefStore* Installed();

  private:
    void Load();
    void Queue();
    void RunWriter();
    void NotSaving(const std::string& why);

    std::string path_;
    std::unique_ptr<PrefFile> file_;
    Values values_;
    bool saving_ = true;  // false: the file is never written (it could not be opened or moved)

    // Shared with the writer thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::optional<Values> pending_;  // the newest values not yet taken by the writer
    uint64_t queued_ = 0;            // writes handed over
    uint64_t handled_ = 0;           // writes the writer has saved or given up on
    uint64_t stored_ = 0;            // writes that reached the disk
    bool stopping_ = false;
    bool failing_ = false;
    bool noticed_ = false;
    std::string lastError_;
    std::function<void(uint64_t)> storedListener_;
    std::thread writer_;
};

}  // namespace platform
