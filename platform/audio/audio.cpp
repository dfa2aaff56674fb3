// Audio sources and the record of plays.
#include "platform/audio/audio.h"

#include <atomic>
#include <deque>
#include <iterator>

namespace platform {

namespace {
// Names of the clips played, oldest first. There is no lock, so plays must be recorded and taken
// on one thread.
std::deque<std::string> g_played;
// Shared by all the clip makers below, so ids do not repeat between kinds of clip; atomic, so
// clips may be made on several threads.
std::atomic<uint64_t> g_nextClip{1};
}  // namespace

AudioClip MakeClip(std::string name, std::vector<int16_t> samples, int sampleRate) {
    auto c = std::make_shared<AudioClipData>();
    c->name = std::move(name);
    c->samples = std::move(samples);
    c->sampleRate = sampleRate;
    c->id = g_nextClip++;
    return c;
}

AudioClip MakeClipLater(std::string name, std::function<std::vector<int16_t>()> make, int sampleRate) {
    auto c = std::make_shared<AudioClipData>();
    c->name = std::move(name);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Without threads the samples are made here, and the caller waits for them.
    c->samples = make();
#else
    // The clip is returned while its samples are still being made, so they must be read through
    // this future. The function runs on another thread: whatever it captures must stay valid until
    // it ends.
    c->making = std::async(std::launch::async, std::move(make)).share();
#endif
    c->sampleRate = sampleRate;
    c->id = g_nextClip++;
    return c;
}

// Only the path is stored; the file is not opened here, so a bad path goes unnoticed at this
// point.
AudioClip ClipFromFile(std::string name, std::string path) {
    auto c = std::make_shared<AudioClipData>();
    c->name = std::move(name);
    c->path = std::move(path);
    c->id = g_nextClip++;
    return c;
}

AudioClip ClipFromStream(std::string name, std::shared_ptr<const SampleStream> stream) {
    auto c = std::make_shared<AudioClipData>();
    c->name = std::move(name);
    c->stream = std::move(stream);
    c->id = g_nextClip++;
    return c;
}

void Audio::RecordPlay(const std::string& name) {
    // Play in a window takes nothing from the record: it keeps the latest plays only, so that a
    // long session does not grow it without bound.
    if (g_played.size() >= kPlayedKept) g_played.pop_front();
    g_played.push_back(name);
}
// Hands over the names and empties the record, so each call returns only the plays since the last
// one.
std::vector<std::string> Audio::TakePlayed() {
    std::vector<std::string> out(std::make_move_iterator(g_played.begin()),
                                 std::make_move_iterator(g_played.end()));
    g_played.clear();
    return out;
}

void AudioSource::Play() {
    if (!clip) return;
    // Recorded before the backend is looked up, so plays are counted even where there is no sound
    // output.
    Audio::RecordPlay(clip->name);
    if (AudioBackend* b = Audio::Backend()) b->Play(*this);
}

void AudioSource::Stop() {
    if (AudioBackend* b = Audio::Backend()) b->Stop(*this);
}

bool AudioSource::IsPlaying() const {
    AudioBackend* b = Audio::Backend();
    // Without a backend this is false, even straight after Play.
    return b && b->IsPlaying(*this);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (AudioBackend* b = Audio::Backend()) b->Apply(*this);
}

void AudioSource::SetVolume(float v) {
    // The value is stored first because the backend is handed the whole source to apply; without a
    // backend it is simply kept.
    volume = v;
    if (AudioBackend* b = Audio::Backend()) b->Apply(*this);
}

void AudioSource::Start() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDestroy() {
    // The backend was given a reference to this source, so playback is ended before the object
    // goes away.
    Stop();
}

}  // namespace platform
