// The tone synthesiser and the sound bank reader.
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/audio/song.h"
#include "platform/json/files.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {

// Turns lists of tone parameters into 16-bit samples and reads a JSON bank whose entries become
// clips. LoadSoundBank parses the bank at once but leaves a tone list's samples to a closure that
// calls Synthesize; an entry that is an object becomes a streamed song. Inside Synthesize the
// phase, the noise generator and the smoothed noise carry on from tone to tone.
enum class Wave { Sine, Square, Triangle, Saw, Noise };

// An unknown name falls through to a sine, so a misspelt wave still sounds instead of failing.
Wave WaveOf(const std::string& name) {
    if (name == "square") return Wave::Square;
    if (name == "triangle") return Wave::Triangle;
    if (name == "saw") return Wave::Saw;
    if (name == "noise") return Wave::Noise;
    return Wave::Sine;
}

}  // namespace

std::vector<int16_t> Synthesize(const std::vector<ToneSpec>& tones, int sampleRate, uint32_t seed) {
    std::vector<int16_t> out;
    size_t total = 0;
    for (const ToneSpec& t : tones)
        total += static_cast<size_t>(std::max(0.0f, t.seconds * static_cast<float>(sampleRate)));
    out.reserve(total);
    std::mt19937 noise(seed);
    std::uniform_real_distribution<float> uni(-1, 1);
    // In cycles, and kept between tones: two tones of the same wave meet without a jump in phase.
    double phase = 0;
    float low = 0;  // the noise, smoothed
    for (size_t k = 0; k < tones.size(); ++k) {
        const ToneSpec& t = tones[k];
        // A clip starts and ends within a fade of 5 ms at least: a jump from or to silence clicks.
        const float attack = k == 0 ? std::max(t.attack, kEdgeFade) : t.attack;
        const float decay = k + 1 == tones.size() ? std::max(t.decay, kEdgeFade) : t.decay;
        // Noise through a one-pole low-pass at `cutoff` Hz: raw noise steps by its whole range
        // from one sample to the next, which is a crackle rather than a hiss.
        const float smooth = 1 - std::exp(-2 * 3.14159265f * t.cutoff / static_cast<float>(sampleRate));
        // The wave is named once per tone, not once per sample (a bank is seconds of samples,
        // made while the game starts).
        const Wave wave = WaveOf(t.wave);
        int n = static_cast<int>(t.seconds * static_cast<float>(sampleRate));
        for (int i = 0; i < n; ++i) {
            // Reaches exactly 1 on the last sample: a sweep from 440 to 880 in three samples gives
            // 440, 660, 880. A tone of one sample would divide by zero.
            float u = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0;
            float freq = t.from + (t.to - t.from) * u;
            // Summing a step per sample keeps the wave unbroken while freq changes; 441 Hz at
            // 44100 adds 0.01 of a cycle.
            phase += freq / sampleRate;
            phase -= std::floor(phase);
            float p = static_cast<float>(phase), v;
            switch (wave) {
                case Wave::Square:
                    v = p < 0.5f ? 1.0f : -1.0f;
                    break;
                case Wave::Triangle:
                    v = 4 * std::fabs(p - 0.5f) - 1;
                    break;
                case Wave::Saw:
                    v = 2 * p - 1;
                    break;
                case Wave::Noise:
                    // Moves low by the part smooth towards a new random value, about 0.30 at 2500
                    // Hz and 44100; the doubling wins back some of the loudness this averaging
                    // takes.
                    low += smooth * (uni(noise) - low);
                    v = low * 2;
                    break;
                default:
                    v = std::sin(2 * 3.14159265f * p);
                    break;
            }
            float time = static_cast<float>(i) / static_cast<float>(sampleRate);
            float env = 1;
            if (attack > 0 && time < attack) env = time / attack;
            // Counted to the last sample, so with a decay that sample is exactly 0. The fade
            // multiplies the attack, so both hold where they overlap in a short tone.
            float left = static_cast<float>(n - 1 - i) / static_cast<float>(sampleRate);
            if (decay > 0 && left < decay) env *= std::max(0.0f, left / decay);
            out.push_back(static_cast<int16_t>(std::lrint(v * env * t.volume * 32000.0f)));
        }
    }
    return out;
}

std::vector<AudioClip> LoadSoundBank(const std::string& path, const std::map<std::string, float>& gains) {
    std::string full = AssetPath(path), error;
    auto j = ReadJsonFile(full, &error);
    if (!j) throw std::runtime_error("sound bank " + error);
    if (!j->is_object()) throw std::runtime_error("sound bank " + full + ": not an object");
    std::vector<AudioClip> clips;
    try {
        for (auto& [name, list] : j->items()) {
            auto gain = gains.find(name);
            if (list.is_object()) {  // a song, made as it plays
                std::shared_ptr<const Song> song;
                // Adds the song's name to the message. A JSON exception is not a runtime_error, so
                // it passes this catch and is wrapped by the outer one.
                try {
                    song = Song::FromJson(list);
                } catch (const std::runtime_error& e) {
                    throw std::runtime_error("sound bank " + full + ": " + name + ": " + e.what());
                }
                auto clip = std::const_pointer_cast<AudioClipData>(ClipFromStream(name, song));
                if (gain != gains.end()) clip->gain = gain->second;
                clips.push_back(clip);
                continue;
            }
            std::vector<ToneSpec> tones;
            for (auto& t : list) {
                ToneSpec s;
                s.wave = t.value("wave", s.wave);
                s.from = t.value("from", s.from);
                // Falls back to this tone's own start, not to 440: with "from" 880 alone the pitch
                // stays at 880.
                s.to = t.value("to", s.from);
                s.seconds = t.value("seconds", s.seconds);
                s.volume = t.value("volume", s.volume);
                s.attack = t.value("attack", s.attack);
                s.decay = t.value("decay", s.decay);
                s.cutoff = t.value("cutoff", s.cutoff);
                tones.push_back(s);
            }
            // The closure owns the tones, so it can still run once this loop's vector is gone.
            auto clip = std::const_pointer_cast<AudioClipData>(
                MakeClipLater(name, [tones = std::move(tones)] { return Synthesize(tones); }));
            if (gain != gains.end()) clip->gain = gain->second;
            clips.push_back(clip);
        }
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("sound bank " + full + ": " + e.what());
    }
    return clips;
}

}  // namespace platform
