/*
 * Drives OpenAL from the world's frame loop. A hook in the audio phase calls Step, which turns
 * elapsed seconds into whole sample frames, and Render splits these at the next event of the
 * tracked sources, so starts and fades land on exact frames. Between events RenderChunk advances
 * mPos, the position handed to the sources, and lets them drop finished voices. Open makes the
 * single current system, on an output device or on a loopback device whose samples can be captured
 * or written to a file. Clip buffers are uploaded once and shared until the clip is gone.
 */
#include "platform/audio/AudioSystem.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "platform/assets/Resources.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/package/PackageAssets.h"

namespace Engine {
namespace {

// Does not own the system: the caller of Open does, and the destructor clears this pointer.
AudioSystem* gCurrent = nullptr;
constexpr long long kChunk = 4096;
constexpr long long kNever = std::numeric_limits<long long>::max();

ALCdevice* Dev(void* d) { return static_cast<ALCdevice*>(d); }

}  // namespace

AudioSystem* AudioSystem::Current() { return gCurrent; }

// Throws when a system is already open, no world is running, or the loopback device or the WAV
// file cannot be opened. A missing output device is not an error; loopback takes its place.
std::unique_ptr<AudioSystem> AudioSystem::Open(AudioOptions o) {
    if (gCurrent) throw std::logic_error("an audio system is already open");
    World* world = World::Current();
    if (!world) throw std::logic_error("the audio system needs a running world");
    std::filesystem::path conf = o.configFile.empty() ? Resources::rootPath() / "alsoft.conf" : o.configFile;
    // Read once by OpenAL Soft, after the system and user files, so no local setting changes the mix.
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);

    std::unique_ptr<AudioSystem> a(new AudioSystem());
    a->mRate = o.sampleRate;
    if (o.outputDevice) {
        if (ALCdevice* d = alcOpenDevice(nullptr)) {
            const ALCint attrs[] = {ALC_FREQUENCY, o.sampleRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
            if (ALCcontext* c = alcCreateContext(d, attrs)) {
                a->mDevice = d;
                a->mContext = c;
                a->mLoopback = false;
            } else {
                // mDevice stays null here, which is what sends the code on to the loopback branch.
                alcCloseDevice(d);
            }
        }
        if (!a->mDevice) Debug::Log("audio: no output device, rendering to the loopback device instead");
    }
    if (!a->mDevice) {
        ALCdevice* d = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!d) throw std::runtime_error("audio: cannot open the OpenAL loopback device");
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                ALC_FREQUENCY, o.sampleRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
        ALCcontext* c = alcCreateContext(d, attrs);
        if (!c) {
            alcCloseDevice(d);
            throw std::runtime_error("audio: the loopback device refused 48 kHz stereo float");
        }
        a->mDevice = d;
        a->mContext = c;
    }
    alcMakeContextCurrent(static_cast<ALCcontext*>(a->mContext));
    ALCint mono = 0, stereo = 0;
    alcGetIntegerv(Dev(a->mDevice), ALC_MONO_SOURCES, 1, &mono);
    alcGetIntegerv(Dev(a->mDevice), ALC_STEREO_SOURCES, 1, &stereo);
    // Mono and stereo sources are pooled under one limit of at most 256: 64 and 16 allow 80. If
    // the device reports none, the default stays.
    if (mono + stereo > 0) a->mMaxSources = std::min(256, static_cast<int>(mono + stereo));
    alDistanceModel(AL_NONE);

    a->mCaptureOn = o.capture;
    if (!o.wavOut.empty()) {
        // Samples pass through this code only with loopback; an output device plays them by
        // itself, so there would be nothing to write.
        if (!a->mLoopback) {
            Debug::LogWarning("audio: --audio-out needs the loopback device; " + o.wavOut.string() + " not written");
        } else {
            SF_INFO info{};
            info.samplerate = o.sampleRate;
            info.channels = 2;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE* f = sf_open(o.wavOut.c_str(), SFM_WRITE, &info);
            if (!f) throw std::runtime_error("audio: cannot write " + o.wavOut.string() + ": " + sf_strerror(nullptr));
            // Float samples beyond full scale then saturate in the 16-bit file instead of wrapping
            // round.
            sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
            a->mWav = f;
        }
    }
    // Two floats per stereo frame, so a chunk of 4096 frames needs 8192.
    a->mScratch.resize(static_cast<size_t>(kChunk) * 2);
    a->mWorld = world;
    // The serial is kept beside the pointer because a later world could have the same address; the
    // destructor compares both before removing the hook.
    a->mWorldSerial = world->Serial();
    AudioSystem* self = a.get();
    // The hook holds a plain pointer to this system, so it must be removed before the system is
    // gone.
    a->mHook = world->AddHook(FramePhase::Audio, [self] { self->Step(self->mWorld->time().unscaledDeltaTime); });
    gCurrent = a.get();
    a->ApplyListenerVolume(AudioListener::volume());
    return a;
}

