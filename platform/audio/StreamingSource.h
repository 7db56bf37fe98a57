#pragma once
// A sound stream played from queued buffers: each Queue call adds one AL buffer of mono float samples, played
// in order after those before it; played buffers are recycled. Main thread, on the open AudioSystem; without one
// (or after it closed) the samples are dropped.
#include <cstddef>
#include <vector>

namespace Engine {

class AudioSystem;

class StreamingSource {
public:
    explicit StreamingSource(int sampleRate);
    ~StreamingSource();
    StreamingSource(const StreamingSource&) = delete;
    StreamingSource& operator=(const StreamingSource&) = delete;

    void Queue(const float* samples, size_t n);
    void SetVolume(float volume);  // clamped to 0..1
    // Buffers queued and not yet played.
    int Pending();
    bool Active() const;

private:
    bool Live() const;
    void Recycle();

    int mRate;
    AudioSystem* mSystem = nullptr;
    unsigned mSource = 0;
    std::vector<unsigned> mFree;
    std::vector<unsigned> mAll;
    float mVolume = 1;
};

}  // namespace Engine
