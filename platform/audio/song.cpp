// The song's text and its synthesis.
#include "platform/audio/song.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace platform {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A sine by table: the song evaluates a few dozen harmonics per sample.
struct SineTable {
    static constexpr int kSize = 4096;
    // One entry past the full turn, so that interpolating in the last step can read its right
    // neighbour: phase 0.9999 gives x = 4095.59 and reads entries 4095 and 4096.
    std::array<float, kSize + 1> v{};
    SineTable() {
        for (int i = 0; i <= kSize; ++i)
            v[static_cast<size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / kSize));
    }
    // sin(2 pi phase) for phase in [0, 1).
    float operator()(double phase) const {
        double x = phase * kSize;
        auto i = static_cast<int>(x);
        float f = static_cast<float>(x - i);
        return v[static_cast<size_t>(i)] + (v[static_cast<size_t>(i) + 1] - v[static_cast<size_t>(i)]) * f;
    }
};
const SineTable& Sine() {
    // Built on the first call; the language makes simultaneous first calls wait for the one
    // construction.
    static const SineTable table;
    return table;
}

// Noise as a function of a note and a sample index, so that it needs no state.
float Noise(uint32_t seed, int64_t i) {
    // The index wraps to 32 bits, so the negative ones a snare or hat asks for at its first
    // samples are valid too.
    uint32_t x = seed * 0x9E3779B9u ^ static_cast<uint32_t>(i) * 0x85EBCA6Bu;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    // Maps 0..2^32-1 onto -1..1.
    return static_cast<float>(x) * (2.0f / 4294967295.0f) - 1.0f;
}

// A note's name ("C4", "F#3", "Bb5") as a MIDI number; -1 when it is none.
int MidiOf(const std::string& name) {
    // Semitones above the C of the same octave. Octaves turn over at C, which is why A and B are
    // the highest.
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G') return -1;
    int semis = kSemis[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#')
        semis++, i++;
    else if (i < name.size() && name[i] == 'b')
        semis--, i++;
    if (i >= name.size()) return -1;
    try {
        size_t used = 0;
        int octave = std::stoi(name.substr(i), &used);
        // The octave must use up the rest of the name: "C4x" is no note.
        if (i + used != name.size()) return -1;
        // "C4" gives 12 * 5 + 0 = 60, "A4" gives 69 and "Bb5" gives 12 * 6 + 11 - 1 = 82.
        return 12 * (octave + 1) + semis;
    } catch (const std::exception&) {
        // stoi throws when there is no number or it does not fit an int; either way the name is no
        // note.
        return -1;
    }
}

double FreqOf(int midi) {
    // Equal temperament around A4, number 69 at 440 Hz; 12 more doubles it, so 81 is 880 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A chord symbol ("C", "Am", "G7", "Fmaj7", "Dsus4"): its root (0..11) and its tones by degree.
struct Chord {
    int root = 0;
    // Semitones above the root. As they stand they make a major chord with a minor seventh, so "C"
    // and "C7" are the same here and degree 7 sounds over either.
    int third = 4, fifth = 7, seventh = 10;
};

Chord ChordOf(const std::string& s) {
    // Borrows the note parser by adding an octave: "Bb" becomes "Bb0", number 22, and 22 % 12 is
    // root 10. An empty symbol becomes "0" and is refused.
    int m = MidiOf(s.substr(0, s.size() > 1 && (s[1] == '#' || s[1] == 'b') ? 2 : 1) + "0");
    if (m < 0) throw std::runtime_error("not a chord: " + s);
    Chord c;
    c.root = m % 12;
    std::string kind = s.substr(s.size() > 1 && (s[1] == '#' || s[1] == 'b') ? 2 : 1);
    // Each kind changes one degree of the defaults. The sus chords put the second or fourth in
    // place of the third, so degree 3 plays that tone.
    if (kind == "m" || kind == "m7") c.third = 3;
    if (kind == "maj7") c.seventh = 11;
    if (kind == "sus2") c.third = 2;
    if (kind == "sus4") c.third = 5;
    if (kind != "" && kind != "m" && kind != "7" && kind != "m7" && kind != "maj7" && kind != "sus2" &&
        kind != "sus4")
        throw std::runtime_error("not a chord: " + s);
    return c;
}

// Semitones above the chord's root for one digit of a pattern. 1, 8 and 9 are the same in every
// chord; 3, 5 and 7 follow its kind.
int DegreeOf(const Chord& c, char d) {
    switch (d) {
        case '1':
            return 0;
        case '3':
            return c.third;
        case '5':
            return c.fifth;
        case '7':
            return c.seventh;
        case '8':
            return 12;
        case '9':
            return 14;
        default:
            throw std::runtime_error(std::string("not a chord degree: ") + d);
    }
}

// Splits at white space. A bar line is dropped only when it stands alone, and no check is made
// that it falls on a bar.
std::vector<std::string> Tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        if (t != "|") out.push_back(t);
    return out;
}

}  // namespace

