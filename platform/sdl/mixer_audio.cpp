// SDL2_mixer output.
#include "platform/sdl/mixer_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <type_traits>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include "platform/log/log.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {
// Plays audio sources through SDL2_mixer, giving a source a channel at its first play and reusing
// it for later ones. Requests made before the first Open wait in a list; Open loads the library,
// opens the device and replays them. Play then finds the channel, takes the clip's chunk from a
// cache keyed by clip id, sets the volume and starts it. The channel table and the source's
// backendData point at each other, and a channel is used for a source only while both agree.
void PutLE(std::string& s, uint32_t v, int bytes) {
    // Lowest byte first on any host: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

// SDL2_mixer is loaded when the device is first opened, after the game's first frame: linked to
// the game, it and the codecs it brings (libmodplug computes its tables as it loads) were some
// 10 ms of every start. The browser build links it in.
const MixerAudio::Library* MixerAudio::Load(std::string* error) {
    struct Loaded {
        Library library;
        std::string error;
    };
    // Runs once per process, so a failure is remembered too: later calls return the same error
    // without trying again. The library stays loaded, which keeps the returned pointers valid
    // across Close and Open.
    static const Loaded loaded = [] {
        Loaded l;
#ifdef __EMSCRIPTEN__
        l.library = {&::Mix_OpenAudio,        &::Mix_CloseAudio,  &::Mix_Init,       &::Mix_Quit,
                     &::Mix_AllocateChannels, &::Mix_LoadWAV,     &::Mix_LoadWAV_RW, &::Mix_FreeChunk,
                     &::Mix_PlayChannel,      &::Mix_HaltChannel, &::Mix_Volume,     &::Mix_Playing};
#else
        void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            l.error = std::string("SDL2_mixer cannot be loaded: ") + (why ? why : "?");
            return l;
        }
        auto bind = [&](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)> >(dlsym(lib, name));
            // Only the first missing name is reported, but one is enough to make Load fail, so
            // callers need not test single functions.
            if (!f && l.error.empty()) l.error = std::string("SDL2_mixer has no ") + name;
        };
        Library& m = l.library;
        bind(m.OpenAudio, "Mix_OpenAudio");
        bind(m.CloseAudio, "Mix_CloseAudio");
        bind(m.Init, "Mix_Init");
        bind(m.Quit, "Mix_Quit");
        bind(m.AllocateChannels, "Mix_AllocateChannels");
        bind(m.LoadWAV, "Mix_LoadWAV");
        bind(m.LoadWAV_RW, "Mix_LoadWAV_RW");
        bind(m.FreeChunk, "Mix_FreeChunk");
        bind(m.PlayChannel, "Mix_PlayChannel");
        bind(m.HaltChannel, "Mix_HaltChannel");
        bind(m.Volume, "Mix_Volume");
        bind(m.Playing, "Mix_Playing");
#endif
        return l;
    }();
    if (!loaded.error.empty()) {
        if (error) *error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

std::string MixerAudio::MakeWav(const std::vector<int16_t>& samples, int sampleRate) {
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::string w;
    w.reserve(44 + data);
    w += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 3 samples give data = 6, so 42 here and a
    // file of 50 bytes.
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
    // Set before anything can fail: after a failed Open, Play drops requests instead of queueing
    // them.
    tried_ = true;
    mix_ = Load(error);
    if (!mix_) {
        waiting_.clear();
        return false;
    }
    // Taken out of the member here so that the failure returns below drop the requests as well.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        // Only a subsystem started here is shut down again, so audio that something else
        // initialised keeps running.
        ownsAudioSubsystem_ = true;
    }
    mix_->Init(MIX_INIT_OGG);
    if (mix_->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        if (error) *error = std::string("no audio device: ") + SDL_GetError();
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return false;
    }
    mix_->AllocateChannels(16);
    // The table has one entry per mixer channel, and its index is the channel number; ChannelFor
    // grows both together.
    channels_.assign(16, {});
    // Must come before the replay, since Play does nothing while the device is closed.
    open_ = true;
    for (auto& w : waiting)
        if (!w.owner.expired()) Play(*w.raw);
    return true;
}

// tried_ stays set, so plays after a Close are ignored, not queued, until Open succeeds again.
void MixerAudio::Close() {
    if (!open_) return;
    mix_->HaltChannel(-1);
    for (auto& [id, kept] : chunks_) mix_->FreeChunk(kept.chunk);
    chunks_.clear();
    channels_.clear();
    mix_->CloseAudio();
    mix_->Quit();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudioSubsystem_ = false;
    open_ = false;
}