// The order matters. Stop returns AL sources through Current, so gCurrent must still be set;
// buffers can be deleted only when no source uses them; and both need the context, which goes
// after them.
AudioSystem::~AudioSystem() {
    std::vector<Ref<AudioSource>> sources;
    sources.swap(mSources);
    for (auto& r : sources)
        if (AudioSource* s = r.get()) s->Stop();
    for (auto& [clip, b] : mBuffers) alDeleteBuffers(1, &b.id);
    mBuffers.clear();
    if (mWav) sf_close(static_cast<SNDFILE*>(mWav));
    alcMakeContextCurrent(nullptr);
    if (mContext) alcDestroyContext(static_cast<ALCcontext*>(mContext));
    if (mDevice) alcCloseDevice(Dev(mDevice));
    if (World* w = World::Current(); w && w == mWorld && w->Serial() == mWorldSerial) w->RemoveHook(mHook);
    // Cleared before the volume is reset, so SetVolume finds no system and makes no AL call
    // without a context.
    if (gCurrent == this) gCurrent = nullptr;
    AudioListener::SetVolume(1.f);
}

void AudioSystem::Step(double seconds) {
    // Written as a negation so that NaN is rejected along with zero and negative times.
    if (!(seconds > 0)) return;
    // The fraction of a frame is carried over, so the clock does not drift. At 48000, steps of
    // 0.0167 s are 801.6 frames: the first renders 801 and carries 0.6, the second makes 802.2 and
    // renders 802.
    double total = mCarry + seconds * mRate;
    // The small margin keeps a sum such as 799.9999999 from losing a frame; the carry would then
    // be slightly negative and is held at 0.
    auto n = static_cast<long long>(std::floor(total + 1e-6));
    mCarry = std::max(0.0, total - static_cast<double>(n));
    Render(n);
}

// RunDue comes before the end test, so events on the last frame still run in this call. For 800
// frames with a start at 300 and no fades, it renders 300, starts the voice and renders 500.
void AudioSystem::Render(long long frames) {
    const long long end = mPos + frames;
    SweepClips();
    while (true) {
        RunDue();
        if (mPos >= end) break;
        long long next = std::min(end, NextEvent(end));
        RenderChunk(next - mPos);
    }
}

void AudioSystem::RenderChunk(long long frames) {
    while (frames > 0) {
        // The scratch buffer holds one chunk, so 10000 frames go as 4096, 4096 and 1808.
        const long long n = std::min(frames, kChunk);
        // With an output device nothing is rendered here; only the position moves on.
        if (mLoopback) {
            alcRenderSamplesSOFT(Dev(mDevice), mScratch.data(), static_cast<ALCsizei>(n));
            const float* p = mScratch.data();
            if (mCaptureOn) mCapture.insert(mCapture.end(), p, p + n * 2);
            if (mWav) sf_writef_float(static_cast<SNDFILE*>(mWav), p, n);
        }
        mPos += n;
        frames -= n;
    }
    for (size_t i = 0; i < mSources.size(); ++i)
        if (AudioSource* s = mSources[i].get()) s->Reap();
}

void AudioSystem::RunDue() {
    // Taken and cleared before the loop, so a group volume changed while sources run is kept for
    // the next pass.
    const bool gains = mGainsDirty;
    mGainsDirty = false;
    // Sources may untrack themselves while they run.
    for (size_t i = 0; i < mSources.size(); ++i) {
        AudioSource* s = mSources[i].get();
        if (!s) continue;
        s->RunDue(mPos);
        if (gains) s->ApplyGain();
    }
    // A paused source keeps its voices and so stays listed; one without voices is dropped, and
    // StartVoice tracks it again.
    std::erase_if(mSources, [](const Ref<AudioSource>& r) { return !r.get() || !r->HasVoices(); });
}

