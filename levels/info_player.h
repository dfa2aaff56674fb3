// The player profile: what the game remembers between launches, mirrored in the preference store.
#pragma once

#include <string>

#include "platform/core/object.h"

// Text constants of the game's analytics events and labels.
struct ConstanKeyWord {
    static constexpr const char* KeyTimeShowAdsInter = "Time_Show_Ads";
    static constexpr const char* KeyShowAdsReward = "VIDEO_REWARD_AD_SHOW";
    static constexpr const char* KeyCompleteAdsReward = "VIDEO_REWARD_AD_COMPLETED";
    static constexpr const char* KeyShowAdsInterErr = "INTER_AD_ERROR";
    static constexpr const char* KeyShowAdsInter = "INTER_AD_SHOW";
    static constexpr const char* KeyWinGame = "WIN_LEVEL_";
    static constexpr const char* KeyLoseGame = "LOSE_LEVEL_";
    static constexpr const char* KeyStartLevel = "START_LEVEL_";
    static constexpr const char* KeyPlayLevel = "PLAY_LEVEL_";
    static constexpr const char* KeyOnlineGame = "Online_Game";
    static constexpr const char* KeyPhanTram = "%";
};

// The profile is one per running game: static fields that every component reads and writes.
// Each component that changes a value stores its key at the moment of the change.
class InfoPlayer : public platform::Component {
  public:
    static int GemPlayer;
    static int LevelPlayer;
    static int LevelNow;
    static int SkinPlayer;
    static int idSkinProcess;
    static float ProcessSkin;
    static int SettingMusic;
    static int SettingSound;

    // Stored counters beyond these are taken as these (with a log line), so that a level number
    // shown as index + 1, or a gem balance plus a reward, stays within 32 bits.
    static constexpr int kMaxGems = 1000000000;
    static constexpr int kMaxLevelIndex = 1000000;

    // The profile load: runs when the component is created, before any start step.
    void Awake() override;

    // A key with a number behind it: "Skin" and 3 give "Skin3".
    static std::string Key(const char* prefix, int index);
    static int GetInt(const std::string& key);
    static float GetFloat(const std::string& key);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
};
