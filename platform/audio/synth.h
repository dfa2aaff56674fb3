// Sound effects made from a few parameters, so that sounds review and diff like code.
#pragma once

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
};

std::vector<int16_t> Synthesize(const std::vector<ToneSpec>& tones, int sampleRate = 44100,
                                uint32_t seed = 1);

// Reads {"name": [{tone}, ...], ...} from a file under the assets folder; throws naming the file.
std::vector<AudioClip> LoadSoundBank(const std::string& path);

}  // namespace platform
