/*
 * Plays mono float samples through one AL source borrowed from the AudioSystem. Queue takes back
 * played buffers, refills a free one or generates another, and restarts the source if it ran dry.
 * mAll lists each buffer to delete at the end, mFree those ready for refilling.
 */
#include "platform/audio/StreamingSource.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"

namespace Engine {

StreamingSource::StreamingSource(int sampleRate) : mRate(sampleRate), mSystem(AudioSystem::Current()) {
    if (mSystem) mSource = mSystem->AcquireSource();
}

StreamingSource::~StreamingSource() {
    if (!Live()) return;
    // The source goes first, since OpenAL refuses to delete a buffer still attached to one.
    mSystem->ReleaseSource(mSource);
    if (!mAll.empty()) alDeleteBuffers(static_cast<ALsizei>(mAll.size()), mAll.data());
}

// Once the system has closed, its pointer is only compared here, not followed.
bool StreamingSource::Live() const { return mSource && mSystem && AudioSystem::Current() == mSystem; }

bool StreamingSource::Active() const { return Live(); }

void StreamingSource::Recycle() {
    ALint done = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &done);
    while (done-- > 0) {
        ALuint id = 0;
        alSourceUnqueueBuffers(mSource, 1, &id);
        mFree.push_back(id);
    }
}

void StreamingSource::Queue(const float* samples, size_t n) {
    if (!Live() || n == 0) return;
    Recycle();
    ALuint id = 0;
    if (!mFree.empty()) {
        id = mFree.back();
        mFree.pop_back();
    } else {
        // Clears any older error, so the check below concerns alGenBuffers alone.
        alGetError();
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) return;
        mAll.push_back(id);
    }
    // The size is in bytes: 480 samples make 1920.
    alBufferData(id, AL_FORMAT_MONO_FLOAT32, samples, static_cast<ALsizei>(n * sizeof(float)), mRate);
    alSourceQueueBuffers(mSource, 1, &id);
    alSourcef(mSource, AL_GAIN, mVolume);
    ALint state = 0;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    // Starved (or new): play on from this buffer.
    if (state != AL_PLAYING) alSourcePlay(mSource);
}

void StreamingSource::SetVolume(float volume) {
    // clamp would let NaN through, so it becomes silence.
    mVolume = std::isnan(volume) ? 0.f : std::clamp(volume, 0.f, 1.f);
    if (Live()) alSourcef(mSource, AL_GAIN, mVolume);
}

int StreamingSource::Pending() {
    if (!Live()) return 0;
    // Without this, played buffers would still be counted as queued.
    Recycle();
    ALint queued = 0;
    alGetSourcei(mSource, AL_BUFFERS_QUEUED, &queued);
    return queued;
}

}  // namespace Engine
