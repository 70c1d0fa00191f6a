// Note forwarding from the note input to the engine, on the audio thread
// inside the callback (pitch bend and modulation wheel also from their two
// parameters).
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

void Tessaron::startNote (int L, int key, float velocity)
{
    if (fadedReset.holds (L))
    {
        fadedReset.holdNote (L, key, velocity, true);
        return;
    }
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
    if (fadedReset.holds (L))
    {
        fadedReset.holdNote (L, key, 0.0f, false);
        return;
    }
    auto& matrix = matrices[(size_t) L];
    matrix.setSourceValue (ParameterModulationMatrix::pitch, 0.0f);
    matrix.setSourceValue (ParameterModulationMatrix::velocity, 0.0f);
    withEngine ([&] (SynthEngine& e) { e.getLayer (L).allocator.releaseNote (key); });
}

void Tessaron::handlePitchBend (int channel, float value, std::uint32_t layers)
{
    for (int L = 0; L < numLayers; ++L)
    {
        if ((layers & (1u << L)) == 0 || ! noteInput.getNoteFilter (L).listensToChannel (channel))
            continue;
        withEngine ([&] (SynthEngine& e) { e.getLayer (L).setPitchBend (value); });
        setModulationSourceValue (L, ParameterModulationMatrix::pitchBend, value);
    }
    listeners.call ([] (Listener& l) { l.pitchBendChanged(); });
}

void Tessaron::handleModulationWheel (int channel, float value, std::uint32_t layers)
{
    for (int L = 0; L < numLayers; ++L)
    {
        if ((layers & (1u << L)) == 0 || ! noteInput.getNoteFilter (L).listensToChannel (channel))
            continue;
        withEngine ([&] (SynthEngine& e) { e.getLayer (L).setModulationWheel (value * modulationWheelRange); });
        setModulationSourceValue (L, ParameterModulationMatrix::modulation, value);
    }
    listeners.call ([] (Listener& l) { l.modulationWheelChanged(); });
}
