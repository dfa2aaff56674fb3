// The mixer backend on SDL's dummy audio driver: one channel per source, a new play stops the
// source's last one, volume and mute, in-memory PCM converted to the device, and missing files.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/audio/audio.h"
#include "platform/audio/synth.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/sdl/mixer_audio.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"
#include "tests/front/front_support.h"

using namespace platform;

namespace {

std::vector<int16_t> Tone(int samples) {
    std::vector<int16_t> s(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>((i % 100) * 200 - 10000);
    return s;
}

struct MixerTest : ::testing::Test {
    MixerAudio mixer;
    Engine engine;
    ServiceScope audioOut{{}};
    void SetUp() override {
        front_test::Fixtures();  // the dummy driver is chosen before SDL starts
        std::string why;
        if (!mixer.Open(&why)) GTEST_SKIP() << why;
        audioOut.SetAudio(&mixer);
        Audio::TakePlayed();
    }
    AudioSource* Source(const std::string& name) {
        return engine.CreateObject(name)->AddComponent<AudioSource>();
    }
};

TEST_F(MixerTest, ASecondPlayOnOneSourceStopsTheFirst) {
    AudioClip a = MakeClip("a", Tone(44100)), b = MakeClip("b", Tone(44100));
    AudioSource* s = Source("s");
    s->loop = true;
    s->clip = a;
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(mixer.PlayingChannels(), 1);
    s->clip = b;
    s->Play();
    EXPECT_EQ(mixer.PlayingChannels(), 1);
    EXPECT_EQ(mixer.ClipOn(mixer.ChannelOf(*s)), b->id);
    EXPECT_EQ(Audio::TakePlayed(), std::vector<std::string>({"a", "b"}));
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(MixerTest, SourcesPlayOnTheirOwnChannelsAndChannelsOfDeadSourcesAreReused) {
    AudioClip a = MakeClip("a", Tone(44100));
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 20; ++i) {  // more than the mixer's first 16 channels
        sources.push_back(Source("s" + std::to_string(i)));
        sources.back()->clip = a;
        sources.back()->loop = true;
        sources.back()->Play();
    }
    EXPECT_EQ(mixer.PlayingChannels(), 20);
    std::set<int> channels;
    for (auto* s : sources) channels.insert(mixer.ChannelOf(*s));
    EXPECT_EQ(channels.size(), 20u);

    int freed = mixer.ChannelOf(*sources[3]);
    engine.Destroy(&sources[3]->gameObject());
    engine.Step(1.0f / 60);  // gone at the end of the frame; its sound stops
    EXPECT_EQ(mixer.PlayingChannels(), 19);
    AudioSource* late = Source("late");
    late->clip = a;
    late->Play();
    EXPECT_EQ(mixer.ChannelOf(*late), freed);
}

// Each load of a scene makes its clips anew: what the mixer keeps of clips that are gone is freed
// once they no longer sound, while a clip still sounding keeps its sound.
TEST_F(MixerTest, ClipsThatAreGoneDoNotAddUp) {
    AudioSource* s = Source("s");
    AudioSource* held = Source("held");
    held->clip = MakeClip("long", Tone(44100));
    held->loop = true;
    held->Play();
    held->clip = nullptr;  // its clip is gone, its sound goes on
    for (int i = 0; i < 30; ++i) {
        AudioClip c = MakeClip("c" + std::to_string(i), Tone(441));
        s->clip = c;
        s->Play();
        s->Stop();
        s->clip = nullptr;
    }
    EXPECT_LE(mixer.KeptChunks(), 3u);
    EXPECT_TRUE(held->IsPlaying()) << "a clip still sounding keeps its sound";
}

TEST_F(MixerTest, VolumeAndMuteSetTheChannelVolume) {
    AudioSource* s = Source("s");
    s->clip = MakeClip("a", Tone(4410));
    s->volume = 0.5f;
    s->Play();
    int ch = mixer.ChannelOf(*s);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2);
    s->SetMute(true);
    EXPECT_EQ(Mix_Volume(ch, -1), 0);
    s->SetMute(false);
    s->SetVolume(1);
    EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME);
}

TEST_F(MixerTest, InMemoryPcmIsConvertedToTheDeviceFormat) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    std::string wav = MixerAudio::MakeWav(Tone(22050), 22050);  // one second, mono
    ASSERT_EQ(wav.size(), 44u + 22050 * 2);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // One second at the device's rate, channels and sample size, give or take the resampler's edge.
    double bytesPerSecond = rate * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    EXPECT_NEAR(chunk->alen / bytesPerSecond, 1.0, 0.01);
    Mix_FreeChunk(chunk);
}

