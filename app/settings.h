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
    // A tuning value, written once in the settings file (assets/settings.json): there is no
    // default in the code. Throws std::runtime_error naming the key when the file lacks it.
    double Require(const std::string& key) const;
    float RequireFloat(const std::string& key) const { return static_cast<float>(Require(key)); }
    int RequireInt(const std::string& key) const { return static_cast<int>(Require(key)); }
    // The tuning values the scenes read with Require; the start checks them all before any scene
    // is built, so that a settings file without one stops the start naming it.
    static constexpr const char* kTuning[] = {"MapManager.sizeBrick",  "MapManager.allLevel",
                                              "WormManager.speedMove", "WormManager.sizePart",
                                              "PanelWin.plusGem",      "PanelWin.valueOneProcess",
                                              "LevelEditor.maxStates", "LevelEditor.maxSeconds"};
    const std::map<std::string, double>& All() const { return values_; }

  private:
    std::map<std::string, double> values_;
};
