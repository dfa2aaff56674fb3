// The mixer: fades at every start, end, replacement, stop and mute; pitch; the limiter; voices of
// sources that are gone; clips read from files; and songs made as they play.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "platform/audio/mixer.h"
#include "platform/audio/song.h"
#include "platform/audio/synth.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/services/services.h"

using namespace platform;

namespace {

constexpr int kFade = Mixer::kFadeSamples;

std::vector<int16_t> Sine(int samples, double hz, double amplitude = 0.7) {
    std::vector<int16_t> s(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>(
            std::lrint(32767 * amplitude * std::sin(6.283185307 * hz * i / Mixer::kRate)));
    return s;
}
std::vector<int16_t> Flat(int samples, double level) {
    return std::vector<int16_t>(static_cast<size_t>(samples),
                                static_cast<int16_t>(std::lrint(32767 * level)));
}

double LargestStep(const std::vector<float>& s) {
    double worst = 0;
    for (size_t i = 1; i < s.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(s[i]) - s[i - 1]));
    return worst;
}

struct MixerTest : ::testing::Test {
    Mixer mixer;
    ServiceScope out{{.audio = &mixer}};
    Engine engine;
    AudioSource* Source(const std::string& name = "s") {
        return engine.CreateObject(name)->AddComponent<AudioSource>();
    }
    std::vector<float> Render(int n) {
        std::vector<float> s(static_cast<size_t>(n));
        mixer.Render(s.data(), n);
        return s;
    }
};

// A clip that starts and ends at full level (no fade of its own) still rises from silence over
// 5 ms and falls to it over its last 5 ms.
TEST_F(MixerTest, AClipWithoutFadesStartsAndEndsWithinAFade) {
    AudioSource* s = Source();
    s->clip = MakeClip("flat", Flat(2000, 0.5));
    s->Play();
    std::vector<float> mix = Render(2100);
    EXPECT_EQ(mix[0], 0.0f);
    for (int i = 0; i < kFade; ++i)
        EXPECT_LE(mix[static_cast<size_t>(i)], 0.5f * (i + 1) / kFade + 1e-4f) << i;
    EXPECT_NEAR(mix[1000], 0.5f, 1e-3f);
    for (int i = 0; i < kFade; ++i)
        EXPECT_LE(mix[static_cast<size_t>(1999 - i)], 0.5f * (i + 1) / kFade + 1e-4f) << i;
    EXPECT_EQ(mix[2050], 0.0f);
    EXPECT_LE(LargestStep(mix), 0.5 / kFade * 1.01);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(mixer.Voices(), 0u);
}

// The latest play wins without a cut: the clip it replaces fades out over 5 ms while the new one
// starts, and from then on the mix is the new clip alone.
TEST_F(MixerTest, APlayThatReplacesAClipFadesTheOldOneOut) {
    AudioSource* s = Source();
    AudioClip low = MakeClip("low", Sine(44100, 220)), high = MakeClip("high", Sine(44100, 660));
    s->clip = low;
    s->Play();
    std::vector<float> before = Render(1000);
    s->clip = high;
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    std::vector<float> after = Render(3000);
    std::vector<float> both(before);
    both.insert(both.end(), after.begin(), after.end());
    EXPECT_LE(LargestStep(both), 0.07) << "no jump where the clip was replaced";
    EXPECT_NE(after[5], 0.0f) << "the old clip sounds on as it fades";

    Mixer alone;
    ServiceScope other{{.audio = &alone}};
    AudioSource* t = Source("t");
    t->clip = high;
    t->Play();
    std::vector<float> solo(3000);
    alone.Render(solo.data(), 3000);
    for (size_t i = kFade; i < solo.size(); ++i) ASSERT_EQ(after[i], solo[i]) << "sample " << i;
    EXPECT_EQ(alone.Voices(), 1u);
}

TEST_F(MixerTest, StopAndMuteFadeWithinFiveMilliseconds) {
    AudioSource* s = Source();
    s->clip = MakeClip("flat", Flat(44100, 0.4));
    s->loop = true;
    s->Play();
    Render(1000);
    s->SetMute(true);
    std::vector<float> muted = Render(1000);
    EXPECT_GT(muted[0], 0.3f);
    EXPECT_EQ(muted[kFade + 1], 0.0f);
    EXPECT_TRUE(s->IsPlaying()) << "a muted source plays on";
    s->SetMute(false);
    std::vector<float> back = Render(1000);
    EXPECT_NEAR(back[kFade + 1], 0.4f, 1e-3f);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    std::vector<float> stopped = Render(1000);
    EXPECT_GT(stopped[0], 0.3f);
    EXPECT_EQ(stopped[kFade], 0.0f);
    std::vector<float> all = muted;
    for (auto* part : {&back, &stopped}) all.insert(all.end(), part->begin(), part->end());
    EXPECT_LE(LargestStep(all), 0.4 / kFade * 1.01);
    EXPECT_EQ(mixer.Voices(), 0u);
}

// A pitch above 1 plays the clip faster; a burst of plays keeps a few voices, and the voices of a
// source that is gone fade out and go.
TEST_F(MixerTest, PitchBurstsAndGoneSources) {
    AudioSource* s = Source();
    s->clip = MakeClip("tone", Sine(4410, 300));
    s->pitch = 2;
    s->Play();
    Render(2205 + 10);
    EXPECT_FALSE(s->IsPlaying()) << "twice as fast: half the length";

    s->pitch = 1;
    for (int i = 0; i < 50; ++i) s->Play();
    EXPECT_LE(mixer.Voices(), 6u);
    engine.Destroy(&s->gameObject());
    engine.Step(1.0f / 60);
    std::vector<float> tail = Render(kFade + 1);
    EXPECT_LE(LargestStep(tail), 0.1);
    EXPECT_EQ(mixer.Voices(), 0u);
}

// However many loud sources sound together, the mix stays under the ceiling, and a quiet one
// passes unchanged.
TEST_F(MixerTest, TheLimiterKeepsTheSumUnderTheCeiling) {
    for (int i = 0; i < 6; ++i) {
        AudioSource* s = Source("s" + std::to_string(i));
        s->clip = MakeClip("loud", Sine(4410, 200 + 30 * i, 0.95));
        s->Play();
    }
    std::vector<float> mix = Render(4410);
    for (float v : mix) ASSERT_LE(std::fabs(v), Mixer::kCeiling);
    EXPECT_GT(*std::max_element(mix.begin(), mix.end()), 0.8f);
    for (float x : {0.0f, 0.1f, -0.3f, 0.59f}) EXPECT_EQ(Mixer::Limit(x), x);
    EXPECT_LT(Mixer::Limit(5.0f), Mixer::kCeiling + 1e-6f);
}

// Clips that name a file are read once through the decoder; one that cannot be read is logged
// once by name and plays nothing.
TEST(MixerFiles, AFileIsReadOnceAndAMissingOneIsLoggedOnce) {
    int reads = 0;
    Mixer mixer([&](const std::string& path) {
        ++reads;
        Mixer::Decoded d;
        if (path == "sounds/tap.wav")
            d = {Sine(2205, 440), 22050, ""};
        else
            d.error = path + ": no such file";
        return d;
    });
    ServiceScope out{{.audio = &mixer}};
    Engine engine;
    Log::SetEcho(false);
    Log::TakeLines();
    auto* s = engine.CreateObject("s")->AddComponent<AudioSource>();
    AudioClip tap = ClipFromFile("tap", "sounds/tap.wav");
    s->clip = tap;
    s->Play();
    s->Play();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(s->IsPlaying());
    std::vector<float> mix(4500);
    mixer.Render(mix.data(), 4500);  // 0.1 s at its own 22.05 kHz: 4410 samples here
    EXPECT_NE(mix[4000], 0.0f);
    EXPECT_EQ(mix[4420], 0.0f);
    s->clip = ClipFromFile("gone", "sounds/gone.wav");
    s->Play();
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    auto lines = Log::TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sounds/gone.wav"), std::string::npos) << lines[0];
    EXPECT_EQ(mixer.KeptFiles(), 2u);
    tap = nullptr;
    s->clip = ClipFromFile("gone", "sounds/gone.wav");
    s->Play();
    EXPECT_EQ(mixer.KeptFiles(), 1u) << "what is kept of clips that are gone is let go";
    Log::TakeLines();
    Log::SetEcho(true);
}

nlohmann::json TinySong() {
    return nlohmann::json::parse(R"({
      "tempo": 120, "beatsPerBar": 4,
      "instruments": {"lead": {"harmonics": [1, 0.3], "volume": 0.3, "release": 0.4},
                      "bass": {"volume": 0.3}, "kick": {"drum": "kick", "volume": 0.4}},
      "chords": "C G:2 Am",
      "parts": [{"instrument": "lead", "step": 1, "notes": "E5 G5 C6:2 | B5:4 | D5:2 G5:2 | A5:4"},
                {"instrument": "bass", "octave": 2, "step": 1, "notes": "1 5 8 5"},
                {"instrument": "kick", "step": 1, "notes": "X . x ."}]})");
}

