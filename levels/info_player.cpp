// The profile load and the store helpers.
#include "levels/info_player.h"

#include "platform/store/prefs.h"

int InfoPlayer::GemPlayer = 0;
int InfoPlayer::LevelPlayer = 0;
int InfoPlayer::LevelNow = 0;
int InfoPlayer::SkinPlayer = 0;
int InfoPlayer::idSkinProcess = 0;
float InfoPlayer::ProcessSkin = 0;
int InfoPlayer::SettingMusic = 0;
int InfoPlayer::SettingSound = 0;

void InfoPlayer::Awake() {
    GemPlayer = GetInt("GemPlayer");
    LevelPlayer = GetInt("LevelPlayer");
    LevelNow = GetInt("LevelNow");
    SkinPlayer = GetInt("SkinPlayer");
    SettingMusic = GetInt("SettingMusic");
    SettingSound = GetInt("SettingSound");
    idSkinProcess = GetInt("idSkinProcess");
    // A percentage: a damaged store's value outside 0-100 would keep the bar from ever filling.
    float process = GetFloat("ProcessSkin");
    ProcessSkin = process >= 0 && process <= 100 ? process : process > 100 ? 100 : 0;
}

std::string InfoPlayer::Key(const char* prefix, int index) { return prefix + std::to_string(index); }
int InfoPlayer::GetInt(const std::string& key) { return platform::PrefStore::Current().GetInt(key); }
float InfoPlayer::GetFloat(const std::string& key) { return platform::PrefStore::Current().GetFloat(key); }
void InfoPlayer::SetInt(const std::string& key, int value) { platform::PrefStore::Current().SetInt(key, value); }
void InfoPlayer::SetFloat(const std::string& key, float value) { platform::PrefStore::Current().SetFloat(key, value); }
