// The game's sound as a player hears it: the real scene mixed through the real mixer, 735 samples
// after every frame, measured. Clips start and end within a fade, a played level's mix has no
// jump, the music and the effects sit at their levels under the ceiling, and a seed gives the same
// samples every time.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/audio/mixer.h"
#include "platform/audio/song.h"
#include "platform/audio/synth.h"
#include "screens/audio_manager.h"
#include "tests/game/game_fixture.h"

namespace {

using platform::Mixer;

std::string ShippedLevels() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

double Db(double v) {
    return 20 * std::log10(std::max(v, 1e-9));
}
double Peak(const std::vector<float>& s) {
    double p = 0;
    for (float v : s) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}
double Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}
// The largest change from one sample to the next, and where.
std::pair<double, size_t> LargestStep(const std::vector<float>& s) {
    std::pair<double, size_t> worst{0, 0};
    for (size_t i = 1; i < s.size(); ++i)
        worst = std::max(worst, {std::fabs(static_cast<double>(s[i]) - s[i - 1]), i});
    return worst;
}

// The real scene "Game" with the mixer as its audio output, mixed after every frame.
struct MixedGame {
    Mixer mixer;
    platform::ServiceScope out{{.audio = &mixer}};
    GameFixture g;
    std::vector<float> mix;
    explicit MixedGame(const std::map<std::string, int>& prefs = {}) : g(ShippedLevels(), prefs) {
        g.afterFrame = [this] {
            mix.resize(mix.size() + Mixer::kFrameSamples);
            mixer.Render(mix.data() + mix.size() - Mixer::kFrameSamples, Mixer::kFrameSamples);
        };
    }
    // Level 1 as a player plays it: Play on the home screen, then five steps right, each played
    // as soon as the worm takes moves; then the win screen's flourish.
    void PlayLevelOne() {
        g.Tap("EventHome");
        g.Frames(30);
        g.Tap("PlayNow");
        g.Seconds(1.1f);  // the worm crawls off, the board is built
        g.Settle();
        for (int i = 0; i < 5; ++i) {
            g.Move('R');
            g.Settle();
        }
        g.Seconds(2.5f);
    }
};

// What the effect source plays, one clip at a time, with its pitch.
std::vector<std::pair<std::string, float>> EffectPlays(MixedGame& m, const std::function<void()>& run) {
    std::vector<std::pair<std::string, float>> plays;
    platform::AudioSource* effects = AudioManager::instance->audioSound.get();
    auto before = m.g.afterFrame;
    const platform::AudioClipData* last = nullptr;
    float lastPitch = 0;
    m.g.afterFrame = [&] {
        before();
        if (effects->clip.get() != last || effects->pitch != lastPitch) {
            last = effects->clip.get();
            lastPitch = effects->pitch;
            plays.push_back({last ? last->name : "", lastPitch});
        }
    };
    run();
    m.g.afterFrame = before;
    return plays;
}

// Every clip of the roster, as the scene binds it, rises from silence over its first 5 ms and
// falls to it over its last 5 ms: no sample lies above the straight line from 0 to full scale
// there. At its gain in the mix no clip alone steps by more than 0.1 of full scale between
// samples, which leaves room for the music under the mix's 0.15.
TEST(SoundMix, EveryClipStartsAndEndsWithinAFade) {
    GameFixture g(ShippedLevels());
    const AudioManager& m = *AudioManager::instance;
    const size_t fade = static_cast<size_t>(platform::kEdgeFade * Mixer::kRate);
    for (const platform::AudioClip* c :
         {&m.audioClipClick, &m.audioClipMove, &m.audioClipWormDrop, &m.audioClipEat, &m.audioClipThorn,
          &m.audioClipFinish, &m.audioClipWin, &m.audioClipLose, &m.audioClipGem, &m.audioClipStoneDrop}) {
        ASSERT_TRUE(*c) << "a clip of the roster is missing";
        const std::string& name = (*c)->name;
        const std::vector<int16_t>& s = (*c)->Samples();
        ASSERT_GT(s.size(), 2 * fade) << name;
        for (size_t i = 0; i < fade; ++i) {
            double bound = 32768.0 * static_cast<double>(i + 1) / static_cast<double>(fade);
            ASSERT_LE(std::abs(s[i]), bound) << name << ": sample " << i << " of its start";
            ASSERT_LE(std::abs(s[s.size() - 1 - i]), bound) << name << ": sample " << i << " from its end";
        }
        int step = 0;
        for (size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(step / 32768.0 * (*c)->gain, 0.1) << name;
        EXPECT_GT((*c)->gain, 0.0f) << name;
    }
}

// Level 1 played through: every effect that replaces one still sounding fades it, so the mix
// never jumps by more than 0.15 of full scale from one sample to the next, and stays under -1 dBFS.
// The same seed mixes the same samples; the steps' pitches differ from one another.
TEST(SoundMix, APlayedLevelHasNoJumpAndRepeatsSampleForSample) {
    MixedGame a;
    auto plays = EffectPlays(a, [&] { a.PlayLevelOne(); });
    std::vector<std::string> names;
    std::set<float> movePitches;
    for (auto& [name, pitch] : plays) {
        if (names.empty() || names.back() != name) names.push_back(name);
        if (name == "move") movePitches.insert(pitch);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"click", "move", "drop", "move", "finish", "win"}))
        << "level 1's clips, in order";
    EXPECT_GE(movePitches.size(), 3u) << "the steps are spread in pitch";
    for (float p : movePitches) EXPECT_NEAR(p, 1.0f, 0.04f);

    auto [step, at] = LargestStep(a.mix);
    EXPECT_LE(step, 0.15) << "a jump at " << static_cast<double>(at) / Mixer::kRate << " s";
    EXPECT_LE(Db(Peak(a.mix)), -1.0);
    EXPECT_EQ(a.mix.size() % Mixer::kFrameSamples, 0u);

    MixedGame b;
    b.PlayLevelOne();
    EXPECT_TRUE(a.mix == b.mix) << "one seed, one mix";
}