// A song is a function of the sample's index: split into any blocks it gives the same samples (up
// to rounding), and across its end it goes on into its start without a seam (the last note rings
// on there).
TEST(SongStream, LoopsWithoutASeamAndAnyBlocksGiveTheSameSamples) {
    auto song = Song::FromJson(TinySong());
    ASSERT_EQ(song->Length(), static_cast<uint64_t>(4 * 2 * 44100));  // four bars of two seconds
    const uint64_t L = song->Length();
    std::vector<float> whole(2000), parts(2000);
    song->Render(L - 1000, whole.data(), 2000);
    song->Render(L - 1000, parts.data(), 735);
    song->Render(L - 1000 + 735, parts.data() + 735, 1265);
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(whole[i], parts[i], 1e-5f) << i;
    std::vector<float> start(1000);
    song->Render(0, start.data(), 1000);
    for (size_t i = 0; i < start.size(); ++i) ASSERT_NEAR(start[i], whole[1000 + i], 1e-5f) << i;
    EXPECT_NE(start[500], 0.0f) << "the last bar's note rings on into the first";
    EXPECT_LE(std::fabs(whole[1000] - whole[999]), LargestStep({whole.begin(), whole.begin() + 1000}))
        << "the step across the loop's end is no larger than those before it";
}

TEST(SongStream, WhatIsWrongIsNamed) {
    struct Case {
        const char* path;
        nlohmann::json value;
        const char* named;
    };
    const Case cases[] = {{"/chords", "C Xm", "not a chord: Xm"},
                          {"/parts/0/notes", "E5 H5", "not a note: H5"},
                          {"/parts/0/instrument", "tuba", "no instrument tuba"},
                          {"/parts/1/notes", "1 4", "not a chord degree: 4"}};
    for (const Case& c : cases) {
        nlohmann::json j = TinySong();
        j[nlohmann::json::json_pointer(c.path)] = c.value;
        try {
            Song::FromJson(j);
            ADD_FAILURE() << c.path << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

// Tones with no attack or decay of their own still start and end within 5 ms fades.
TEST(Synth, TheFirstAndLastTonesFadeAtLeastFiveMilliseconds) {
    ToneSpec t;
    t.from = t.to = 2000;
    t.attack = t.decay = 0;
    t.volume = 1;
    t.seconds = 0.05f;
    std::vector<int16_t> s = Synthesize({t, t});
    const size_t fade = static_cast<size_t>(kEdgeFade * 44100);
    for (size_t i = 0; i < fade; ++i) {
        double bound = 32768.0 * static_cast<double>(i + 1) / static_cast<double>(fade);
        ASSERT_LE(std::abs(s[i]), bound) << i;
        ASSERT_LE(std::abs(s[s.size() - 1 - i]), bound) << i;
    }
}

}  // namespace