// Builds the notes of one whole loop. Instruments and chords are read before the parts, because
// each note needs an instrument's index, the chord under it and the loop's length, which the
// chords alone decide.
std::shared_ptr<const Song> Song::FromJson(const nlohmann::json& j) {
    auto song = std::make_shared<Song>();
    try {
        double tempo = j.value("tempo", 110.0);
        int beatsPerBar = j.value("beatsPerBar", 4);
        song->volume_ = j.value("volume", 1.0f);
        if (tempo <= 0 || beatsPerBar <= 0)
            throw std::runtime_error("tempo and beatsPerBar must be positive");
        // Left unrounded, so that positions added up from it do not drift; each note rounds only
        // its own start. At tempo 120 a beat is half of kRate.
        const double beat = 60.0 / tempo * kRate;  // samples
        const double bar = beat * beatsPerBar;

        std::vector<std::string> names;
        for (auto& [name, v] : j.at("instruments").items()) {
            SongInstrument in;
            in.drum = v.value("drum", in.drum);
            in.harmonics = v.value("harmonics", in.harmonics);
            in.detune = v.value("detune", in.detune);
            in.volume = v.value("volume", in.volume);
            // Never shorter than 5 ms: a note that starts or ends faster clicks.
            in.attack = std::max(0.005f, v.value("attack", in.attack));
            // Kept above zero because the envelope and the drums' exponentials divide by it.
            in.decay = std::max(0.001f, v.value("decay", in.decay));
            in.sustain = v.value("sustain", in.sustain);
            in.release = std::max(0.005f, v.value("release", in.release));
            in.gate = v.value("gate", in.gate);
            in.humanize = std::clamp(v.value("humanize", in.humanize), 0.0f, 1.0f);
            in.from = v.value("from", in.from);
            in.to = v.value("to", in.to);
            // Detune is in cents, 1200 to the octave: 7 cents give a ratio of about 1.004.
            in.detuneRatio = std::pow(2.0, in.detune / 1200.0);
            // names and instruments_ grow together, so a name's position here is the index its
            // notes store.
            names.push_back(name);
            song->instruments_.push_back(in);
        }

        std::vector<Chord> chords;
        // One entry a bar: "C:2 Am" becomes C, C, Am. The notes find their chord by bar number in
        // this list.
        for (const std::string& t : Tokens(j.at("chords").get<std::string>())) {
            size_t colon = t.find(':');
            int bars = colon == std::string::npos ? 1 : std::stoi(t.substr(colon + 1));
            Chord c = ChordOf(t.substr(0, colon));
            for (int b = 0; b < bars; ++b) chords.push_back(c);
        }
        if (chords.empty()) throw std::runtime_error("no chords");
        const int64_t length = static_cast<int64_t>(std::llround(bar * static_cast<double>(chords.size())));
        song->length_ = static_cast<uint64_t>(length);

        // Runs on through all the parts, so every note has noise of its own, and the same text
        // gives the same song each time.
        uint32_t seed = 1;
        for (auto& part : j.at("parts")) {
            std::string instrument = part.at("instrument").get<std::string>();
            auto found = std::find(names.begin(), names.end(), instrument);
            if (found == names.end()) throw std::runtime_error("no instrument " + instrument);
            int index = static_cast<int>(found - names.begin());
            const SongInstrument& in = song->instruments_[static_cast<size_t>(index)];
            int octave = part.value("octave", 4);
            double step = part.value("step", 0.5) * beat;  // samples a step
            std::vector<std::string> tokens = Tokens(part.at("notes").get<std::string>());
            if (tokens.empty()) continue;
            // The part repeats until the song is full.
            double at = 0;
            // The half sample is a margin for rounding: a sum of steps that lands a hair short of
            // the end must not start one more note there.
            for (size_t k = 0; at + 0.5 < static_cast<double>(length); k = (k + 1) % tokens.size()) {
                const std::string& t = tokens[k];
                size_t colon = t.find(':');
                std::string body = t.substr(0, colon);
                double steps = colon == std::string::npos ? 1 : std::stod(t.substr(colon + 1));
                if (steps <= 0) throw std::runtime_error("a note of no length: " + t);
                auto start = static_cast<int64_t>(std::llround(at));
                double len = steps * step;
                // Moved on before the rest is skipped, so that "." takes up its time.
                at += len;
                if (body == ".") continue;
                std::vector<std::pair<double, float>> pitches;  // Hz (0 for a drum), velocity
                if (body == "x" || body == "X") {
                    pitches.push_back({0, body == "X" ? 1.0f : 0.6f});
                } else if (std::isdigit(static_cast<unsigned char>(body[0]))) {
                    // The chord of the bar in which the note starts; one held over a bar line
                    // keeps it. The modulo covers a start rounded up to the very end.
                    const Chord& c =
                        chords[static_cast<size_t>(static_cast<double>(start) / bar) % chords.size()];
                    // The digits sound together: "135" at octave 4 gives 60, 64, 67 over C and 69,
                    // 72, 76 over Am.
                    for (char d : body)
                        pitches.push_back({FreqOf(12 * (octave + 1) + c.root + DegreeOf(c, d)), 1.0f});
                } else {
                    // A named note is absolute: neither the part's octave nor the chord moves it.
                    int m = MidiOf(body);
                    if (m < 0) throw std::runtime_error("not a note: " + t);
                    pitches.push_back({FreqOf(m), 1.0f});
                }
                for (auto [freq, velocity] : pitches) {
                    Note n;
                    n.start = start;
                    // The gate is the share of the step for which the note is held before its
                    // release; at least one sample.
                    n.held = std::max<int64_t>(1, std::llround(len * in.gate));
                    // A drum rings for six decays, by when it has fallen to e^-6, about 0.0025 of
                    // its level.
                    float tail = in.drum.empty() ? in.release : in.decay * 6;
                    n.end = n.held + static_cast<int64_t>(tail * kRate);
                    // Counted from the stroke, without the held time: a drum's written length only
                    // sets when the next token comes.
                    if (!in.drum.empty()) n.end = static_cast<int64_t>(tail * kRate);
                    n.freq = freq;
                    n.instrument = index;
                    n.seed = seed++;
                    // A player never strikes two notes alike: a fixed draw per note, so the loop
                    // stays the same loop.
                    n.velocity = velocity * (1 - in.humanize * (Noise(n.seed, 0) + 1) / 2);
                    song->notes_.push_back(n);
                    // What rings past the loop's end rings on at its start.
                    if (n.start + n.end > length) {
                        // The copy starts before sample 0 and keeps the seed, so it goes on at the
                        // age the note had at the seam. In a loop of 1000, a note at 900 with end
                        // 300 gets a copy at -100, heard in samples 0 to 199.
                        Note wrapped = n;
                        wrapped.start -= length;
                        song->notes_.push_back(wrapped);
                    }
                }
            }
        }
    } catch (const nlohmann::json::exception& e) {
        // Errors from the JSON library and from number parsing leave as runtime_error, like those
        // thrown above.
        throw std::runtime_error(e.what());
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(std::string("not a number: ") + e.what());
    }
    // RenderSpan searches by start and stops at the first note past its span, so the order is
    // required.
    std::sort(song->notes_.begin(), song->notes_.end(),
              [](const Note& a, const Note& b) { return a.start < b.start; });
    // Tells RenderSpan how far before a span a note may start and still be sounding in it.
    for (const Note& n : song->notes_) song->longest_ = std::max(song->longest_, n.end);
    return song;
}

