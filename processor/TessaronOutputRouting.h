#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Which stereo output pair each of the 11 sources (layers 1..8, FX returns
// 1..3) plays into. Parameter changes set a source's pair on any thread; the
// audio callback points the sources at its buffer's channels once a block and
// the engine renders through those pointers. Each pair is one atomic value,
// read alone, so the callback takes no lock for it.
class TessaronOutputRouting
{
public:
    static constexpr int numSources = 11;

    TessaronOutputRouting() = default;

    // The pair 0..10 of a source; a pair outside that range is clamped.
    void setPair (int source, int pair);
    // -1 for a source outside 0..10.
    int getPair (int source) const;

    // Points every source at its pair's channels in the buffer. The host
    // always hands over all 22 channels; should one be missing, its sources
    // go to the first pair rather than outside the buffer. Inline: the audio
    // callback runs it at every block's start.
    void pointAt (juce::AudioBuffer<float>& buffer)
    {
        const int channels = buffer.getNumChannels();
        for (int i = 0; i < numSources; ++i)
        {
            int pair = pairs[(size_t) i].load (std::memory_order_relaxed);
            if (2 * pair + 1 >= channels)
                pair = 0;
            pointers[(size_t) (2 * i)] = channels > 0 ? buffer.getWritePointer (juce::jmin (2 * pair, channels - 1)) : nullptr;
            pointers[(size_t) (2 * i + 1)] =
                channels > 0 ? buffer.getWritePointer (juce::jmin (2 * pair + 1, channels - 1)) : nullptr;
        }
        if (channels < 2)
            pointers.fill (nullptr);
    }

    // Left and right of each source, as the engine renders into them; all
    // null for a buffer of fewer than two channels.
    float** getPointers() noexcept { return pointers.data(); }
    bool hasPointers() const noexcept { return pointers[0] != nullptr; }
    // Moves every pointer past the samples just rendered.
    void advance (int count) noexcept
    {
        for (auto& pointer : pointers)
            if (pointer != nullptr)
                pointer += count;
    }

private:
    std::array<std::atomic<int>, numSources> pairs {};
    std::array<float*, 2 * numSources> pointers {};

    JUCE_DECLARE_NON_COPYABLE (TessaronOutputRouting)
};
