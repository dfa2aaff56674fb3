// The preference store: integers and floats under text keys, 0 when absent.
//
// Every write reaches the disk at once and atomically (temporary file, flush, rename), so a
// crash never loses or corrupts a value whose write has returned. A damaged or unreadable file is
// kept aside under another name and the store starts empty, with one log line.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace platform {

class PrefStore {
public:
    using Value = std::variant<int, float>;

    // An empty path keeps the store in memory only.
    explicit PrefStore(std::string path = {});

    int GetInt(const std::string& key) const;      // 0 when absent or stored as a float
    float GetFloat(const std::string& key) const;  // 0 when absent or stored as an integer
    bool HasKey(const std::string& key) const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    const std::map<std::string, Value>& All() const { return values_; }
    const std::string& Path() const { return path_; }

    // The process's store, used by the game. Set once at start-up.
    static PrefStore& Current();
    static void SetCurrent(PrefStore* store);

private:
    void Load();
    void Save();
    std::string path_;
    std::map<std::string, Value> values_;
};

}  // namespace platform
