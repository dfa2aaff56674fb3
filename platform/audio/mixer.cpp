// The mixer: voices with their fades, the soft limiter, and WAV images.
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace platform {

namespace {

// As a float, because Render divides by it for every sample of every voice.
constexpr float kFade = static_cast<float>(Mixer::kFadeSamples);
// Limit leaves magnitudes up to here untouched and bends only what lies above, between here and
// kCeiling.
constexpr float kKnee = 0.6f;
// A source keeps at most this many voices fading out behind its newest one: a burst of plays
// within 5 ms stays a few voices.
constexpr size_t kFadingKept = 4;

// Appends the low `bytes` bytes of v, lowest first, whatever the host's byte order: 0x1234 with
// bytes = 2 gives 34 12.
void PutLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

Mixer::Mixer(Decoder decode) : decode_(std::move(decode)) {}

// Odd in x: the magnitude is bent and the sign put back. An input of 1.0 gives 0.6 + 0.285 *
// tanh(0.4 / 0.285), about 0.853, and -1.0 gives about -0.853.
float Mixer::Limit(float x) {
    float a = std::fabs(x);
    if (a <= kKnee) return x;
    // tanh has slope 1 at 0, so the curve meets the identity smoothly at the knee.
    float bent = kKnee + (kCeiling - kKnee) * std::tanh((a - kKnee) / (kCeiling - kKnee));
    return x < 0 ? -bent : bent;
}

// The volume is clamped before the clip's gain is applied, so a gain above 1 still counts. Mute
// only sets the target to 0: the voice goes on advancing, and unmuting resumes where it has got to
// by then.
float Mixer::TargetOf(const AudioSource& source) {
    float clipGain = source.clip ? source.clip->gain : 1.0f;
    return source.Mute() ? 0.0f : std::clamp(source.volume, 0.0f, 1.0f) * clipGain;
}

// Returns the decoded file of a clip, reading it on the first play. Entries whose clip is gone are
// dropped first; a voice still playing such a file holds its own reference to the samples. Takes
// no lock, so only the game's thread may call it.
std::shared_ptr<const Mixer::Pcm> Mixer::FileOf(const AudioClip& clip) {
    for (auto it = files_.begin(); it != files_.end();)
        it = it->second.clip.expired() ? files_.erase(it) : std::next(it);
    auto it = files_.find(clip->id);
    if (it != files_.end()) return it->second.pcm;
    std::shared_ptr<const Pcm> pcm;
    Decoded d = decode_ ? decode_(clip->path) : Decoded{{}, kRate, "no decoder"};
    if (d.error.empty() && !d.samples.empty() && d.sampleRate > 0)
        pcm = std::make_shared<const Pcm>(Pcm{std::move(d.samples), d.sampleRate});
    else
        Log::Error("cannot load sound " + clip->path + ": " + (d.error.empty() ? "no samples" : d.error));
    // A failure is kept too, as null, so that a bad file is read and logged once for as long as
    // its clip lives.
    files_[clip->id] = {clip, pcm};
    return pcm;
}

void Mixer::Play(AudioSource& source) {
    if (!source.clip) {
        Stop(source);
        return;
    }
    // What may wait (a clip still being made, a file read) is done before the lock, so that the
    // device's thread never waits for it.
    Voice v;
    v.source = &source;
    // Lets Render notice that the source is gone without ever following the raw pointer.
    v.owner = source.weak_from_this();
    v.clip = source.clip;
    v.loop = source.loop;
    // Gain starts at its target because the fade-in is a factor of its own; starting from 0 would
    // ramp twice.
    v.target = v.gain = TargetOf(source);
    int rate = source.clip->sampleRate > 0 ? source.clip->sampleRate : kRate;
    if (!source.clip->stream) {
        std::shared_ptr<const Pcm> file;
        if (!source.clip->path.empty()) file = FileOf(source.clip);
        if (file) {
            v.file = file;
            v.pcm = &file->samples;
            rate = file->sampleRate;
        } else if (source.clip->path.empty()) {
            v.pcm = &source.clip->Samples();
        }
        // Source samples per output sample: a 22050 Hz clip at pitch 1 steps by 0.5, at pitch 2 by
        // 1.
        v.step = static_cast<double>(rate) / kRate * std::clamp(source.pitch, 0.25f, 4.0f);
    }
    // A clip with nothing to play adds no voice, but the source's earlier voices are still faded
    // out below.
    bool playable = source.clip->stream || (v.pcm && !v.pcm->empty());
    std::lock_guard<std::mutex> lock(mu_);
    size_t fading = 0;
    // New voices go to the back, so walking backwards meets the newest first and the fifth and
    // older ones are ended at once. A voice already fading keeps its count: further plays do not
    // prolong it.
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it)
        if (it->source == &source) {
            if (it->fadingOut < 0) it->fadingOut = kFadeSamples;
            if (++fading > kFadingKept) it->fadingOut = 0;
        }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& o) { return o.Done(); }),
                  voices_.end());
    if (playable) voices_.push_back(std::move(v));
}

