#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The channels of the 11 stereo output pairs in the audio callback's buffer,
// pointed at once a block; the engine renders each source into the pair it
// holds for it (SynthEngine::setOutputPair), moving it there in a dip.
class TessaronOutputRouting
{
public:
    static constexpr int numSources = 11, numPairs = 11;

    TessaronOutputRouting() = default;

    // Points every pair at its channels in the buffer. The host always hands
    // over all 22 channels; should one be missing, its pair plays into the
    // first rather than outside the buffer. Inline: the audio callback runs it
    // at every block's start.
    void pointAt (juce::AudioBuffer<float>& buffer)
    {
        const int channels = buffer.getNumChannels();
        for (int pair = 0; pair < numPairs; ++pair)
        {
            const int first = 2 * pair + 1 < channels ? 2 * pair : 0;
            pointers[(size_t) (2 * pair)] = channels > 0 ? buffer.getWritePointer (juce::jmin (first, channels - 1)) : nullptr;
            pointers[(size_t) (2 * pair + 1)] =
                channels > 0 ? buffer.getWritePointer (juce::jmin (first + 1, channels - 1)) : nullptr;
        }
        if (channels < 2)
            pointers.fill (nullptr);
    }

    // Left and right of each pair, as the engine renders into them; all null
    // for a buffer of fewer than two channels.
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
    std::array<float*, 2 * numPairs> pointers {};

    JUCE_DECLARE_NON_COPYABLE (TessaronOutputRouting)
};
