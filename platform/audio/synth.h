// Sound effects made from a few parameters, so that sounds review and diff like code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace platform {

// One tone: a pitch sweep with an attack and a decay. Several tones in a row make an effect.
struct ToneSpec {
    std::string wave = "sine";  // sine, square, triangle, saw, noise
    float from = 440;           // Hz at the start
    float to = 440;             // Hz at the end
    float seconds = 0.1f;
    float volume = 0.5f;    // 0..1
    float attack = 0.005f;  // seconds
    float decay = 0.05f;    // seconds of fade at the end
    float cutoff = 2500;    // noise: Hz of the low-pass that softens it
};

// The shortest fade a clip starts and ends with.
constexpr float kEdgeFade = 0.005f;

std::vector<int16_t> Synthesize(const std::vector<ToneSpec>& tones, int sampleRate = 44100,
                                uint32_t seed = 1);

// Reads {"name": [{tone}, ...] or {song}, ...} from a file under the assets folder (a song is
// made as it plays, platform/audio/song.h); gains sets a clip's level in the mix by its name.
// Throws naming the file.
std::vector<AudioClip> LoadSoundBank(const std::string& path, const std::map<std::string, float>& gains = {});

}  // namespace platform