// Only marks the voices; Render plays out the fade and removes them. IsPlaying turns false at
// once, while the sound lasts up to 221 samples more.
void Mixer::Stop(AudioSource& source) {
    std::lock_guard<std::mutex> lock(mu_);
    for (Voice& v : voices_)
        if (v.source == &source && v.fadingOut < 0) v.fadingOut = kFadeSamples;
}

void Mixer::Apply(AudioSource& source) {
    float target = TargetOf(source);
    std::lock_guard<std::mutex> lock(mu_);
    for (Voice& v : voices_)
        if (v.source == &source && v.fadingOut < 0) v.target = target;
}

bool Mixer::IsPlaying(const AudioSource& source) const {
    std::lock_guard<std::mutex> lock(mu_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.source == &source && v.fadingOut < 0; });
}

void Mixer::Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    voices_.clear();
}

size_t Mixer::Voices() const {
    std::lock_guard<std::mutex> lock(mu_);
    return voices_.size();
}

size_t Mixer::KeptFiles() const {
    return files_.size();
}

// Sums the voices into out under the lock, advancing each, then removes the finished ones and
// limits the sum.
void Mixer::Render(float* out, int n) {
    std::fill(out, out + n, 0.0f);
    std::vector<float> block;
    std::lock_guard<std::mutex> lock(mu_);
    for (Voice& v : voices_) {
        // A voice whose source is gone without a stop (a scene torn down) fades out as well.
        if (v.fadingOut < 0 && v.owner.expired()) v.fadingOut = kFadeSamples;
        const SampleStream* stream = v.clip->stream.get();
        uint64_t length = stream ? stream->Length() : 0;
        if (stream) {
            block.resize(static_cast<size_t>(n));
            // Asks for a full block even where the clip ends inside it; the loop below stops at
            // its length, so what wrapped around is not heard.
            stream->Render(v.streamed, block.data(), n);
        }
        for (int i = 0; i < n && !v.Done(); ++i) {
            float s, left;  // the sample, and how many samples are left of the clip
            if (stream) {
                if (!v.loop && v.streamed >= length) {
                    v.fadingOut = 0;
                    break;
                }
                s = block[static_cast<size_t>(i)];
                // A looping voice always counts as a full fade from its end, which keeps the
                // closing fade away from the seam.
                left = v.loop ? kFade : static_cast<float>(length - v.streamed);
                ++v.streamed;
            } else {
                const std::vector<int16_t>& p = *v.pcm;
                double size = static_cast<double>(p.size());
                if (v.pos >= size) {
                    if (!v.loop) {
                        v.fadingOut = 0;
                        break;
                    }
                    // Keeps the overshoot, so the loop stays in time: 100.5 in a clip of 100 goes
                    // on at 0.5.
                    v.pos = std::fmod(v.pos, size);
                }
                auto at = static_cast<size_t>(v.pos);
                float frac = static_cast<float>(v.pos - static_cast<double>(at));
                float a = p[at], b = at + 1 < p.size() ? p[at + 1] : v.loop ? p[0] : 0.0f;
                s = (a + (b - a) * frac) * (1.0f / 32768.0f);
                // Counted in output samples, so the closing fade lasts 5 ms at any speed: 100
                // source samples at step 0.5 leave 200.
                left = v.loop ? kFade : static_cast<float>((size - v.pos) / v.step);
                v.pos += v.step;
            }
            float env = std::min(1.0f, static_cast<float>(v.faded) / kFade);
            if (v.faded < kFadeSamples) ++v.faded;
            // The smaller of the two fades, not their product: a clip of 100 output samples rises
            // to about 50/221 and falls again.
            env = std::min(env, left / kFade);
            // Multiplies on top of the other fades, so a stop during a fade-in goes on from the
            // level reached. The count reaching 0 ends the voice.
            if (v.fadingOut > 0) env *= static_cast<float>(--v.fadingOut) / kFade;
            // At most 1/221 a sample, so going from 0 to 1 takes 221 samples.
            float d = std::clamp(v.target - v.gain, -1.0f / kFade, 1.0f / kFade);
            v.gain += d;
            out[i] += s * env * v.gain;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.Done(); }),
                  voices_.end());
    for (int i = 0; i < n; ++i) out[i] = Limit(out[i]);
}

std::string MakeWav(const std::vector<int16_t>& samples, int sampleRate) {
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::string w;
    w.reserve(44 + data);
    w += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 10 samples make 20 bytes of data, a
    // size of 56 and a file of 64.
    PutLE(w, 36 + data, 4);
    w += "WAVEfmt ";
    PutLE(w, 16, 4);
    PutLE(w, 1, 2);  // PCM
    PutLE(w, 1, 2);  // mono
    PutLE(w, static_cast<uint32_t>(sampleRate), 4);
    // Bytes a second, then bytes per sample frame, then bits per sample; all three follow from
    // mono 16-bit and must agree.
    PutLE(w, static_cast<uint32_t>(sampleRate) * 2, 4);
    PutLE(w, 2, 2);
    PutLE(w, 16, 2);
    w += "data";
    PutLE(w, data, 4);
    for (int16_t s : samples) PutLE(w, static_cast<uint16_t>(s), 2);
    return w;
}

// Clamps first, then scales by 32767 so that 1.0 still fits: 1.0 gives 32767 and -1.0 gives
// -32767.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

}  // namespace platform