// Adds samples a..b-1 of a note to out (out[0] is sample a). Phases and decays step from sample to
// sample, from values computed exactly at a: a note costs a few multiplications a sample.
void Song::AddNote(const Note& n, int64_t a, int64_t b, float* out) const {
    const SongInstrument& in = instruments_[static_cast<size_t>(n.instrument)];
    const SineTable& sine = Sine();
    const double dt = 1.0 / kRate;
    // The note's age at sample a, not negative because RenderSpan cuts a to the note's start. All
    // that follows is set from this age, so no state passes from one block to the next.
    const int64_t i0 = a - n.start;
    const int count = static_cast<int>(b - a);
    const double t0 = static_cast<double>(i0) * dt;
    if (!in.drum.empty()) {
        const float level = in.volume * n.velocity;
        // The factor for one sample; multiplying by it replaces an exp for each.
        const double fall = std::exp(-dt / in.decay);
        double decay = std::exp(-t0 / in.decay);
        if (in.drum == "kick") {
            // The pitch falls from `from` to `to` with a time constant of 0.4 decays.
            const double tau = in.decay * 0.4, sweepFall = std::exp(-dt / tau);
            double sweep = std::exp(-t0 / tau);
            // The falling pitch integrated over time, in turns: to * t plus what the sweep adds,
            // (from - to) * tau * (1 - e^(-t / tau)). It gives the phase in mid-note without
            // playing up to it.
            double phase = in.to * t0 + (in.from - in.to) * tau * (1 - sweep);
            // The sine table takes phases in [0, 1) only.
            phase -= std::floor(phase);
            for (int k = 0; k < count; ++k) {
                double t = t0 + k * dt;
                // Two milliseconds of rise, so that the stroke does not begin with a jump.
                float attack = static_cast<float>(std::min(1.0, t / 0.002));
                out[k] += sine(phase) * attack * static_cast<float>(decay) * level;
                // Uses the sweep of this sample, so it must come before the sweep is multiplied
                // down.
                phase += (in.to + (in.from - in.to) * sweep) * dt;
                phase -= std::floor(phase);
                sweep *= sweepFall;
                decay *= fall;
            }
            return;
        }
        const bool snare = in.drum == "snare";
        // The snare's tone dies with its own time constant of 0.04 s, whatever the instrument's
        // decay, which shapes the whole stroke.
        const double toneFall = std::exp(-dt / 0.04);
        double tone = std::exp(-t0 / 0.04);
        double phase = 185.0 * t0;
        phase -= std::floor(phase);
        for (int k = 0; k < count; ++k) {
            // Noise is indexed by the note's age, not by the place in the block, so a block may
            // begin anywhere and give the same samples.
            int64_t i = i0 + k;
            double t = t0 + k * dt;
            float attack = static_cast<float>(std::min(1.0, t / 0.002));
            float v;
            if (snare) {
                // Noise softened by averaging neighbours, over a short tone.
                float noise = (Noise(n.seed, i) + Noise(n.seed, i - 1) + Noise(n.seed, i - 2)) / 3;
                v = noise * 0.8f + sine(phase) * static_cast<float>(tone) * 0.5f;
                phase += 185.0 * dt;
                if (phase >= 1) phase -= 1;
                tone *= toneFall;
            } else {
                // A hat: the difference of neighbouring noise keeps its highs.
                v = (Noise(n.seed, i) - Noise(n.seed, i - 1)) * 0.5f;
            }
            out[k] += v * attack * static_cast<float>(decay) * level;
            decay *= fall;
        }
        return;
    }
    const double held = static_cast<double>(n.held) * dt;
    // The level at x seconds while held, in straight lines: up to 1, down to sustain, then level.
    // With attack 0.01, decay 0.1 and sustain 0.5, x = 0.06 gives 1 - 0.5 * 0.05 / 0.1 = 0.75.
    auto adsr = [&](double x) {
        if (x < in.attack) return x / in.attack;
        if (x < in.attack + in.decay) return 1 - (1 - in.sustain) * (x - in.attack) / in.decay;
        return static_cast<double>(in.sustain);
    };
    // The release falls from the level actually reached, so a note let go during its attack does
    // not jump: held for half the attack, it falls from 0.5.
    const double atRelease = adsr(held), perRelease = 1.0 / in.release;
    // Each copy's fundamental turns as a rotation (its sine and cosine stepped by one sample's
    // angle); its harmonics follow from it by sin((h+1)x) = 2 cos(x) sin(hx) - sin((h-1)x).
    // Harmonics at or above half the sample rate are left out.
    struct Turn {
        double sn = 0, cs = 1, sr = 0, cr = 1;
        size_t harmonics = 0;
    };
    std::array<Turn, 2> turns;
    const int copies = in.detune != 0 ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        Turn& r = turns[static_cast<size_t>(copy)];
        const double f = copy ? n.freq * in.detuneRatio : n.freq;
        // Harmonics only rise in pitch, so the first one too high ends the count. With kRate
        // 44100, a note of 5000 Hz has at most four, as the fifth would be 25000 Hz.
        while (r.harmonics < in.harmonics.size() && f * static_cast<double>(r.harmonics + 1) < kRate / 2)
            ++r.harmonics;
        double p = f * t0;
        // Whole turns are dropped before the sine is taken, which keeps the angle small and
        // precise late in a long note.
        p -= std::floor(p);
        r.sn = std::sin(kTwoPi * p);
        r.cs = std::cos(kTwoPi * p);
        r.sr = std::sin(kTwoPi * f * dt);
        r.cr = std::cos(kTwoPi * f * dt);
    }
    // Shared between the copies, so that detuning does not make the instrument louder.
    const float level = in.volume * n.velocity / static_cast<float>(copies);
    const float* loud = in.harmonics.data();
    for (int k = 0; k < count; ++k) {
        double t = t0 + k * dt;
        double env = t < held ? adsr(t) : atRelease * std::max(0.0, 1 - (t - held) * perRelease);
        double v = 0;
        for (int copy = 0; copy < copies; ++copy) {
            Turn& r = turns[static_cast<size_t>(copy)];
            // Nothing below half the sample rate, or an empty list, in which case loud[0] must not
            // be read.
            if (r.harmonics == 0) continue;
            // Starts from sin(0) = 0 and sin(x). The first pass gives 2 cos(x) sin(x) = sin(2x),
            // weighted by loud[1], and each later pass the next harmonic.
            double before = 0, now = r.sn, twice = 2 * r.cs;
            v += loud[0] * now;
            for (size_t h = 1; h < r.harmonics; ++h) {
                double next = twice * now - before;
                before = now;
                now = next;
                v += loud[h] * now;
            }
            // Turns the fundamental on by one sample. The new sine waits in a local because the
            // cosine's line still needs the old one.
            double sn = r.sn * r.cr + r.cs * r.sr;
            r.cs = r.cs * r.cr - r.sn * r.sr;
            r.sn = sn;
        }
        out[k] += static_cast<float>(v * env) * level;
    }
}

