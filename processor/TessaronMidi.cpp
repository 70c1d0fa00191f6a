// MIDI dispatch and note forwarding, on the audio thread inside the callback
// (pitch bend and modulation wheel also from their two parameters).
#include "processor/Tessaron.h"
#include "parameters/ParameterIds.h"

#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"

namespace
{
constexpr int voiceVolumeIndex = ParameterId::voiceVolume;
// The modulation wheel's full travel is nine semitones of vibrato depth.
constexpr float modulationWheelRange = 9.0f;
} // namespace

void Tessaron::handleMidiMessage (const juce::MidiMessage& message)
{
    if (message.isControllerOfType (123))
    {
        resetAllLayers();
        return;
    }

    if (message.isNoteOn())
    {
        if (layerSelection.isLearningZone())
        {
            layerSelection.learnZoneNote (message.getNoteNumber());
            return;
        }
        for (auto& filter : noteFilters)
            filter.noteOn (message);
        return;
    }

    if (message.isNoteOff())
    {
        for (auto& filter : noteFilters)
            filter.noteOff (message);
        return;
    }

    const int channel = IncomingNoteFilter::channelOf (message);

    if (message.isChannelPressure())
    {
        const float value = (float) message.getChannelPressureValue() / 127.0f;
        for (int L = 0; L < numLayers; ++L)
            if (noteFilters[(size_t) L].listensToChannel (channel))
                setModulationSourceValue (L, ParameterModulationMatrix::channelPressure, value);
        return;
    }

    if (message.isPitchWheel())
    {
        handlePitchBend (channel, (float) message.getPitchWheelValue() / 16383.0f * 2.0f - 1.0f);
        return;
    }

    if (! message.isController())
        return;

    const int controller = message.getControllerNumber();
    const float value = (float) message.getControllerValue() / 127.0f;

    if (controller == 1)
    {
        handleModulationWheel (channel, value);
    }
    else if (controller == 11)
    {
        for (int L = 0; L < numLayers; ++L)
            if (noteFilters[(size_t) L].listensToChannel (channel))
                setModulationSourceValue (L, ParameterModulationMatrix::expression, value);
    }
    else if (controller == 64)
    {
        const bool down = message.getControllerValue() >= 64;
        for (int L = 0; L < numLayers; ++L)
        {
            if (! noteFilters[(size_t) L].listensToChannel (channel))
                continue;
            if (const auto* enabled = parameterAt (LayerParameterLayout::indexOfCopy (L, ParameterId::sustainPedalEnabled));
                enabled != nullptr && enabled->getBoolValue())
            {
                auto& arpeggiator = arpeggiators[(size_t) L];
                const juce::ScopedLock sl (arpeggiator.getLock());
                if (arpeggiator.getActiveMode() != Arpeggiator::off)
                    arpeggiator.setSustain (down);
                else
                    withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.setSustainPedal (down); });
            }
            setModulationSourceValue (L, ParameterModulationMatrix::sustain, value);
        }
    }

    midiControl->handleController (message);
}

void Tessaron::resetAllLayers()
{
    for (int L = 0; L < numLayers; ++L)
    {
        withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.resetNotes(); });
        auto& arpeggiator = arpeggiators[(size_t) L];
        auto& filter = noteFilters[(size_t) L];
        const juce::ScopedLock al (arpeggiator.getLock());
        arpeggiator.reset();
        const juce::ScopedLock fl (filter.getLock());
        filter.reset();
    }
}

void Tessaron::startNote (int L, int key, float velocity)
{
    auto& matrix = matrices[(size_t) L];
    const float v = velocityCurves[(size_t) L].apply (velocity);
    matrix.setSourceValue (ParameterModulationMatrix::pitch, matrix.getPitchScale (key));
    matrix.setSourceValue (ParameterModulationMatrix::velocity, v);

    withEngine ([&] (SynthEngine& e) { e.noteOn (L, key, v); });

    for (int n = 0;; ++n)
    {
        // Each entry is read on its own: no engine call runs while a matrix
        // is held. -2 past the end, -1 for an entry to skip.
        const int c = readMatrix (
            L, [n] (const auto& routing) { return n < routing.getNumNoteParameters() ? routing.getNoteParameter (n) : -2; });
        if (c == -2)
            break;
        if (c < 0)
            continue;
        const float d =
            readMatrix (L, [=] (const auto& routing) { return routing.getNoteModulation (c, key, v, c == voiceVolumeIndex); });
        withEngine ([&] (SynthEngine& e) { e.applyNoteModulation (L, c, d); });
    }
}

void Tessaron::releaseNote (int L, int key)
{
    auto& matrix = matrices[(size_t) L];
    matrix.setSourceValue (ParameterModulationMatrix::pitch, 0.0f);
    matrix.setSourceValue (ParameterModulationMatrix::velocity, 0.0f);
    withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.releaseNote (key); });
}

void Tessaron::handlePitchBend (int channel, float value)
{
    for (int L = 0; L < numLayers; ++L)
    {
        if (! noteFilters[(size_t) L].listensToChannel (channel))
            continue;
        withEngine ([&] (SynthEngine& e) { e.getLayer (L).setPitchBend (value); });
        setModulationSourceValue (L, ParameterModulationMatrix::pitchBend, value);
    }
    listeners.call ([] (Listener& l) { l.pitchBendChanged(); });
}

void Tessaron::handleModulationWheel (int channel, float value)
{
    for (int L = 0; L < numLayers; ++L)
    {
        if (! noteFilters[(size_t) L].listensToChannel (channel))
            continue;
        withEngine ([&] (SynthEngine& e) { e.getLayer (L).setModulationWheel (value * modulationWheelRange); });
        setModulationSourceValue (L, ParameterModulationMatrix::modulation, value);
    }
    listeners.call ([] (Listener& l) { l.modulationWheelChanged(); });
}
