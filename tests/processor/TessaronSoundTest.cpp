// Levels a musician hears through the processor where no host call reaches:
// the editor's test tone and rows removed from the modulation matrix.
#include "TessaronTestRig.h"
#include <cmath>

using namespace tessarontest;

namespace
{
double rms (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return std::sqrt (sum / (end - start));
}
} // namespace

TEST (TessaronSound, TestToneSoundsWithoutANote)
{
    // A 440 Hz sine at a quarter of full scale, times Master Volume 0.5, on
    // the selected layer's pair, whether or not that layer plays.
    Rig rig;
    rig.setText ("Test Sound", "true");
    const auto on = rig.render (4096);
    EXPECT_NEAR (peak (on, 0, 1024, 4096), 0.125f, 0.01f);
    EXPECT_NEAR (peak (on, 1, 1024, 4096), 0.125f, 0.01f);

    rig.setText ("Test Sound", "false");
    rig.render (512);
    const auto off = rig.render (1024);
    EXPECT_EQ (peak (off, 0, 0, 1024), 0.0f);
}

TEST (TessaronSound, RemovingTheLastNoteRowKeepsTheMixerLevel)
{
    // One oscillator at a time; a Velocity row with amount 0 on its level is
    // added and removed while the note holds: the level must not move.
    struct Case
    {
        const char* name;
        int local;
    };
    for (const auto c : { Case { "Mixer SQR Volume", 71 }, Case { "Mixer SUB Volume", 73 }, Case { "Mixer Noise Volume", 75 } })
    {
        Rig rig;
        rig.setText ("Layer 1 Mixer SAW Volume", "0.0");
        rig.setText (juce::String ("Layer 1 ") + c.name, "0.8");
        auto& matrix = rig.processor->getMatrix (0);
        matrix.addAssign ({ ParameterModulationMatrix::velocity, c.local, 0.0f }, true);

        rig.render (8192, noteOnAt (0, 57));
        const auto before = rig.render (8192);
        matrix.removeAssign (0);
        const auto after = rig.render (8192);
        const double change = 20.0 * std::log10 (rms (after, 0, 0, 8192) / rms (before, 0, 0, 8192));
        EXPECT_NEAR (change, 0.0, 0.5) << c.name;
    }
}