long long AudioSystem::NextEvent(long long limit) const {
    long long next = limit;
    for (const auto& r : mSources)
        if (const AudioSource* s = r.get()) next = std::min(next, s->NextEvent(mPos));
    // At least one frame ahead, so the loop in Render makes progress even if a source reports an
    // event that is already due.
    return std::max(next, mPos + 1);
}

// Returns 0 when the limit is reached or AL refuses, and StartVoice then gives up. Each source
// obtained must go back through ReleaseSource, or mLiveSources stays too high.
unsigned AudioSystem::AcquireSource() {
    if (mLiveSources >= mMaxSources) {
        Debug::LogWarning("audio: all " + std::to_string(mMaxSources) + " sources are playing; the sound is not played");
        return 0;
    }
    // Clears an older error, so the check below speaks only for alGenSources.
    alGetError();
    ALuint id = 0;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        Debug::LogWarning("audio: no free source; the sound is not played");
        return 0;
    }
    ++mLiveSources;
    alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(id, AL_POSITION, 0.f, 0.f, 0.f);
    return id;
}

void AudioSystem::ReleaseSource(unsigned id) {
    if (!id) return;
    alSourceStop(id);
    // Detaches the buffer from the source, as AL refuses to delete a buffer still attached to one.
    alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(1, &id);
    --mLiveSources;
}

// Uploads a clip on first use and returns the same buffer afterwards; 0 means it cannot be played.
unsigned AudioSystem::BufferOf(AudioClip* clip) {
    if (!IsAlive(clip)) return 0;
    if (auto it = mBuffers.find(clip); it != mBuffers.end()) {
        // The map is keyed by address, which a new clip may take over from a freed one; the
        // reference tells them apart.
        if (it->second.clip.get() == clip) return it->second.id;
        SweepClips();  // an older clip at the same address is gone
    }
    const int ch = clip->channels();
    if ((ch != 1 && ch != 2) || clip->samples() <= 0 || clip->frequency() <= 0) {
        // Each refused clip is logged once, not on every attempt to play it, until SweepClips
        // clears the list.
        if (std::find(mRefused.begin(), mRefused.end(), clip) == mRefused.end()) {
            mRefused.push_back(clip);
            Debug::LogWarning("audio: clip " + clip->name() + " cannot play (" + std::to_string(ch) + " channels, " +
                              std::to_string(clip->samples()) + " samples)");
        }
        return 0;
    }
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    // AL copies the samples and wants the size in bytes: 96000 floats are 384000 bytes.
    alBufferData(id, ch == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, clip->data().data(),
                 static_cast<ALsizei>(clip->data().size() * sizeof(float)), clip->frequency());
    // AL keeps the first error until it is read, so one check covers both calls above.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        Debug::LogWarning("audio: clip " + clip->name() + " was refused by the device");
        return 0;
    }
    mBuffers[clip] = {Ref<AudioClip>(clip), id};
    return id;
}

// Deletes the buffers of clips that no longer exist. The first pass only looks, so the usual case
// with nothing freed leaves the sources alone.
void AudioSystem::SweepClips() {
    bool any = false;
    for (auto& [clip, b] : mBuffers) any = any || !b.clip.get();
    if (!any) return;
    // Voices of a freed clip end first: a buffer in use cannot be deleted.
    for (auto& r : mSources)
        if (AudioSource* s = r.get()) s->Reap();
    for (auto it = mBuffers.begin(); it != mBuffers.end();) {
        if (!it->second.clip.get()) {
            alDeleteBuffers(1, &it->second.id);
            it = mBuffers.erase(it);
        } else {
            ++it;
        }
    }
    mRefused.clear();
}

// Lists a source once, or RunDue would process it twice per pass. A dead reference with the same
// address does not count as a match.
void AudioSystem::Track(AudioSource* s) {
    for (const auto& r : mSources)
        if (r.Raw() == s && r.get()) return;
    mSources.emplace_back(s);
}

// AL multiplies the listener gain into every source itself, which is why AudioSource::ApplyGain
// leaves it out.
void AudioSystem::ApplyListenerVolume(float v) { alListenerf(AL_GAIN, v); }

}  // namespace Engine
