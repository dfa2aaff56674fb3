// Reading scene settings.
#include "app/settings.h"

#include <cmath>
#include <stdexcept>

#include "platform/json/files.h"

namespace {

// Every setting is a finite number within a million, but a count of solver states within a hundred
// million (about 3 GB of states); sizes and speeds are above 0, and the level count is a whole number
// from 1. Empty when the value is fine.
std::string Problem(const std::string& key, double v) {
    // Only the part after the first dot picks the rule, so "MapManager.sizeBrick" is judged as
    // "sizeBrick". Without a dot, find gives npos, and npos + 1 wraps to 0, so the whole key is
    // the field.
    auto field = key.substr(key.find('.') + 1);
    if (field == "maxStates") {
        // NaN compares false with everything, so the size test alone would let it through.
        if (!std::isfinite(v) || std::fabs(v) > 1e8) return "is not a finite number within 100000000";
    } else if (!std::isfinite(v) || std::fabs(v) > 1e6) {
        return "is not a finite number within 1000000";
    }
    if ((field == "sizeBrick" || field == "sizePart" || field == "speedMove") && !(v > 0))
        return "must be above 0";
    // 2.5 fails because its floor is 2; 0 fails the lower bound.
    if (field == "allLevel" && (v < 1 || v != std::floor(v))) return "must be a whole number from 1";
    return {};
}

}  // namespace

void SceneSettings::Load(const std::string& path) {
    std::string error;
    auto j = platform::ReadJsonFile(path, &error);
    if (!j) throw std::runtime_error("settings file " + error);
    if (!j->is_object()) throw std::runtime_error("settings file " + path + ": not a JSON object");
    for (auto& [key, v] : j->items()) {
        if (!v.is_number())
            throw std::runtime_error("settings file " + path + ": \"" + key + "\" is not a number");
        if (auto why = Problem(key, v.get<double>()); !why.empty())
            throw std::runtime_error("settings file " + path + ": \"" + key + "\" " + why);
        // Entries are stored as they pass, over what the map already holds: a throw at a later key
        // leaves the earlier ones changed.
        values_[key] = v.get<double>();
    }
}

bool SceneSettings::Override(const std::string& assignment, std::string* error) {
    size_t eq = assignment.find('=');
    size_t dot = assignment.find('.');
    // The first dot must come before the first '=', with text on both sides of it. "A.b=1.5"
    // passes with dot 1 and eq 3; the dot in the value is not looked at.
    if (eq == std::string::npos || dot == std::string::npos || dot > eq || dot == 0 || eq == dot + 1) {
        if (error) *error = "a setting is written Component.field=VALUE: " + assignment;
        return false;
    }
    std::string value = assignment.substr(eq + 1);
    try {
        size_t used = 0;
        double v = std::stod(value, &used);
        // stod stops at the first character it cannot use: "12px" gives used 2 of 4. This throw,
        // like stod's own for empty or out-of-range text, ends in the catch below.
        if (used != value.size()) throw std::invalid_argument(value);
        std::string key = assignment.substr(0, eq);
        // Only a key already in the map can be overridden, so Load has to come first.
        if (!values_.count(key)) {
            if (error) *error = "no setting named " + key + ": " + assignment;
            return false;
        }
        if (auto why = Problem(key, v); !why.empty()) {
            if (error) *error = key + " " + why + ": " + assignment;
            return false;
        }
        values_[key] = v;
        return true;
    } catch (const std::exception&) {
        if (error) *error = "not a number: " + assignment;
        return false;
    }
}

double SceneSettings::Require(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        throw std::runtime_error("settings file: no \"" + key + "\" (every tuning value is set there)");
    return it->second;
}

// The fallback stands in for a missing key only; a stored 0 is returned as 0.
double SceneSettings::Get(const std::string& key, double fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}