TEST_F(MixerTest, AWavFileUnderTheAssetsFolderPlays) {
    std::string dir = ::testing::TempDir() + "front_audio_assets";
    std::filesystem::create_directories(dir + "/sounds");
    std::string wav = MixerAudio::MakeWav(Tone(4410), 22050);
    std::ofstream(dir + "/sounds/tap.wav", std::ios::binary)
        .write(wav.data(), static_cast<std::streamsize>(wav.size()));
    SpriteCache::SetAssetsDir(dir);
    AudioSource* s = Source("s");
    s->clip = ClipFromFile("tap", "sounds/tap.wav");
    s->loop = true;
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(mixer.PlayingChannels(), 1);
    SpriteCache::SetAssetsDir(front_test::Fixtures());
}

TEST_F(MixerTest, AMissingFileIsLoggedByNameAndPlaysNothing) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    Log::SetEcho(false);
    Log::TakeLines();
    AudioSource* s = Source("s");
    s->clip = ClipFromFile("gone", "sounds/gone.ogg");
    s->Play();
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    auto lines = Log::TakeLines();
    Log::SetEcho(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sounds/gone.ogg"), std::string::npos) << lines[0];
}

TEST(Mixer, PlaysAskedForBeforeTheDeviceOpensStartWhenItDoes) {
    front_test::Fixtures();
    MixerAudio mixer;
    Engine e;
    ServiceScope audioOut({.audio = &mixer});
    auto* music = e.CreateObject("music")->AddComponent<AudioSource>();
    music->clip = MakeClip("music", Tone(44100));
    music->loop = true;
    music->Play();
    auto* stopped = e.CreateObject("stopped")->AddComponent<AudioSource>();
    stopped->clip = MakeClip("blip", Tone(4410));
    stopped->Play();
    stopped->Stop();
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(stopped->IsPlaying());
    std::string why;
    if (!mixer.Open(&why)) GTEST_SKIP() << why;
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(stopped->IsPlaying());
    EXPECT_EQ(mixer.PlayingChannels(), 1);
}

TEST(Audio, WithoutABackendEveryPlayIsRecordedAndSilent) {
    ASSERT_EQ(Audio::Backend(), nullptr);
    Audio::TakePlayed();
    Engine e;
    auto* s = e.CreateObject("s")->AddComponent<AudioSource>();
    s->clip = MakeClip("quiet", Tone(10));
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(Audio::TakePlayed(), std::vector<std::string>({"quiet"}));
}

// Play in a window never takes from the record of plays: over a long session it keeps the latest
// plays only, in order, instead of every play since the start.
TEST(Audio, TheRecordOfPlaysKeepsTheLatestOnesOnly) {
    Audio::TakePlayed();
    Engine e;
    auto* s = e.CreateObject("s")->AddComponent<AudioSource>();
    const int plays = static_cast<int>(Audio::kPlayedKept) + 900;
    for (int i = 0; i < plays; ++i) {
        s->clip = MakeClip("play " + std::to_string(i), {});
        s->Play();
    }
    std::vector<std::string> played = Audio::TakePlayed();
    ASSERT_EQ(played.size(), Audio::kPlayedKept);
    EXPECT_EQ(played.front(), "play 900");
    EXPECT_EQ(played.back(), "play " + std::to_string(plays - 1));
    EXPECT_TRUE(Audio::TakePlayed().empty());
}

// A bank's clips are made on threads of their own while the game starts: what a play takes is
// what the tones make, whenever it asks, and a played clip sounds as one made at once.
TEST(SoundBank, ClipsMadeLaterAreTheTonesTheBankNames) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "wriggle-bank-test";
    std::filesystem::create_directories(dir / "sounds");
    std::ofstream(dir / "sounds" / "bank.json")
        << R"({"ping": [{"wave": "sine", "from": 880, "seconds": 0.2}, {"wave": "noise", "seconds": 0.1}],)"
        << R"( "thud": [{"wave": "square", "from": 90, "to": 60, "seconds": 0.3, "decay": 0.2}]})";
    std::string assets = SpriteCache::AssetsDir();
    SpriteCache::SetAssetsDir(dir.string());
    std::vector<AudioClip> clips = LoadSoundBank("sounds/bank.json");
    SpriteCache::SetAssetsDir(assets);
    ToneSpec sine, noise, square;
    sine.from = sine.to = 880, sine.seconds = 0.2f;
    noise.wave = "noise", noise.seconds = 0.1f;
    square.wave = "square", square.from = 90, square.to = 60, square.seconds = 0.3f, square.decay = 0.2f;
    std::map<std::string, std::vector<int16_t>> made = {{"ping", Synthesize({sine, noise})},
                                                        {"thud", Synthesize({square})}};
    ASSERT_EQ(clips.size(), 2u);
    for (const AudioClip& c : clips) {
        ASSERT_TRUE(made.count(c->name)) << c->name;
        EXPECT_EQ(c->Samples(), made[c->name]) << c->name;
        EXPECT_EQ(&c->Samples(), &c->Samples()) << c->name << ": made once";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
