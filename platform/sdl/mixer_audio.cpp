// SDL2_mixer output.
#include "platform/sdl/mixer_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/log/log.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {
void PutLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::string MixerAudio::MakeWav(const std::vector<int16_t>& samples, int sampleRate) {
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::string w;
    w.reserve(44 + data);
    w += "RIFF";
    PutLE(w, 36 + data, 4);
    w += "WAVEfmt ";
    PutLE(w, 16, 4);
    PutLE(w, 1, 2);  // PCM
    PutLE(w, 1, 2);  // mono
    PutLE(w, static_cast<uint32_t>(sampleRate), 4);
    PutLE(w, static_cast<uint32_t>(sampleRate) * 2, 4);
    PutLE(w, 2, 2);
    PutLE(w, 16, 2);
    w += "data";
    PutLE(w, data, 4);
    for (int16_t s : samples) PutLE(w, static_cast<uint16_t>(s), 2);
    return w;
}

MixerAudio::~MixerAudio() {
    Close();
}

bool MixerAudio::Open(std::string* error) {
    if (open_) return true;
    tried_ = true;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        ownsAudioSubsystem_ = true;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        if (error) *error = std::string("no audio device: ") + Mix_GetError();
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return false;
    }
    Mix_AllocateChannels(16);
    channels_.assign(16, {});
    open_ = true;
    for (auto& w : waiting)
        if (!w.owner.expired()) Play(*w.raw);
    return true;
}

void MixerAudio::Close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
    chunks_.clear();
    channels_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudioSubsystem_ = false;
    open_ = false;
}

int MixerAudio::ChannelOf(const AudioSource& source) const {
    auto index = reinterpret_cast<intptr_t>(source.backendData) - 1;
    if (index < 0 || index >= static_cast<intptr_t>(channels_.size())) return -1;
    // A channel whose owner is gone may have been handed to another source since.
    if (channels_[static_cast<size_t>(index)].raw != &source) return -1;
    return static_cast<int>(index);
}

int MixerAudio::ChannelFor(AudioSource& source) {
    if (int ch = ChannelOf(source); ch >= 0) return ch;
    size_t free = channels_.size();
    for (size_t i = 0; i < channels_.size(); ++i)
        if (!channels_[i].raw || channels_[i].owner.expired()) {
            free = i;
            break;
        }
    if (free == channels_.size()) {
        channels_.resize(channels_.size() * 2);
        Mix_AllocateChannels(static_cast<int>(channels_.size()));
    }
    Mix_HaltChannel(static_cast<int>(free));
    channels_[free] = {source.weak_from_this(), &source, 0};
    source.backendData = reinterpret_cast<void*>(static_cast<intptr_t>(free) + 1);
    return static_cast<int>(free);
}

Mix_Chunk* MixerAudio::ChunkFor(const AudioClipData& clip) {
    auto it = chunks_.find(clip.id);
    if (it != chunks_.end()) return it->second;
    if (failed_.count(clip.id)) return nullptr;
    Mix_Chunk* chunk = nullptr;
    std::string what;
    if (!clip.path.empty()) {
        what = (std::filesystem::path(SpriteCache::AssetsDir()) / clip.path).string();
        chunk = Mix_LoadWAV(what.c_str());
    } else if (!clip.Samples().empty()) {
        what = "clip " + clip.name;
        std::string wav = MakeWav(clip.Samples(), clip.sampleRate > 0 ? clip.sampleRate : 44100);
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    } else {
        what = "clip " + clip.name + " (no file, no samples)";
    }
    if (!chunk) {
        failed_.insert(clip.id);
        Log::Error("cannot load sound " + what + ": " + Mix_GetError());
        return nullptr;
    }
    chunks_[clip.id] = chunk;
    return chunk;
}

void MixerAudio::Play(AudioSource& source) {
    if (!open_ && !tried_) {
        Stop(source);
        waiting_.push_back({source.weak_from_this(), &source});
        return;
    }
    if (!open_ || !source.clip) return;
    int ch = ChannelFor(source);
    Mix_HaltChannel(ch);
    channels_[static_cast<size_t>(ch)].clip = source.clip->id;
    Mix_Chunk* chunk = ChunkFor(*source.clip);
    if (!chunk) return;
    Apply(source);
    Mix_PlayChannel(ch, chunk, source.loop ? -1 : 0);
}

void MixerAudio::Stop(AudioSource& source) {
    waiting_.erase(
        std::remove_if(waiting_.begin(), waiting_.end(), [&](auto& w) { return w.raw == &source; }),
        waiting_.end());
    if (!open_) return;
    if (int ch = ChannelOf(source); ch >= 0) Mix_HaltChannel(ch);
}

void MixerAudio::Apply(AudioSource& source) {
    if (!open_) return;
    int ch = ChannelOf(source);
    if (ch < 0) return;
    float v = source.Mute() ? 0.0f : std::clamp(source.volume, 0.0f, 1.0f);
    Mix_Volume(ch, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

bool MixerAudio::IsPlaying(const AudioSource& source) const {
    if (!open_)
        return std::any_of(waiting_.begin(), waiting_.end(), [&](auto& w) { return w.raw == &source; });
    int ch = ChannelOf(source);
    return ch >= 0 && Mix_Playing(ch) != 0;
}

uint64_t MixerAudio::ClipOn(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return 0;
    return channels_[static_cast<size_t>(channel)].clip;
}

int MixerAudio::PlayingChannels() const {
    return open_ ? Mix_Playing(-1) : 0;
}

}  // namespace platform