// A stone pushed off a ledge lands with its own clip, when its fall glide arrives; one falling out
// of the board has none.
TEST(SoundMix, AStoneLandsWithItsClip) {
    GameFixture g(LevelText({LevelRecord({"aHo.", "###.", "####"})}));
    platform::Audio::TakePlayed();
    g.Move('R');
    std::vector<std::string> played;
    ASSERT_TRUE(g.StepUntil(
        [&] {
            for (auto& p : platform::Audio::TakePlayed()) played.push_back(p);
            return !played.empty() && played.back() == "stone";
        },
        2));
    EXPECT_EQ(played.front(), "move");
    EXPECT_EQ(g.StoneCells(), (Cells{{3, 1}}));
    EXPECT_FALSE(g.Map().listStone.front()->IsGliding()) << "heard as it lands, not before";

    GameFixture out(LevelText({LevelRecord({"aHo.", "###.", "###."})}));
    platform::Audio::TakePlayed();
    out.Move('R');
    out.Seconds(2);
    for (auto& p : platform::Audio::TakePlayed()) EXPECT_NE(p, "stone");
}

// The loudness a phone's speaker needs: the home screen's music over its whole loop at an RMS of
// at least -22 dBFS, and the effects of a played level above it; nothing above -1 dBFS.
TEST(SoundMix, MusicAndEffectsSitAtTheirLevels) {
    MixedGame home;
    platform::AudioSource* music = AudioManager::instance->audioMusic.get();
    ASSERT_TRUE(music->clip && music->clip->stream);
    const auto* song = static_cast<const platform::Song*>(music->clip->stream.get());
    EXPECT_GE(song->Seconds(), 60.0) << "a loop long enough not to wear";
    // The whole loop as the mixer plays it on the home screen (no frames needed: nothing else
    // sounds there).
    std::vector<float> loop(song->Length());
    home.mixer.Render(loop.data(), static_cast<int>(loop.size()));
    // Past its end the loop goes on into its start: what sounds there is its first samples, with
    // no step larger than those inside it.
    std::vector<float> seam(2 * Mixer::kFrameSamples);
    song->Render(song->Length() - Mixer::kFrameSamples, seam.data(), static_cast<int>(seam.size()));
    for (size_t i = Mixer::kFadeSamples; i < Mixer::kFrameSamples; ++i)
        ASSERT_NEAR(seam[Mixer::kFrameSamples + i], loop[i] / music->clip->gain, 1e-4) << i;
    EXPECT_LE(LargestStep(seam).first, LargestStep(loop).first);
    double musicRms = Db(Rms(loop));
    EXPECT_GE(musicRms, -22.0);
    EXPECT_LE(Db(Peak(loop)), -1.0);

    // The effects alone, over a played level, peak above the music's RMS by a margin.
    MixedGame played({{"SettingMusic", 1}});
    played.PlayLevelOne();
    EXPECT_GE(Db(Peak(played.mix)), musicRms + 12);
    EXPECT_LE(Db(Peak(played.mix)), -1.0);
}

}  // namespace
