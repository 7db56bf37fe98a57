#pragma once
// A 2D sound source (listener relative, at the origin): one clip voice plus any one-shots, each on its own AL
// source while it plays. Gain = volume × mixer group × listener × fade.
#include <vector>

#include "platform/package/PackageAssets.h"

#include "platform/audio/AudioMixerGroup.h"
#include "platform/core/Component.h"

namespace Engine {

class AudioSource : public Behaviour {
public:
    AudioClip* clip() const;
    void SetClip(AudioClip* c);
    Ref<AudioClip> clipRef() const { return mClip; }
    void SetClipRef(Ref<AudioClip> c) { SetClip(c.get()); }
    float volume() const { return mVolume; }
    void SetVolume(float v);  // clamped to 0..1, NaN is 0
    float pitch() const { return mPitch; }
    void SetPitch(float p);
    bool loop() const { return mLoop; }
    void SetLoop(bool v);
    bool mute() const { return mMute; }
    void SetMute(bool v);
    AudioMixerGroup* outputAudioMixerGroup() const { return mGroup.get(); }
    void SetOutputAudioMixerGroup(AudioMixerGroup* g);
    // Playback position of the clip in seconds; set before Play, it is where Play starts.
    float time() const;
    void SetTime(float seconds);

    void Play();
    // Starts after `delay` seconds of audio time (negative counts as 0).
    void PlayDelayed(float delay);
    void PlayOneShot(AudioClip* c, float volumeScale = 1.f);
    void Stop();
    void Pause();
    void UnPause();
    // Playing or waiting to start, and not paused.
    bool isPlaying() const;
    bool isPaused() const { return mPaused; }

    // What a fade does when it reaches its target.
    enum class FadeEnd { None, Stop, Pause };
    // Moves the fade gain linearly to `target` over `seconds` of audio time (0: at once).
    void Fade(float target, float seconds, FadeEnd end = FadeEnd::None);
    float fadeGain() const { return mFadeGain; }

    // ---- for AudioSystem ----
    bool HasVoices() const { return !mVoices.empty(); }
    long long NextEvent(long long now) const;
    void RunDue(long long now);
    void Reap();
    void ApplyGain();

    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    struct Voice {
        unsigned al = 0;
        Ref<AudioClip> clip;
        float scale = 1;
        long long startAt = 0;    // sample frame of the start (pending until started)
        long long pausedLeft = 0; // frames still to wait when paused before the start
        long long offset = 0;     // start position in the clip, in its frames
        bool started = false;
        bool oneShot = false;
    };
    bool StartVoice(AudioClip* c, float scale, float delay, long long offset, bool oneShot);
    void ReleaseVoice(Voice& v);
    float FadeAt(long long now) const;
    Voice* MainVoice();
    const Voice* MainVoice() const;

    Ref<AudioClip> mClip;
    Ref<AudioMixerGroup> mGroup;
    float mVolume = 1, mPitch = 1;
    bool mLoop = false, mMute = false, mPaused = false;
    float mStartTime = 0;
    std::vector<Voice> mVoices;

    struct FadeState {
        bool active = false;
        float from = 1, to = 1;
        long long start = 0, length = 0;
        FadeEnd end = FadeEnd::None;
    } mFade;
    float mFadeGain = 1;
};

}  // namespace Engine