// Renders a span that lies within one pass of the loop; what rings over from the pass before comes
// from the wrapped copies.
void Song::RenderSpan(int64_t from, float* out, int n) const {
    std::fill(out, out + n, 0.0f);
    int64_t to = from + n;
    // A note starting before from - longest_ has ended by from, so the search may skip it. Later
    // ones may have ended as well, which the a < b test below sorts out.
    auto first = std::lower_bound(notes_.begin(), notes_.end(), from - longest_,
                                  [](const Note& a, int64_t s) { return a.start < s; });
    for (auto it = first; it != notes_.end() && it->start < to; ++it) {
        int64_t a = std::max(from, it->start), b = std::min(to, it->start + it->end);
        if (a < b) AddNote(*it, a, b, out + (a - from));
    }
    // Volume and clamp act on the finished sum; clamping note by note would distort the mix.
    for (int i = 0; i < n; ++i) out[i] = std::clamp(out[i] * volume_, -1.0f, 1.0f);
}

// Cuts the request at the seam and goes on from sample 0. With length 1000, from 2900 and n 300,
// it renders 900 to 999, then 0 to 199; a request longer than the song goes round again.
void Song::Render(uint64_t from, float* out, int n) const {
    auto at = static_cast<int64_t>(from % length_);
    while (n > 0) {
        int span = static_cast<int>(std::min<int64_t>(n, static_cast<int64_t>(length_) - at));
        RenderSpan(at, out, span);
        out += span;
        n -= span;
        at = 0;
    }
}

}  // namespace platform