int MixerAudio::ChannelOf(const AudioSource& source) const {
    // backendData holds the channel plus one, so null means no channel: channel 0 is stored as 1,
    // and null gives -1 here.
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
    // All channels belong to live sources, even silent ones, so the count doubles: 16 becomes 32.
    if (free == channels_.size()) {
        channels_.resize(channels_.size() * 2);
        mix_->AllocateChannels(static_cast<int>(channels_.size()));
    }
    // A source that is gone may have left its sound running on this channel.
    mix_->HaltChannel(static_cast<int>(free));
    channels_[free] = {source.weak_from_this(), &source, 0};
    source.backendData = reinterpret_cast<void*>(static_cast<intptr_t>(free) + 1);
    return static_cast<int>(free);
}

// A channel keeps its clip id after the sound ends, so the mixer is also asked whether it still
// plays. This runs only when ChunkFor misses the cache, so an unused chunk can stay until then.
void MixerAudio::FreeChunksOfGoneClips() {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        bool sounding = false;
        for (size_t ch = 0; ch < channels_.size() && !sounding; ++ch)
            sounding = channels_[ch].clip == it->first && mix_->Playing(static_cast<int>(ch));
        if (it->second.clip.expired() && !sounding) {
            mix_->FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

Mix_Chunk* MixerAudio::ChunkFor(const AudioClip& clipRef) {
    const AudioClipData& clip = *clipRef;
    auto it = chunks_.find(clip.id);
    if (it != chunks_.end()) return it->second.chunk;
    FreeChunksOfGoneClips();
    // A clip that failed once is neither loaded nor logged again.
    if (failed_.count(clip.id)) return nullptr;
    Mix_Chunk* chunk = nullptr;
    std::string what;
    if (!clip.path.empty()) {
        what = (std::filesystem::path(SpriteCache::AssetsDir()) / clip.path).string();
        chunk = mix_->LoadWAV(what.c_str());
    } else if (!clip.Samples().empty()) {
        what = "clip " + clip.name;
        std::string wav = MakeWav(clip.Samples(), clip.sampleRate > 0 ? clip.sampleRate : 44100);
        // The stream reads wav in place, so wav must live through this call; the final 1 makes the
        // mixer close the stream.
        chunk = mix_->LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    } else {
        what = "clip " + clip.name + " (no file, no samples)";
    }
    if (!chunk) {
        failed_.insert(clip.id);
        Log::Error("cannot load sound " + what + ": " + SDL_GetError());
        return nullptr;
    }
    chunks_[clip.id] = {chunk, clipRef};
    return chunk;
}

void MixerAudio::Play(AudioSource& source) {
    if (!open_ && !tried_) {
        // Removes an earlier request of the same source, so asking twice starts it once.
        Stop(source);
        waiting_.push_back({source.weak_from_this(), &source});
        return;
    }
    if (!open_ || !source.clip) return;
    int ch = ChannelFor(source);
    // Halted before the chunk is looked up: a clip that cannot be loaded leaves silence, not the
    // previous sound, and the previous chunk can be freed if its clip is gone.
    mix_->HaltChannel(ch);
    channels_[static_cast<size_t>(ch)].clip = source.clip->id;
    Mix_Chunk* chunk = ChunkFor(source.clip);
    if (!chunk) return;
    // The channel may still have another source's volume, so it is set before the sound starts.
    Apply(source);
    mix_->PlayChannel(ch, chunk, source.loop ? -1 : 0);
}

void MixerAudio::Stop(AudioSource& source) {
    waiting_.erase(
        std::remove_if(waiting_.begin(), waiting_.end(), [&](auto& w) { return w.raw == &source; }),
        waiting_.end());
    if (!open_) return;
    if (int ch = ChannelOf(source); ch >= 0) mix_->HaltChannel(ch);
}

void MixerAudio::Apply(AudioSource& source) {
    if (!open_) return;
    int ch = ChannelOf(source);
    if (ch < 0) return;
    float v = source.Mute() ? 0.0f : std::clamp(source.volume, 0.0f, 1.0f);
    // A volume of 0.5 becomes 64 of 128. The clamp matters below zero, where the mixer would only
    // report the volume and not change it.
    mix_->Volume(ch, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

// Before the device opens, a waiting request counts as playing.
bool MixerAudio::IsPlaying(const AudioSource& source) const {
    if (!open_)
        return std::any_of(waiting_.begin(), waiting_.end(), [&](auto& w) { return w.raw == &source; });
    int ch = ChannelOf(source);
    return ch >= 0 && mix_->Playing(ch) != 0;
}

uint64_t MixerAudio::ClipOn(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return 0;
    return channels_[static_cast<size_t>(channel)].clip;
}

int MixerAudio::PlayingChannels() const {
    // Channel -1 asks for the number of sounding channels; mix_ is null before the first Open,
    // hence the check.
    return open_ ? mix_->Playing(-1) : 0;
}

}  // namespace platform
