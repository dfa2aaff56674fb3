// The profile load and the store helpers.
#include "levels/info_player.h"

#include <algorithm>

#include "platform/log/log.h"
#include "platform/store/prefs.h"

namespace {
// A counter read from the store, held where sums and labels made from it cannot overflow.
int ReadCounter(const char* key, int limit) {
    int v = InfoPlayer::GetInt(key);
    int held = std::clamp(v, -limit, limit);
    if (held != v)
        platform::Log::Write(std::string("profile: stored ") + key + " " + std::to_string(v) + " is beyond " +
                             std::to_string(limit) + "; taken as " + std::to_string(held));
    return held;
}
}  // namespace

int InfoPlayer::GemPlayer = 0;
int InfoPlayer::LevelPlayer = 0;
int InfoPlayer::LevelNow = 0;
int InfoPlayer::SkinPlayer = 0;
int InfoPlayer::idSkinProcess = 0;
float InfoPlayer::ProcessSkin = 0;
int InfoPlayer::SettingMusic = 0;
int InfoPlayer::SettingSound = 0;

void InfoPlayer::Awake() {
    GemPlayer = ReadCounter("GemPlayer", kMaxGems);
    LevelPlayer = ReadCounter("LevelPlayer", kMaxLevelIndex);
    LevelNow = ReadCounter("LevelNow", kMaxLevelIndex);
    SkinPlayer = GetInt("SkinPlayer");
    SettingMusic = GetInt("SettingMusic");
    SettingSound = GetInt("SettingSound");
    idSkinProcess = GetInt("idSkinProcess");
    // A percentage: a damaged store's value outside 0-100 would keep the bar from ever filling.
    float process = GetFloat("ProcessSkin");
    ProcessSkin = process >= 0 && process <= 100 ? process : process > 100 ? 100 : 0;
}

std::string InfoPlayer::Key(const char* prefix, int index) {
    return prefix + std::to_string(index);
}
int InfoPlayer::GetInt(const std::string& key) {
    return platform::PrefStore::Current().GetInt(key);
}
float InfoPlayer::GetFloat(const std::string& key) {
    return platform::PrefStore::Current().GetFloat(key);
}
void InfoPlayer::SetInt(const std::string& key, int value) {
    platform::PrefStore::Current().SetInt(key, value);
}
void InfoPlayer::SetFloat(const std::string& key, float value) {
    platform::PrefStore::Current().SetFloat(key, value);
}
