// A timbre chosen in the browser for the layer that plays it: every factory
// timbre loaded into layer 1 over the one before, between two blocks, first
// with a chord held and then while only the tail of a short chord rings. The
// old timbre must leave without a click (no step in the 5 ms from the load
// more than 6 dB over its own largest step) and be gone 50 ms later.
#include "TessaronTestRig.h"
#include "presets/FilePreset.h"
#include "support/SoundMeasures.h"

#include <vector>

namespace
{
using tessarontest::Rig;
namespace sm = soundmeasures;

constexpr int blockSize = 256;

struct Player
{
    Rig rig;
    std::vector<float> left, right;

    int now() const { return (int) left.size(); }

    void play (double seconds, const juce::MidiBuffer& midi = {})
    {
        const int total = (int) (seconds * tessarontest::sampleRate);
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = juce::jmin (blockSize, total - done);
            juce::MidiBuffer block;
            block.addEvents (midi, done, n, -done);
            const auto out = rig.render (n, block);
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + n);
            right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + n);
        }
    }

    // As the browser loads a file: values the file lacks take their defaults.
    void loadTimbre (const juce::File& file)
    {
        auto& t = *rig.processor;
        FilePreset preset;
        preset.load (file, &t.parameterManager, false);
        auto* timbres = t.getPresetCollection (PresetKind::timbre);
        if (const auto* defaults = t.getDefaultPreset (timbres))
            preset.addMissingValues (*defaults);
        t.applyTimbrePreset (0, preset);
    }

    sm::ChangeMeasure measure (int at) const
    {
        return sm::measureChange (left.data(), right.data(), now(), at, tessarontest::sampleRate);
    }
};

juce::MidiBuffer chord (bool on)
{
    juce::MidiBuffer midi;
    for (int key : { 60, 64, 67 })
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key), 0);
    return midi;
}

TEST (TimbreLoadSound, IntoThePlayingLayerLeavesWithoutClick)
{
    auto files =
        juce::File (MORVANTA_FACTORY_PRESETS).getChildFile ("Timbres").findChildFiles (juce::File::findFiles, true, "*.vktmbr");
    files.sort();
    ASSERT_FALSE (files.isEmpty());

    Player p;
    p.loadTimbre (files.getLast());
    int sounding = 0;
    const auto expectClean = [&] (const juce::String& what, int at) {
        const auto m = p.measure (at);
        if (! m.sounded)
            return;
        ++sounding;
        EXPECT_LE (m.stepOverUsualDb, 6.0) << what << ": a click at the load";
        // Under -80 dBFS what is left is the new timbre's own settling.
        EXPECT_TRUE (m.fallDb >= 60.0 || m.afterDbfs <= -80.0)
            << what << ": the old timbre still plays 50 ms after the load, " << m.fallDb << " dB down";
    };
    for (const auto& file : files)
    {
        p.play (0.3, chord (true));
        int at = p.now();
        p.loadTimbre (file);
        p.play (0.1, chord (false));
        expectClean (file.getFileNameWithoutExtension() + " over a held chord", at);

        p.play (0.15, chord (true));
        p.play (0.05, chord (false));
        at = p.now();
        p.loadTimbre (file);
        p.play (0.1);
        expectClean (file.getFileNameWithoutExtension() + " over its own tail", at);
    }
    EXPECT_GE (sounding, files.size());
}
} // namespace
