#include "engine/SynthEngine.h"

#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "engine/EngineUnits.h"
#include "engine/LayerVoiceParams.h"
#include "engine/SynthLayer.h"
#include "engine/SynthVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace EngineUnits;

namespace
{
uint32_t floatBits (float value) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float bitsToFloat (uint32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
} // namespace

//==============================================================================
SynthEngine::SynthEngine()
{
    context.setSampleRate (44100.0);
    for (auto* slots : { &publishedLevels, &publishedLayerClips, &publishedLfoLamps })
        for (auto& slot : *slots)
            slot.store (0);
    for (auto& slot : publishedReturnClips)
        slot.store (0);

    layerBuffers.assign ((size_t) numLayers * 2 * maxBlockSize, 0.0f);
    busBuffers.assign ((size_t) numSendEffects * 2 * maxBlockSize, 0.0f);

    // The tables exist before the layers: each layer and its voices read them
    // from construction on.
    tables.prepare (context);
    for (size_t i = 0; i < layers.size(); ++i)
    {
        voiceParams[i] = std::make_unique<LayerVoiceParams>();
        layers[i] = std::make_unique<SynthLayer> (tables, *voiceParams[i]);
    }

    const auto eqTables = ReturnStripEqTables::from (tables);
    delayEffect = std::make_unique<StereoDelayEffect> (eqTables);
    reverbEffect = std::make_unique<ReverbEffect> (eqTables);
    chorusEffect = std::make_unique<ModulatedDelayEffect> (eqTables);

    prepare (44100.0, maxBlockSize);
    testSoundLayer = 0;
}

SynthEngine::~SynthEngine() = default;

//==============================================================================
void SynthEngine::prepare (double sampleRate, int32_t blockSize)
{
    context.setSampleRate (sampleRate);
    std::fill (layerBuffers.begin(), layerBuffers.end(), 0.0f);
    std::fill (busBuffers.begin(), busBuffers.end(), 0.0f);
    clipDecayStep = (float) (context.inverseRateRatio * 2e-5);

    delayEffect->setSampleRate (context.sampleRateF);
    reverbEffect->setSampleRate (context.sampleRateF);
    chorusEffect->setSampleRate (context.sampleRateF);
    // Settings whose coefficients depend on the rate are applied again (the
    // reverb's damping filters, the send chorus's input high-pass).
    if (earlyAttenuation >= 0.0f)
        reverbEffect->setEarlyAttenuation (earlyAttenuation);
    if (lateAttenuation >= 0.0f)
        reverbEffect->setLateAttenuation (lateAttenuation);
    if (chorusHighPass >= 0.0f)
        chorusEffect->setHighPass (chorusHighPass);

    tables.prepare (context);
    for (auto& layer : layers)
        layer->prepare (context.sampleRateF, blockSize);
}

//==============================================================================
void SynthEngine::updateSendGains (int32_t layer)
{
    const auto i = (size_t) layer;
    for (size_t k = 0; k < (size_t) numSendEffects; ++k)
    {
        float gain = 0.0f;
        if (effectOn[k] != 0)
            gain = preFader[i] != 0 ? sendLevel[k][i] : sendLevel[k][i] * faderGain[i];
        layerSendGains[i][k] = gain;
    }
    layerSendGains[i][3] = faderGain[i];
}

void SynthEngine::setGlobalParameter (int32_t index, float y)
{
    auto stripOf = [this] (int effect) -> ReturnStripEq& {
        if (effect == 0)
            return reverbEffect->returnStripEq();
        if (effect == 1)
            return delayEffect->returnStripEq();
        return chorusEffect->returnStripEq();
    };

    // The three return strips share one layout: FX 1 at 192, FX 2 at 199, FX 3 at 206.
    if (index >= 192 && index <= 212)
    {
        const int effect = (index - 192) / 7;
        switch ((index - 192) % 7)
        {
            case 0: returnPan[(size_t) effect] = 2.0f * y; break;
            case 1: returnFader[(size_t) effect] = EngineUnits::faderGain (y); break;
            case 2:
                if (effect == 0)
                    reverbEffect->setStripEqEnabled (isOn (y));
                else if (effect == 1)
                    delayEffect->setStripEqEnabled (isOn (y));
                else
                    chorusEffect->setStripEqEnabled (isOn (y));
                break;
            case 3: stripOf (effect).setLow (y); break;
            case 4: stripOf (effect).setMid (y); break;
            case 5: stripOf (effect).setMidFrequency (midFrequency (y)); break;
            default: stripOf (effect).setHigh (y); break;
        }
        return;
    }

    switch (index)
    {
        case 0: masterGain = EngineUnits::masterGain (y); break;

        case 214:
        case 226:
        case 241:
        {
            const auto effect = (size_t) (index == 214 ? 0 : index == 226 ? 1 : 2);
            effectOn[effect] = isOn (y) ? 1 : 0;
            for (int i = 0; i < numLayers; ++i)
                updateSendGains (i);
            break;
        }

        case 215: reverbEffect->setEarlySize (y); break;
        case 216: reverbEffect->setEarlyDiffusion (y); break;
        case 217: earlyAttenuation = y; reverbEffect->setEarlyAttenuation (y); break;
        case 218: reverbEffect->setPreDelay (y); break;
        case 219: reverbEffect->setModulation (y); break;
        case 220: reverbEffect->setCrossfade (y); break;
        case 221: reverbEffect->setLateSize (y); break;
        case 222: reverbEffect->setLateDiffusion (y); break;
        case 223: lateAttenuation = y; reverbEffect->setLateAttenuation (y); break;
        case 224: reverbEffect->setLateFeedback (y); break;

        case 227: delayEffect->setSpread (y); break;
        case 228: delayEffect->setFeedback (y); break;
        case 229: delayEffect->setDelayTime (y); delayEffect->updateDelayTimes(); break;
        case 230: delayEffect->setSync (isOn (y)); delayEffect->updateDelayTimes(); break;
        case 231: delayEffect->setFeedbackCutoff (y); break;
        case 232: delayEffect->setFeedbackResonance (y); break;
        case 233: delayEffect->setFeedbackType (roundIndex (3.0f * y)); break;
        case 234: delayEffect->setLeftScale (roundIndex (2.0f * y)); delayEffect->updateDelayTimes(); break;
        case 235: delayEffect->setLeftNominator (roundIndex (31.0f * y) + 1); delayEffect->updateDelayTimes(); break;
        case 236: delayEffect->setLeftDenominator (roundIndex (31.0f * y) + 1); delayEffect->updateDelayTimes(); break;
        case 237: delayEffect->setRightScale (roundIndex (2.0f * y)); delayEffect->updateDelayTimes(); break;
        case 238: delayEffect->setRightNominator (roundIndex (31.0f * y) + 1); delayEffect->updateDelayTimes(); break;
        case 239: delayEffect->setRightDenominator (roundIndex (31.0f * y) + 1); delayEffect->updateDelayTimes(); break;
        case 240: delayEffect->setJoinChannels (isOn (y)); delayEffect->updateDelayTimes(); break;

        case 242:
            chorusEffect->setFirstOffset (0.6666 * y);
            chorusEffect->setSecondOffset (y);
            break;
        case 243:
            chorusEffect->setFirstDepth (0.6666 * y);
            chorusEffect->setSecondDepth (y);
            break;
        case 244:
            chorusEffect->setFirstLfoRate (0.9f * y);
            chorusEffect->setSecondLfoRate (y);
            break;
        case 245: chorusEffect->setSecondLevel (y); break;
        case 246: chorusHighPass = y; chorusEffect->setHighPass (y); break;
        case 247:
            if (y == 0.0f)
                chorusEffect->alignRightPhases();
            chorusEffect->setFirstStereo (y);
            chorusEffect->setSecondStereo (y);
            break;

        case 253: selectedLayer = std::clamp (roundIndex (7.0f * y), 0, numLayers - 1); break;
        case 254:
            if (isOn (y))
            {
                layers[(size_t) selectedLayer]->testToneOn = true;
                testSoundLayer = selectedLayer;
            }
            else
                layers[(size_t) testSoundLayer]->testToneOn = false;
            break;

        default: break;
    }
}

void SynthEngine::setSoundQuality (int32_t value)
{
    if (value != 0 && value != 1)
        return;
    for (auto& params : voiceParams)
        params->normalQuality = value == 0 ? 1 : 0;
}

void SynthEngine::setRetriggerMode (int32_t value)
{
    if (value != 0 && value != 1)
        return;
    for (auto& layer : layers)
        layer->retriggerMode = value;
}

//==============================================================================
void SynthEngine::setLayerParameter (int32_t layerIndex, int32_t local, float y, bool applyToVoices)
{
    if (layerIndex < 0 || layerIndex >= numLayers)
        return;
    auto& layer = *layers[(size_t) layerIndex];
    auto& params = *voiceParams[(size_t) layerIndex];
    const bool on = isOn (y);
    const auto fourWay = [y] { return 3 - roundIndex (3.0f * y); };

    switch (local)
    {
        case 11: layer.monoMode = on; layer.updateUnisono(); break;
        case 12: layer.setPortamentoTime (y); break;
        case 13: params.portamentoMode = roundIndex (2.0f * y); break;
        case 14: layer.unisonCount = roundIndex (15.0f * y) + 1; layer.updateUnisono(); break;
        case 15: layer.setUnisonoTuneSpread (y); break;
        case 16: layer.setUnisonoPanSpread (y); break;
        case 17: layer.setUnisonoCutoffSpread (y); break;
        case 18: layer.selectInsertEffect (roundIndex (8.0f * y)); break;
        case 19: layer.setChorusSpeed (roundIndex (2.0f * y)); break;
        case 20: layer.setChorusMode (roundIndex (y)); break;
        case 21: layer.setChorusStereo (y); break;
        case 22: layer.chorusMix = y; break;
        case 23: layer.setFlangerDepth (y); break;
        case 24: layer.setFlangerRate (y); break;
        case 25: layer.setFlangerFeedback (y); break;
        case 26: layer.setFlangerInvert (on); break;
        case 27: layer.flangerMix = y; break;
        case 28: layer.setStringEnsembleMode (roundIndex (y)); break;
        case 29: layer.setStringEnsembleStereo (y); break;
        case 30: layer.setStringEnsemblePhaser (on); break;
        case 31: layer.setStringEnsemblePhaserRate (y); break;
        case 32: layer.stringEnsembleColor = on; layer.setStringEnsemblePhaser (layer.stringEnsemblePhaser); break;
        case 33: layer.setPhaserSpeed (y); break;
        case 34: layer.setPhaserMode (roundIndex (y)); break;
        case 35: layer.setPhaserStereo (y); break;
        case 36: layer.setPhaserFeedback (y); break;
        case 37: layer.setVowelResonance (y); break;
        case 38: layer.setVowelLfoRate (y); break;
        case 39: layer.setVowelLfoDepth (y); break;
        case 40: layer.setVowelPosition (y, applyToVoices); break;
        case 47: layer.setDistortionDynamics (y); break;
        case 48: layer.setDistortionPreamp (y); break;
        case 49: layer.setDistortionThreshold (y); break;
        case 50: layer.setDistortionShape (y); break;
        case 51: layer.setDecimatorPreamp (y); break;
        case 52: layer.setDecimatorAaMode (on); break;
        case 53: layer.setDecimatorFrequency (y); break;
        case 54: layer.setDecimatorQuantize (y); break;
        case 55: layer.setTremoloRate (y); break;
        case 56: layer.setTremoloDepth (y); break;
        case 57: layer.setTremoloWaveform (on); break;
        case 58: layer.setTremoloStereoSpread (y); break;

        case 59: layer.setVcoModulation (y, applyToVoices); break;
        case 60: params.vcoModulationSource = fourWay(); break;
        case 61: params.vcoTracking = on ? 1 : 0; break;
        case 62: params.vcoRange = (float) (roundIndex (3.0f * y) * 12); break;
        case 63: layer.setVcoFrequency (y, applyToVoices); break;
        case 64: params.vcoRangeFilterAffect = on ? 1 : 0; break;
        case 65:
            params.vcoSyncMode = on ? 1 : 0;
            for (int i = 0; i < SynthLayer::numVoices; ++i)
                layer.getVoice (i).randomizePhases();
            break;
        case 66: layer.setVcoSyncOffset (y, applyToVoices); break;
        case 67: layer.setVcoSyncMix (y); break;
        case 68: layer.setVcoPulseWidth (y, applyToVoices); break;
        case 69: layer.setVcoPulseModulation (y, applyToVoices); break;
        case 70: params.vcoPulseModulationSource = fourWay(); break;
        case 71: layer.setMixerSqrVolume (y); break;
        case 72: layer.setMixerSawVolume (y); break;
        case 73: layer.setMixerSubVolume (y); break;
        case 74:
            for (int i = 0; i < SynthLayer::numVoices; ++i)
                layer.getVoice (i).setSubWave (roundIndex (4.0f * y));
            break;
        case 75: layer.setMixerNoiseVolume (y); break;
        case 76: params.noiseType = 2 - roundIndex (2.0f * y); break;
        case 77: params.sqrEnv = on ? 1 : 0; break;
        case 78: params.sawEnv = on ? 1 : 0; break;
        case 79: params.subEnv = on ? 1 : 0; break;
        case 80: params.noiseEnv = on ? 1 : 0; break;
        case 81: layer.setSuperSaw (on); break;
        case 82: layer.setSuperSawDetune (y); break;
        case 83: layer.setSuperSawAmount (y); break;
        case 84: layer.setFilterType (roundIndex (2.0f * y)); break;
        case 86: layer.setVcfFrequency (y, applyToVoices); break;
        case 87: layer.setVcfEnv1 (y, applyToVoices); break;
        case 88: layer.setVcfEnv2 (y, applyToVoices); break;
        case 89: layer.setVcfLfo1 (y, applyToVoices); break;
        case 90: layer.setVcfLfo2 (y, applyToVoices); break;
        case 91:
            params.vcfKeyboard = y;
            params.vcfKeyboardCentre = 24.0f * y;
            break;
        case 92: layer.setVcfResonance (y, applyToVoices); break;
        case 93: layer.setVcfResonanceEnv2 (y, applyToVoices); break;
        case 94: layer.setVcfResonanceLfo2 (y, applyToVoices); break;
        case 95:
        {
            const float h = y * 0.5f;
            layer.hpfTarget = h * h + 0.001f;
            if (applyToVoices)
                layer.hpfCoefficient = layer.hpfTarget;
            break;
        }
        case 96: params.benderVco = 12.0f * y; break;
        case 97: params.benderVcf = 24.0f * y; break;
        case 98: params.modulationVco = (y + 1.0f) * 0.5f * y * y; break;
        case 99: params.modulationVcf = y; break;
        case 100: params.vcaSource = fourWay(); break;
        case 101: params.env1Polarity = on ? 1 : 0; break;
        case 102: params.env1TriggerSource = fourWay(); break;
        case 103: layer.setEnv1Attack (y); break;
        case 104: layer.setEnv1Decay (y); break;
        case 105: layer.setEnv1Sustain (y); break;
        case 106: layer.setEnv1Release (y); break;
        case 107: params.env2Polarity = on ? 1 : 0; break;
        case 108: params.env2TriggerSource = fourWay(); break;
        case 109: layer.setEnv2Attack (y); break;
        case 110: layer.setEnv2Decay (y); break;
        case 111: layer.setEnv2Sustain (y); break;
        case 112: layer.setEnv2Release (y); break;
        case 113: params.lfo1Waveform = roundIndex (5.0f * y); break;
        case 114: params.lfo1Reset = roundIndex (3.0f * y); break;
        case 115: layer.setLfo1Sync (on); break;
        case 116: layer.setLfo1Mono (on); break;
        case 117: layer.setLfo1KeyboardTrack (on); break;
        case 118: layer.setLfo1Rate (y); break;
        case 119: layer.setLfo1NoteRate (roundIndex (10.0f * y)); break;
        case 120: params.lfo2Waveform = roundIndex (5.0f * y); break;
        case 121: params.lfo2Reset = roundIndex (3.0f * y); break;
        case 122: layer.setLfo2Sync (on); break;
        case 123: layer.setLfo2Mono (on); break;
        case 124: layer.setLfo2KeyboardTrack (on); break;
        case 125: layer.setLfo2Rate (y); break;
        case 126: layer.setLfo2NoteRate (roundIndex (10.0f * y)); break;

        case 173: layer.setFineTune (y); break;
        case 174: layer.balance = 2.0f * y; break;
        case 175: layer.volume = y; break;
        case 176: layer.muteGain = on ? 0.0f : 1.0f; break;
        case 177:
            faderGain[(size_t) layerIndex] = EngineUnits::faderGain (y);
            updateSendGains (layerIndex);
            break;
        case 178: layer.setCompressionEnabled (on); break;
        case 179: layer.setCompressionAttack (roundIndex (2.0f * y)); break;
        case 180: layer.setCompressionRatio (roundIndex (2.0f * y)); break;
        case 181: layer.setCompressionThreshold (y); break;
        case 182: layer.setEqEnabled (on); break;
        case 183: layer.setEqPreComp (on); break;
        case 184: layer.setEqLow (y); break;
        case 185: layer.setEqMid (y); break;
        case 186: layer.setEqMidFrequency (midFrequency (y)); break;
        case 187: layer.setEqHigh (y); break;
        case 188:
            preFader[(size_t) layerIndex] = on ? 1 : 0;
            updateSendGains (layerIndex);
            break;
        case 189:
        case 190:
        case 191:
            sendLevel[(size_t) (local - 189)][(size_t) layerIndex] = y;
            updateSendGains (layerIndex);
            break;
        default: break;
    }
}

void SynthEngine::applyNoteModulation (int32_t layer, int32_t local, float value)
{
    if (layer >= 0 && layer < numLayers)
        layers[(size_t) layer]->applyNoteModulation (local, value);
}

void SynthEngine::refreshVoiceParameter (int32_t layer, int32_t local)
{
    if (layer >= 0 && layer < numLayers)
        layers[(size_t) layer]->refreshVoiceParameter (local);
}

//==============================================================================
void SynthEngine::noteOn (int32_t layer, int32_t key, float velocity)
{
    if (layer >= 0 && layer < numLayers)
        layers[(size_t) layer]->startNote (key, velocity);
}

void SynthEngine::setTempo (double bpm)
{
    if (bpm == tempo)
        return;
    tempo = bpm;
    for (auto& layer : layers)
        layer->setTempo (bpm);
    delayEffect->setTempo (bpm);
    delayEffect->updateDelayTimes();
}

void SynthEngine::setHostPosition (double quarterNotes)
{
    for (auto& layer : layers)
        layer->setHostPosition (quarterNotes);
}

void SynthEngine::reset()
{
    reverbEffect->clear();
    delayEffect->clear();
    chorusEffect->clear();
    for (int i = 0; i < numLayers; ++i)
    {
        layers[(size_t) i]->resetVoices();
        layers[(size_t) i]->clear();
        std::fill_n (layerLeft (i), maxBlockSize, 0.0f);
        std::fill_n (layerRight (i), maxBlockSize, 0.0f);
    }
    std::fill (busBuffers.begin(), busBuffers.end(), 0.0f);
}

//==============================================================================
bool SynthEngine::shouldProcessEffect (int32_t effect) const noexcept
{
    // A switched-off effect gets silent buses; once its tail has ended it is
    // skipped, and its return stays silent.
    if (effectOn[(size_t) effect] != 0)
        return true;
    if (effect == 0)
        return reverbEffect->isActive();
    if (effect == 1)
        return delayEffect->isActive();
    return chorusEffect->isActive();
}

void SynthEngine::render (float* const* outputs, int32_t n)
{
    // The strips, inserts and send effects run with denormals flushed, as the voices do.
    juce::ScopedNoDenormals noDenormals;
    float* chunk[numOutputChannels];
    for (int offset = 0; offset < n; offset += maxBlockSize)
    {
        const int32_t count = std::min (n - offset, (int32_t) maxBlockSize);
        for (int c = 0; c < numOutputChannels; ++c)
            chunk[c] = outputs[c] + offset;
        renderBlock (chunk, count);
    }
}

void SynthEngine::renderBlock (float* const* outputs, int32_t n)
{
    // Only the first n samples of each bus are read this block.
    for (int k = 0; k < numSendEffects; ++k)
    {
        std::fill_n (busLeft (k), n, 0.0f);
        std::fill_n (busRight (k), n, 0.0f);
    }

    // Layers: render, feed the send buses from the pre-fader signal, then apply
    // the fader in place.
    for (int i = 0; i < numLayers; ++i)
    {
        auto& layer = *layers[(size_t) i];
        float* left = layerLeft (i);
        float* right = layerRight (i);
        layer.render (left, right, n);

        if (! layer.isActive())
        {
            std::fill_n (left, n, 0.0f);
            std::fill_n (right, n, 0.0f);
            continue;
        }

        const auto& gains = layerSendGains[(size_t) i];
        for (int k = 0; k < numSendEffects; ++k)
        {
            if (effectOn[(size_t) k] == 0)
                continue;
            const float e = gains[(size_t) k];
            float* bl = busLeft (k);
            float* br = busRight (k);
            for (int32_t s = 0; s < n; ++s)
            {
                bl[s] += left[s] * e + guard;
                br[s] += right[s] * e + guard;
            }
        }

        const float f = gains[3];
        float peakLeft = 0.0f, peakRight = 0.0f;
        for (int32_t s = 0; s < n; ++s)
        {
            left[s] = left[s] * f + guard;
            right[s] = right[s] * f + guard;
            peakLeft = std::max (peakLeft, std::abs (left[s]));
            peakRight = std::max (peakRight, std::abs (right[s]));
        }
        meterPeak[(size_t) i] = std::max (meterPeak[(size_t) i], peakLeft);
        meterPeak[(size_t) (8 + i)] = std::max (meterPeak[(size_t) (8 + i)], peakRight);
    }

    if (shouldProcessEffect (0))
        reverbEffect->process (busLeft (0), busRight (0), n);
    if (shouldProcessEffect (1))
        delayEffect->process (busLeft (1), busRight (1), n);
    if (shouldProcessEffect (2))
        chorusEffect->process (busLeft (2), busRight (2), n);

    for (int i = 0; i < numLayers; ++i)
    {
        if (! layers[(size_t) i]->isActive())
            continue;
        const float* left = layerLeft (i);
        const float* right = layerRight (i);
        float* outLeft = outputs[2 * i];
        float* outRight = outputs[2 * i + 1];
        for (int32_t s = 0; s < n; ++s)
        {
            outLeft[s] += left[s] * masterGain;
            outRight[s] += right[s] * masterGain;
        }
    }

    // Returns, meters and clip lamps.
    float panRight[numSendEffects], panLeft[numSendEffects];
    for (int k = 0; k < numSendEffects; ++k)
    {
        panRight[k] = std::min (returnPan[(size_t) k], 1.0f);
        panLeft[k] = std::min (2.0f - returnPan[(size_t) k], 1.0f);
    }
    const float decay = context.slowSmoothingF;

    for (int32_t s = 0; s < n; ++s)
    {
        for (size_t j = 0; j < meterPeak.size(); ++j)
        {
            float& p = meterPeak[j];
            p = p - p * decay + guard;
        }

        float returns[6];
        for (int k = 0; k < numSendEffects; ++k)
        {
            float* bl = busLeft (k);
            float* br = busRight (k);
            const float l = bl[s], r = br[s];
            const float fader = returnFader[(size_t) k];
            const float outL = (l * panLeft[k] + r * (1.0f - panRight[k])) * fader;
            const float outR = (r * panRight[k] + l * (1.0f - panLeft[k])) * fader;
            bl[s] = outL;
            br[s] = outR;
            outputs[16 + 2 * k][s] += outL * masterGain;
            outputs[17 + 2 * k][s] += outR * masterGain;
            returns[2 * k] = outL;
            returns[2 * k + 1] = outR;
        }

        for (size_t j = 0; j < returnClip.size(); ++j)
        {
            if (returns[j] > 1.0f)
                returnClip[j] = 1.0f;
            returnClip[j] = std::max (returnClip[j], 0.0f) - clipDecayStep;
        }
        for (size_t j = 0; j < layerClip.size(); ++j)
        {
            if (meterPeak[j] > 1.5f)
                layerClip[j] = 1.0f;
            layerClip[j] = std::max (layerClip[j], 0.0f) - clipDecayStep;
        }
    }

    for (size_t j = 0; j < 16; ++j)
    {
        publishedLevels[j].exchange (floatBits (EngineUnits::meterDisplay (meterPeak[j])));
        publishedLayerClips[j].exchange (layerClip[j] > 0.5f ? 1u : 0u);
    }
    for (size_t j = 0; j < returnClip.size(); ++j)
        publishedReturnClips[j].exchange (returnClip[j] > 0.5f ? 1u : 0u);
    for (int i = 0; i < numLayers; ++i)
    {
        const auto& voice = layers[(size_t) i]->getVoice (0);
        publishedLfoLamps[(size_t) (2 * i)].exchange (voice.lfo1Phase < 3.1415927f ? 1u : 0u);
        publishedLfoLamps[(size_t) (2 * i + 1)].exchange (voice.lfo2Phase < 3.1415927f ? 1u : 0u);
    }
}

//==============================================================================
void SynthEngine::getLayerLevels (float* out16) const noexcept
{
    for (size_t j = 0; j < 16; ++j)
        out16[j] = bitsToFloat (publishedLevels[j].load());
}

void SynthEngine::getLayerClipFlags (uint8_t* out16) const noexcept
{
    for (size_t j = 0; j < 16; ++j)
        out16[j] = publishedLayerClips[j].load() == 1u ? 1 : 0;
}

void SynthEngine::getLfoLampFlags (uint8_t* out16) const noexcept
{
    for (size_t j = 0; j < 16; ++j)
        out16[j] = publishedLfoLamps[j].load() == 1u ? 1 : 0;
}

void SynthEngine::getReturnClipFlags (bool* out6) const noexcept
{
    for (size_t j = 0; j < 6; ++j)
        out6[j] = publishedReturnClips[j].load() == 1u;
}
