/*
 * Turns play, pause, seek and fade requests into voices, each holding one AL source from
 * AudioSystem. StartVoice only prepares a voice and has the system track this source; the system
 * later calls RunDue, which starts voices and advances the fade at exact sample frames, and Reap,
 * which releases finished ones. NextEvent tells the system how far it may render before RunDue is
 * needed again. Times are counted in sample frames of the system's clock, while clip offsets are
 * in the clip's own frames.
 */
#include "platform/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Debug.h"
#include "platform/package/PackageAssets.h"

namespace Engine {
namespace {
// Fades update the gain at least this often (sample frames).
constexpr long long kFadeStep = 64;

// Rounds to the nearest frame, with NaN and negative times as 0: 0.5 s at 48000 is 24000 frames.
long long Frames(double seconds, int rate) {
    return std::isnan(seconds) || seconds <= 0 ? 0 : std::llround(seconds * rate);
}
}  // namespace

AudioClip* AudioSource::clip() const { return mClip.get(); }

void AudioSource::SetClip(AudioClip* c) {
    if (mClip.get() == c) return;
    // Only the main voice ends here; one-shots hold their own clip and play on.
    if (Voice* v = MainVoice()) ReleaseVoice(*v);
    std::erase_if(mVoices, [](const Voice& v) { return v.al == 0; });
    mClip = c;
}

void AudioSource::SetVolume(float v) {
    mVolume = ClampVolume(v);
    ApplyGain();
}

void AudioSource::SetPitch(float p) {
    mPitch = std::isnan(p) || p < 0 ? 0.f : p;
    for (Voice& v : mVoices) alSourcef(v.al, AL_PITCH, mPitch);
}

void AudioSource::SetLoop(bool on) {
    mLoop = on;
    if (Voice* v = MainVoice()) alSourcei(v->al, AL_LOOPING, on ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetMute(bool on) {
    mMute = on;
    ApplyGain();
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* g) {
    mGroup = g;
    ApplyGain();
}

float AudioSource::time() const {
    const Voice* v = MainVoice();
    if (!v) return mStartTime;
    AudioClip* c = v->clip.get();
    if (!c || c->frequency() <= 0) return 0.f;
    // A voice still waiting for its start has no AL position yet, so the requested offset is
    // reported.
    ALint off = static_cast<ALint>(v->offset);
    if (v->started) alGetSourcei(v->al, AL_SAMPLE_OFFSET, &off);
    return static_cast<float>(off) / static_cast<float>(c->frequency());
}

// With no main voice the time is kept in mStartTime for the next PlayDelayed; otherwise the voice
// itself is moved.
void AudioSource::SetTime(float seconds) {
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    Voice* v = MainVoice();
    AudioClip* c = v ? v->clip.get() : nullptr;
    if (!c) {
        mStartTime = seconds;
        return;
    }
    const long long off = Frames(seconds, c->frequency());
    // Seeking to the end or beyond ends the voice, even when looping. In a clip of 48000 samples
    // at 48000 Hz, 1.0 s gives 48000 and releases it.
    if (off >= c->samples()) {
        ReleaseVoice(*v);
        std::erase_if(mVoices, [](const Voice& x) { return x.al == 0; });
        return;
    }
    v->offset = off;
    if (v->started) alSourcei(v->al, AL_SAMPLE_OFFSET, static_cast<ALint>(off));
}

void AudioSource::Play() { PlayDelayed(0.f); }

void AudioSource::PlayDelayed(float delay) {
    // The old main voice goes before UnPause, which would otherwise resume it for a moment; paused
    // one-shots do resume.
    if (Voice* v = MainVoice()) ReleaseVoice(*v);
    std::erase_if(mVoices, [](const Voice& x) { return x.al == 0; });
    if (mPaused) UnPause();
    AudioClip* c = mClip.get();
    if (!c) return;
    const long long offset = Frames(mStartTime, c->frequency());
    // The start time serves one play only; the next begins at 0 unless SetTime is called again.
    mStartTime = 0;
    StartVoice(c, 1.f, delay, offset, false);
}

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
    if (!IsAlive(c)) return;
    StartVoice(c, ClampVolume(volumeScale), 0.f, 0, true);
}

// Leaves the voice pending even with no delay: RunDue starts it when the clock reaches startAt. On
// false no voice was added and no AL source is held.
bool AudioSource::StartVoice(AudioClip* c, float scale, float delay, long long offset, bool oneShot) {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys) {
        static bool warned = false;
        if (!warned) Debug::LogWarning("audio: no audio device is open; nothing plays");
        warned = true;
        return false;
    }
    if (offset >= c->samples()) return false;
    const unsigned buffer = sys->BufferOf(c);
    if (!buffer) return false;
    const unsigned al = sys->AcquireSource();
    if (!al) return false;
    alSourcei(al, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(al, AL_LOOPING, !oneShot && mLoop ? AL_TRUE : AL_FALSE);
    alSourcef(al, AL_PITCH, mPitch);
    Voice v;
    v.al = al;
    v.clip = c;
    v.scale = scale;
    v.offset = offset;
    v.oneShot = oneShot;
    // With the clock at 96000 and a rate of 48000, a delay of 0.5 s gives a start at frame 120000.
    v.startAt = sys->Now() + Frames(delay, sys->SampleRate());
    mVoices.push_back(v);
    ApplyGain();
    sys->Track(this);
    return true;
}

// Only zeroes the handle and leaves the entry in mVoices, so it can be called while looping over
// them. Callers then erase entries whose al is 0 or clear the list.
void AudioSource::ReleaseVoice(Voice& v) {
    if (AudioSystem* sys = AudioSystem::Current()) sys->ReleaseSource(v.al);
    v.al = 0;
}

void AudioSource::Stop() {
    for (Voice& v : mVoices) ReleaseVoice(v);
    mVoices.clear();
    mPaused = false;
    // The fade is reset too, so a source that faded to 0 and stopped plays at full fade gain next
    // time.
    mFade = {};
    mFadeGain = 1;
    mStartTime = 0;
}

void AudioSource::Pause() {
    if (mPaused || mVoices.empty()) return;
    mPaused = true;
    const long long now = AudioSystem::Current() ? AudioSystem::Current()->Now() : 0;
    for (Voice& v : mVoices) {
        // The delay stands still during the pause. A start at 120000 paused at 108000 keeps 12000
        // frames; resumed at 200000, it starts at 212000.
        if (v.started) alSourcePause(v.al);
        else v.pausedLeft = std::max(0LL, v.startAt - now);
    }
}

void AudioSource::UnPause() {
    if (!mPaused) return;
    mPaused = false;
    AudioSystem* sys = AudioSystem::Current();
    const long long now = sys ? sys->Now() : 0;
    for (Voice& v : mVoices) {
        if (v.started) alSourcePlay(v.al);
        else v.startAt = now + v.pausedLeft;
    }
    if (sys && !mVoices.empty()) sys->Track(this);
}

bool AudioSource::isPlaying() const { return !mPaused && !mVoices.empty(); }

void AudioSource::Fade(float target, float seconds, FadeEnd end) {
    AudioSystem* sys = AudioSystem::Current();
    target = ClampVolume(target);
    const long long length = sys ? Frames(seconds, sys->SampleRate()) : 0;
    // Starts from the current gain, so a fade that replaces a running one continues without a
    // jump.
    mFade = {true, mFadeGain, target, sys ? sys->Now() : 0, length, end};
    // With nothing to hear or no time to pass, the target and the end action take effect
    // immediately.
    if (length == 0 || !sys || mVoices.empty()) {
        mFade.active = false;
        mFadeGain = target;
        ApplyGain();
        if (end == FadeEnd::Stop) Stop();
        else if (end == FadeEnd::Pause) Pause();
        return;
    }
    sys->Track(this);
}

// Linear between from and to: a fade from 1 to 0 over 48000 frames is at 0.75 after 12000.
float AudioSource::FadeAt(long long now) const {
    if (!mFade.active) return mFadeGain;
    if (now >= mFade.start + mFade.length) return mFade.to;
    const double t = static_cast<double>(now - mFade.start) / static_cast<double>(mFade.length);
    return static_cast<float>(mFade.from + (mFade.to - mFade.from) * t);
}

// Gives the frame of the next pending start or fade step, or the largest value when paused or
// nothing is due. The ends of playing clips are not events; Reap finds them.
long long AudioSource::NextEvent(long long now) const {
    long long next = std::numeric_limits<long long>::max();
    if (mPaused) return next;
    for (const Voice& v : mVoices)
        if (!v.started && v.startAt > now) next = std::min(next, v.startAt);
    if (mFade.active) next = std::min({next, mFade.start + mFade.length, now + kFadeStep});
    return next;
}

void AudioSource::RunDue(long long now) {
    if (mPaused) return;
    // The fade goes first, so one that ends in Stop or Pause on this frame keeps a voice due on
    // the same frame from sounding.
    if (mFade.active) {
        mFadeGain = FadeAt(now);
        ApplyGain();
        if (now >= mFade.start + mFade.length) {
            mFade.active = false;
            if (mFade.end == FadeEnd::Stop) {
                Stop();
                return;
            }
            if (mFade.end == FadeEnd::Pause) {
                // Unlike Stop, Pause leaves mFadeGain at the target, so a source faded to 0 stays
                // silent after UnPause until another fade raises it.
                Pause();
                return;
            }
        }
    }
    for (Voice& v : mVoices) {
        if (v.started || v.startAt > now) continue;
        alSourcePlay(v.al);
        // Seeking a playing source jumps without the fade-in OpenAL Soft gives a start at an offset.
        if (v.offset > 0) alSourcei(v.al, AL_SAMPLE_OFFSET, static_cast<ALint>(v.offset));
        v.started = true;
    }
}

void AudioSource::Reap() {
    for (Voice& v : mVoices) {
        // Checked before the pause test: even a paused voice must let go of a freed clip, or
        // SweepClips could not delete its buffer.
        if (!v.clip.get()) {
            ReleaseVoice(v);
            continue;
        }
        if (!v.started || mPaused) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(v.al, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) ReleaseVoice(v);
    }
    std::erase_if(mVoices, [](const Voice& v) { return v.al == 0; });
}

void AudioSource::ApplyGain() {
    if (mVoices.empty()) return;
    const float group = mGroup.get() ? mGroup->volume() : 1.f;
    // Muting only zeroes the gain, so voices keep advancing. Volume 0.5, group 0.5 and fade 1 give
    // 0.25; a one-shot scaled by 0.8 gets 0.2.
    const float base = mMute ? 0.f : ClampVolume(mVolume) * group * mFadeGain;
    for (const Voice& v : mVoices) alSourcef(v.al, AL_GAIN, base * v.scale);
}

// PlayDelayed releases the main voice before starting another, so there is at most one. The
// pointer leads into mVoices and is invalid once that vector changes.
AudioSource::Voice* AudioSource::MainVoice() {
    for (Voice& v : mVoices)
        if (!v.oneShot) return &v;
    return nullptr;
}

const AudioSource::Voice* AudioSource::MainVoice() const {
    for (const Voice& v : mVoices)
        if (!v.oneShot) return &v;
    return nullptr;
}

}  // namespace Engine
