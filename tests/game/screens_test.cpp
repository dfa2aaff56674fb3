// Going home and playing from there: the home label, the title's drop and pulse, the play control.
#include "tests/game/game_fixture.h"
#include "screens/audio_manager.h"
#include "screens/panel_home.h"

namespace {

platform::GameObject* Title() { return UiManager::instance->titleHome.get(); }

TEST(Home, HomeButtonClearsBoardAndPlayBuildsTheCurrentLevel) {
    std::vector<std::string> recs(6, LevelRecord({"1H..", "####"}));
    GameFixture g(LevelText(recs), {{"LevelPlayer", 4}, {"LevelNow", 2}});
    g.Map().isHint = true;
    g.Tap("EventHome");
    EXPECT_EQ(g.Panel(), "panelHome");
    EXPECT_FALSE(g.Map().isHint);
    EXPECT_TRUE(g.Worm().listPartWorm.empty());
    g.Frames(2);
    EXPECT_EQ(g.engine.FindDeep("txtLevel")->GetComponent<platform::Text>()->text, "Level 5");  // the frontier
    int builds = g.Map().BuildCount();
    g.Tap("PlayNow");
    g.Seconds(0.9f);
    EXPECT_EQ(g.Map().BuildCount(), builds);  // the worm is still crawling off
    g.Seconds(0.2f);
    EXPECT_EQ(g.Map().BuildCount(), builds + 1);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(g.Map().CurrentMapIndex(), 2);  // plays LevelNow, not the label's level
}

TEST(Home, LabelShowsCurrentLevelWhenFrontierIsPastTheTable) {
    std::vector<std::string> recs(3, LevelRecord({"1H..", "####"}));
    GameFixture g(LevelText(recs), {{"LevelPlayer", 3}, {"LevelNow", 1}});
    g.Tap("EventHome");
    g.Frames(2);
    EXPECT_EQ(g.engine.FindDeep("txtLevel")->GetComponent<platform::Text>()->text, "Level 2");
}

TEST(Home, FirstTitleDropWaitsASecondLaterOnesStartAtOnceAndPulseIsRewound) {
    GameFixture g(LevelText({LevelRecord({"1H..", "####"})}));
    float start = UiManager::instance->posFirstTitleHome.y;
    g.Seconds(0.9f);
    EXPECT_EQ(Title()->LocalPosition().y, start);  // the first drop waits one second
    g.Seconds(1.5f);
    EXPECT_FLOAT_EQ(Title()->LocalPosition().y, 300);
    g.Seconds(1.0f);  // pulsing by now
    EXPECT_LT(Title()->LocalScale().x, 1.0f);
    UiManager::instance->EventHome();  // what the home button runs
    EXPECT_EQ(Title()->LocalPosition().y, start);
    EXPECT_EQ(Title()->LocalScale().x, 1.0f);  // back to the scale before the pulse
    g.Seconds(0.3f);
    EXPECT_LT(Title()->LocalPosition().y, start);  // this drop starts at once
}

}  // namespace

namespace {

platform::AudioSource* Music() { return AudioManager::instance->audioMusic.get(); }
platform::AudioSource* Effects() { return AudioManager::instance->audioSound.get(); }

TEST(Sound, SwitchesToggleStoreAndShowTheirMarkers) {
    GameFixture g(LevelText({LevelRecord({"1H..", "####"})}));
    EXPECT_FALSE(AudioManager::instance->SoundOff->ActiveSelf());
    EXPECT_FALSE(Music()->Mute());
    platform::Audio::TakePlayed();
    AudioManager::instance->SettingSound();
    EXPECT_EQ(InfoPlayer::SettingSound, 1);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("SettingSound"), 1);
    EXPECT_TRUE(Effects()->Mute());  // the switch's own click is silent
    EXPECT_TRUE(AudioManager::instance->SoundOff->ActiveSelf());
    AudioManager::instance->SettingSound();
    EXPECT_FALSE(Effects()->Mute());
    AudioManager::instance->SettingMusic();
    EXPECT_TRUE(Music()->Mute());
    EXPECT_TRUE(AudioManager::instance->MusicOff->ActiveSelf());
    EXPECT_EQ(platform::Audio::TakePlayed(), (std::vector<std::string>{"click", "click", "click"}));
}

TEST(Sound, StoredStateIsShownBeforeAnyInputAndAnyNonZeroIsOff) {
    GameFixture g(LevelText({LevelRecord({"1H..", "####"})}), {{"SettingMusic", 2}, {"SettingSound", 0}});
    EXPECT_TRUE(Music()->Mute());
    EXPECT_TRUE(AudioManager::instance->MusicOff->ActiveSelf());
    EXPECT_FALSE(Effects()->Mute());
    AudioManager::instance->SettingMusic();
    EXPECT_EQ(platform::PrefStore::Current().GetInt("SettingMusic"), 0);
    EXPECT_FALSE(Music()->Mute());
}

TEST(Sound, LatestEffectWins) {
    GameFixture g(LevelText({LevelRecord({"1Ha.", "####"})}));
    platform::Audio::TakePlayed();
    g.Play("R");  // the step's sound, then eating replaces it on the one channel
    EXPECT_EQ(Effects()->clip->name, "eat");
}

TEST(Settings, PopupOpensAndClosesAndLeavingHomeClosesIt) {
    GameFixture g(LevelText({LevelRecord({"1H..", "####"})}));
    g.Tap("EventHome");
    platform::GameObject* popup = g.engine.FindDeep("setting");
    EXPECT_EQ(popup->LocalScale().y, 0);
    g.Tap("OpenCloseSetting");
    g.Seconds(1.1f);
    EXPECT_EQ(popup->LocalScale().y, 1);
    g.Tap("SettingMusic");
    EXPECT_EQ(InfoPlayer::SettingMusic, 1);
    g.Tap("CloseSetting");
    g.Seconds(1.1f);
    EXPECT_EQ(popup->LocalScale().y, 0);
    g.Tap("OpenCloseSetting");
    g.Seconds(1.1f);
    g.Tap("PlayNow");  // leaving home (after the worm's crawl) with the popup open closes it
    g.Seconds(2.2f);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(popup->LocalScale().y, 0);
    g.Tap("EventHome");
    EXPECT_EQ(popup->LocalScale().y, 0);
}

}  // namespace
