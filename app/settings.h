// Scene settings, one file keyed "Component.field", with overrides from the command line.
#pragma once

#include <map>
#include <string>

class SceneSettings {
  public:
    // Reads a JSON object of numbers; throws std::runtime_error naming the file and the place.
    void Load(const std::string& path);
    // "Component.field=VALUE"; false (with error set) when it cannot be read.
    bool Override(const std::string& assignment, std::string* error);
    void Set(const std::string& key, double value) { values_[key] = value; }
    bool Has(const std::string& key) const { return values_.count(key) > 0; }
    double Get(const std::string& key, double fallback) const;
    float GetFloat(const std::string& key, float fallback) const {
        return static_cast<float>(Get(key, fallback));
    }
    int GetInt(const std::string& key, int fallback) const { return static_cast<int>(Get(key, fallback)); }
    const std::map<std::string, double>& All() const { return values_; }

  private:
    std::map<std::string, double> values_;
};
