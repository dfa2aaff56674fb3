// Reading scene settings.
#include "app/settings.h"

#include <stdexcept>

#include "platform/json/files.h"

void SceneSettings::Load(const std::string& path) {
    std::string error;
    auto j = platform::ReadJsonFile(path, &error);
    if (!j) throw std::runtime_error("settings file " + error);
    if (!j->is_object()) throw std::runtime_error("settings file " + path + ": not a JSON object");
    for (auto& [key, v] : j->items()) {
        if (!v.is_number()) throw std::runtime_error("settings file " + path + ": \"" + key + "\" is not a number");
        values_[key] = v.get<double>();
    }
}

bool SceneSettings::Override(const std::string& assignment, std::string* error) {
    size_t eq = assignment.find('=');
    size_t dot = assignment.find('.');
    if (eq == std::string::npos || dot == std::string::npos || dot > eq || dot == 0 || eq == dot + 1) {
        if (error) *error = "a setting is written Component.field=VALUE: " + assignment;
        return false;
    }
    std::string value = assignment.substr(eq + 1);
    try {
        size_t used = 0;
        double v = std::stod(value, &used);
        if (used != value.size()) throw std::invalid_argument(value);
        values_[assignment.substr(0, eq)] = v;
        return true;
    } catch (const std::exception&) {
        if (error) *error = "not a number: " + assignment;
        return false;
    }
}

double SceneSettings::Get(const std::string& key, double fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}
