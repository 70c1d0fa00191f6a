// A modulation row made in the matrix view, heard through the shipped
// Morvanta.so: the view edits a matrix as the editor's does, and the matrix
// reaches the module in the host's state chunk.
#include "PluginRig.h"
#include "gui/browsers/MatrixViewDriver.h"
#include "gui/editor/ParameterChoiceMenus.h"
#include "parameters/ParameterIds.h"
#include "parameters/ParameterManager.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
using namespace pluginrig;

// The RMS frequency of channel 0: rms of the slope over rms of the signal.
// It rises with the share of high partials and ignores the level.
double rmsFrequency (const juce::AudioBuffer<float>& b, int start, int end)
{
    double signal = 0.0, slope = 0.0;
    for (int i = start; i < end; ++i)
    {
        const double x = b.getSample (0, i), d = x - b.getSample (0, i - 1);
        signal += x * x;
        slope += d * d;
    }
    return rate / juce::MathConstants<double>::twoPi * std::sqrt (slope / signal);
}

// One held A2 of a dark saw at this velocity, with the matrix on layer 1;
// restoring the state resets the module's engine.
double brightnessOfNote (HostedVstPlugin& p, const ParameterModulationMatrix& matrix, ParameterManager& names, int velocity)
{
    juce::StringPairArray sound;
    sound.set ("Layer 1 VCF Frequency", "0.300000000");
    sound.set ("Layer 1 Insert Effect", "None");
    // Every layer listens on every channel by default: only layer 1 plays.
    for (int layer = 2; layer <= 8; ++layer)
        sound.set ("Layer " + juce::String (layer) + " Enabled", "false");
    auto state = makeState (sound, {});
    auto* extra = state.getChildElement (0)->createNewChildElement ("ExtraData");
    auto* all = extra->createNewChildElement ("ModulationMatrixes");
    auto layer1 = matrix.createXml (names);
    layer1->setAttribute ("layer", 0);
    all->addChildElement (layer1.release());
    restoreState (p, state);
    p.prepare (rate, 512);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) velocity), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 45), 4410 - 1);
    const auto out = runBlocks (p, 4410, 512, midi);
    EXPECT_GT (peak (out, 0, 1024, 4410), 1.0e-3f) << "velocity " << velocity;
    return rmsFrequency (out, 1024, 4410);
}
} // namespace

TEST (MatrixViewSound, VelocityRowAddedInTheViewBrightensLoudNotes)
{
    auto p = loadMorvanta();
    ASSERT_NE (p, nullptr);
    ParameterManager names;
    names.loadFromResource ("parameters.xml");
    const auto menus = ParameterChoiceMenus::createModulationDestinationMenus (names);

    ParameterModulationMatrix matrix;
    dialogtest::StyledDesktop desktop { 1100, 400 };
    ModulationMatrixComponent view ("ModulationMatrixLayer1");
    desktop.addAndMakeVisible (view);
    view.setBounds (11, 11, 1044, 359);
    ParameterChoiceMenus::assignDestinationMenus (view, *menus);
    view.setModulationMatrix (&matrix);

    // Without a row, velocity changes the level only.
    const double plainLoud = brightnessOfNote (*p, matrix, names, 127);
    const double plainSoft = brightnessOfNote (*p, matrix, names, 25);

    matrixview::click (view, ModulationMatrixComponent::addRowButton);
    auto* row = view.getRow (0);
    ASSERT_TRUE (matrixview::choose (desktop, row->getSourceBox(), ParameterModulationMatrix::velocity));
    ASSERT_TRUE (matrixview::choose (desktop, row->getDestinationBox(), ParameterId::vcfFrequency));
    row->getSlider().setValue (0.5, juce::sendNotificationSync);
    ASSERT_EQ (matrix.getNumAssigns(), 1);

    const double routedLoud = brightnessOfNote (*p, matrix, names, 127);
    const double routedSoft = brightnessOfNote (*p, matrix, names, 25);
    std::printf ("RMS frequency, loud / soft: without the row %.0f / %.0f Hz, with it %.0f / %.0f Hz\n", plainLoud, plainSoft,
                 routedLoud, routedSoft);
    EXPECT_NEAR (plainLoud / plainSoft, 1.0, 0.05);
    EXPECT_GT (routedLoud / routedSoft, 1.5);
    // The row opens the filter for a loud note; a soft one stays near the dark setting.
    EXPECT_GT (routedLoud / plainLoud, 1.5);

    desktop.removeChildComponent (&view);
}
