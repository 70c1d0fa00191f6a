#pragma once

// Helpers for driving the shipped Morvanta.so as a host does: loading it and
// rendering blocks with MIDI (state chunks: support/PluginState.h).
#include "tools/vsthost/HostedVstPlugin.h"
#include "support/PluginState.h"
#include "support/SoundMeasures.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace pluginrig
{
constexpr double rate = 44100.0;

inline std::unique_ptr<HostedVstPlugin> loadMorvanta()
{
    juce::String error;
    auto plugin = HostedVstPlugin::load (MORVANTA_PLUGIN, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

inline float peak (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    float m = 0.0f;
    for (int i = start; i < end; ++i)
        m = juce::jmax (m, std::abs (b.getSample (channel, i)));
    return m;
}

inline juce::AudioBuffer<float> run (HostedVstPlugin& p, int n, const juce::MidiBuffer& midi = {})
{
    juce::AudioBuffer<float> out (22, n);
    out.clear();
    p.processBlock (midi, out, n);
    return out;
}

inline juce::MidiBuffer note (int sample, int key, int channel = 1, bool on = true)
{
    juce::MidiBuffer midi;
    midi.addEvent (on ? juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (channel, key),
                   sample);
    return midi;
}

// Renders total samples in host blocks of blockSize; the MIDI positions
// count from the first sample. Output pair 1 comes back.
inline juce::AudioBuffer<float> runBlocks (HostedVstPlugin& p, int total, int blockSize, const juce::MidiBuffer& midi = {})
{
    juce::AudioBuffer<float> all (2, total);
    all.clear();
    for (int done = 0; done < total; done += blockSize)
    {
        const int n = juce::jmin (blockSize, total - done);
        juce::MidiBuffer block;
        block.addEvents (midi, done, n, -done);
        auto out = run (p, n, block);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, done, out, ch, 0, n);
    }
    return all;
}

// One instance played on and on in host blocks of 256: an output pair kept
// from the first block, MIDI placed by the sample it falls on from now.
struct Session
{
    static constexpr int hostBlock = 256;
    // The blocks play renders in: prepare the plug-in for the same.
    int blockSize = hostBlock;
    std::unique_ptr<HostedVstPlugin> plugin = loadMorvanta();
    int pair = 0;
    std::vector<float> left, right;

    int now() const { return (int) left.size(); }

    void play (double seconds, const juce::MidiBuffer& midi = {})
    {
        const int total = (int) (seconds * rate);
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = juce::jmin (blockSize, total - done);
            juce::MidiBuffer block;
            block.addEvents (midi, done, n, -done);
            const auto out = run (*plugin, n, block);
            left.insert (left.end(), out.getReadPointer (2 * pair), out.getReadPointer (2 * pair) + n);
            right.insert (right.end(), out.getReadPointer (2 * pair + 1), out.getReadPointer (2 * pair + 1) + n);
        }
    }

    soundmeasures::ChangeMeasure measure (int at) const
    {
        return soundmeasures::measureChange (left.data(), right.data(), now(), at, rate);
    }

    soundmeasures::NoteStart noteStartFrom (int from) const
    {
        return soundmeasures::measureNoteStart (left.data(), right.data(), now(), from, rate);
    }
};

} // namespace pluginrig
