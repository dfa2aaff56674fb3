// The audio device on SDL's dummy driver, WAV files read for the mixer, the record of plays and
// the sound bank's clips made on threads.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/sdl/mixer_audio.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"
#include "tests/front/front_support.h"

using namespace platform;

namespace {

void PutLE32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::vector<int16_t> Tone(int samples) {
    std::vector<int16_t> s(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>((i % 100) * 200 - 10000);
    return s;
}

// The device pulls the mix from its own thread: a clip played through the mixer sounds to its end.
TEST(Device, TheDevicePullsTheMixToTheEndOfAClip) {
    front_test::Fixtures();  // the dummy driver is chosen before SDL starts
    MixerAudio device;
    Engine engine;
    ServiceScope audioOut({.audio = &device.Mix()});
    auto* s = engine.CreateObject("s")->AddComponent<AudioSource>();
    s->clip = MakeClip("blip", Tone(2205));
    s->Play();  // before the device opens: it waits
    EXPECT_TRUE(s->IsPlaying());
    std::string why;
    if (!device.Open(&why)) GTEST_SKIP() << why;
    for (int i = 0; i < 200 && s->IsPlaying(); ++i) SDL_Delay(10);
    EXPECT_FALSE(s->IsPlaying()) << "0.05 s of sound was pulled within 2 s";
    device.Close();
    EXPECT_FALSE(device.IsOpen());
}

// A WAV file under the assets folder, stereo at 22.05 kHz, reads as mono at its own rate.
TEST(Device, AWavFileReadsAsMonoPcm) {
    front_test::Fixtures();
    std::string dir = ::testing::TempDir() + "front_audio_assets";
    std::filesystem::create_directories(dir + "/sounds");
    std::vector<int16_t> mono = Tone(4410), stereo;
    for (int16_t v : mono) stereo.insert(stereo.end(), {v, v});
    std::string wav = MakeWav(stereo, 22050);
    wav[22] = 2;  // two channels: the same frames, interleaved
    PutLE32(wav, 28, 22050 * 4);
    wav[32] = 4;
    std::ofstream(dir + "/sounds/tap.wav", std::ios::binary)
        .write(wav.data(), static_cast<std::streamsize>(wav.size()));
    std::string assets = SpriteCache::AssetsDir();
    SpriteCache::SetAssetsDir(dir);
    Mixer::Decoded d = MixerAudio::DecodeWav("sounds/tap.wav");
    Mixer::Decoded gone = MixerAudio::DecodeWav("sounds/gone.wav");
    SpriteCache::SetAssetsDir(assets);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.sampleRate, 22050);
    ASSERT_EQ(d.samples.size(), mono.size());
    for (size_t i = 0; i < mono.size(); ++i) ASSERT_NEAR(d.samples[i], mono[i], 2) << i;
    EXPECT_NE(gone.error.find("sounds/gone.wav"), std::string::npos) << gone.error;
    EXPECT_TRUE(gone.samples.empty());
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
