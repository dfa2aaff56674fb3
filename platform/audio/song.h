// A song written as text (instruments, chords and parts of notes) and made as it plays: sample i
// of it is a function of i, so it takes no memory beyond its notes and loops without a seam.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace platform {

struct SongInstrument {
    std::string drum;                       // "kick", "snare", "hat"; empty: a pitched voice
    std::vector<float> harmonics = {1.0f};  // the loudness of harmonics 1, 2, 3...
    float detune = 0;                       // cents of a second, detuned copy (0: none)
    float volume = 0.2f;
    float attack = 0.01f, decay = 0.1f, sustain = 0.7f, release = 0.1f;  // seconds; sustain 0..1
    float gate = 0.9f;          // the part of a note's length it is held
    float humanize = 0;         // each note up to this part softer, by a fixed draw of its own
    float from = 150, to = 50;  // a kick's pitch sweep, Hz
    double detuneRatio = 1;     // 2^(detune / 1200)
};

class Song : public SampleStream {
  public:
    // Reads {"tempo", "beatsPerBar", "volume", "instruments": {name: {...}}, "chords": "C Am ...",
    // "parts": [{"instrument", "octave", "step", "notes"}]} (docs/sound.md). Throws
    // std::runtime_error naming what is wrong.
    static std::shared_ptr<const Song> FromJson(const nlohmann::json& j);

    uint64_t Length() const override { return length_; }
    void Render(uint64_t from, float* out, int n) const override;
    size_t Notes() const { return notes_.size(); }
    double Seconds() const { return static_cast<double>(length_) / kRate; }

    static constexpr int kRate = 44100;

  private:
    struct Note {
        int64_t start = 0;          // samples from the loop's start; a note wrapped from the end is negative
        int64_t held = 0, end = 0;  // samples held, and until its release is over
        double freq = 0;
        float velocity = 1;
        int instrument = 0;
        uint32_t seed = 0;
    };
    void RenderSpan(int64_t from, float* out, int n) const;
    void AddNote(const Note& note, int64_t a, int64_t b, float* out) const;

    std::vector<SongInstrument> instruments_;
    std::vector<Note> notes_;  // by start
    int64_t longest_ = 0;
    uint64_t length_ = 1;
    float volume_ = 1;
};

}  // namespace platform
