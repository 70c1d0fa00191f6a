#include "engine/SynthEngine.h"

#include "effects/DecimatorTables.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/MixLaws.h"
#include "dsp/ResetFade.h"
#include "dsp/Smoothing.h"
#include "engine/FourSamples.h"
#include "engine/LayerSettingLaw.h"
#include "engine/LayerVoiceParams.h"
#include "engine/MixKernels.h"
#include "engine/SendEffectSettingLaw.h"
#include "engine/SwitchingSettings.h"
#include "engine/SynthLayer.h"
#include "engine/SynthVoice.h"
#include "parameters/ParameterIds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

using namespace EngineUnits;

// A layer renders one of the engine's pieces at a time, and its insert rack
// keeps a dry copy of a whole piece while a switch dips.
static_assert (LayerInsertRack::maxBlock >= SynthEngine::maxBlockSize);
static_assert (OutputPairSwitches::maxBlock >= SynthEngine::maxBlockSize
               && OutputPairSwitches::numSources == SynthEngine::numSources
               && OutputPairSwitches::numLayers == SynthEngine::numLayers
               && 2 * OutputPairSwitches::numPairs == SynthEngine::numOutputChannels);

namespace
{
// A send gain under -100 dB feeds nothing anyone hears: an effect switched
// off stops taking the send there, which otherwise settles just off zero.
constexpr float audibleSend = 1.0e-5f;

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

// Only the audio thread writes these slots, so a value already there needs no
// exchange (each is a full barrier, and most blocks change no slot). True
// when the slot changed.
bool publish (std::atomic<uint32_t>& slot, uint32_t value) noexcept
{
    if (slot.load (std::memory_order_relaxed) == value)
        return false;
    slot.exchange (value);
    return true;
}

// Applies x = step (x) up to count times. The step depends on x alone, so once
// it leaves every bit of x as it was, all later ones do too and the loop ends.
template <typename Step>
float stepUntilSettled (float x, int32_t count, Step&& step) noexcept
{
    for (int32_t s = 0; s < count; ++s)
    {
        const float next = step (x);
        if (floatBits (next) == floatBits (x))
            break;
        x = next;
    }
    return x;
}

// Four samples at a time, each with the same operations as alone (the
// compiler keeps these loops scalar, not knowing the buffers apart).
using FourSamples::Four;
using FourSamples::FourBits;
using FourSamples::load;
using FourSamples::store;

// out[s] += x[s] * y[s]
void addProducts (float* out, const float* x, const float* y, int32_t n) noexcept
{
    int32_t s = 0;
    for (; s + 4 <= n; s += 4)
        store (out + s, load (out + s) + load (x + s) * load (y + s));
    for (; s < n; ++s)
        out[s] += x[s] * y[s];
}

// out[s] += k * y[s]
void addScaled (float* out, float k, const float* y, int32_t n) noexcept
{
    int32_t s = 0;
    for (; s + 4 <= n; s += 4)
        store (out + s, load (out + s) + k * load (y + s));
    for (; s < n; ++s)
        out[s] += k * y[s];
}

// A layer's fader by a run of factors, in place: x[s] = x[s] * g[s] + guard,
// four samples at a time. Returns the largest magnitude of the faded samples,
// at least peak (a NaN never wins, as with std::max).
float fadeByRun (float* x, const float* g, int32_t n, float peak) noexcept
{
    Four peaks { peak, peak, peak, peak };
    int32_t s = 0;
    for (; s + 4 <= n; s += 4)
    {
        const Four y = load (x + s) * load (g + s) + guard;
        store (x + s, y);
        const Four a = (Four) ((FourBits) y & 0x7fffffff);
        peaks = peaks < a ? a : peaks;
    }
    for (int l = 0; l < 4; ++l)
        peak = std::max (peak, peaks[l]);
    for (; s < n; ++s)
    {
        x[s] = x[s] * g[s] + guard;
        peak = std::max (peak, std::abs (x[s]));
    }
    return peak;
}

// A sounding layer's gliding gains (sends 0-2, fader 3) over a block: the four
// glide as the lanes of one vector, each as alone, and stay in it while the
// samples are written. Sends add into cleared buses; a null bus is off. Out of
// line so that its run buffer stays out of the frame the voices render under,
// on host threads with small stacks.
[[gnu::noinline]] Four glideLayerGains (Four g, Four to, float glide, float* left, float* right, int32_t n,
                                        float* const* sendLeft, float* const* sendRight, float& peakLeft,
                                        float& peakRight) noexcept
{
    using EngineUnits::guard;
    constexpr int numSends = SynthEngine::numSendEffects;
    const bool sends = std::any_of (sendLeft, sendLeft + numSends, [] (const float* bus) { return bus != nullptr; });
    // Without sends only the fader counts: its run of factors is stepped
    // ahead, then applied four samples at a time.
    constexpr int32_t run = 64;
    float faderRun[run];
    for (int32_t start = 0; ! sends && start < n; start += run)
    {
        const int32_t m = std::min (run, n - start);
        for (int32_t s = 0; s < m; ++s)
        {
            g = Smoothing::approach (g, to, glide);
            faderRun[s] = g[3];
        }
        peakLeft = fadeByRun (left + start, faderRun, m, peakLeft);
        peakRight = fadeByRun (right + start, faderRun, m, peakRight);
    }
    for (int32_t s = 0; sends && s < n; ++s)
    {
        g = Smoothing::approach (g, to, glide);
        const float l = left[s], r = right[s];
        for (int e = 0; e < numSends; ++e)
        {
            if (sendLeft[e] == nullptr)
                continue;
            sendLeft[e][s] += l * g[e] + guard;
            sendRight[e][s] += r * g[e] + guard;
        }
        const float fadedLeft = l * g[3] + guard, fadedRight = r * g[3] + guard;
        left[s] = fadedLeft;
        right[s] = fadedRight;
        peakLeft = std::max (peakLeft, std::abs (fadedLeft));
        peakRight = std::max (peakRight, std::abs (fadedRight));
    }
    return g;
}

// The fader and the output's add in one pass (see MixKernels): a steady
// master is read once.
float fadeAddAndPeak (float* out, const float* x, float g, const float* master, bool steady, float peak, int32_t n) noexcept
{
    const auto& kernels = mixKernels();
    return steady ? kernels.fadeAddAndPeakSteady (out, x, g, master[0], peak, n)
                  : kernels.fadeAddAndPeakRamp (out, x, g, master, peak, n);
}

// One send effect's return over a block: panned and faded, written back to
// its bus and added into its outputs times the master, each sample as alone.
// A fader at rest is the same factor throughout, for the mixing loop. Gives
// the last sample of each channel above 1, or -1. A steady master is read
// from master[0] alone.
std::pair<int32_t, int32_t> renderReturn (float* bl, float* br, float* ol, float* orr, const float* master, bool masterSteady,
                                          MixKernels::ReturnFactors f, float& fader, float target, float glide,
                                          int32_t n) noexcept
{
    int32_t lastLeft = -1, lastRight = -1;
    if (floatBits (Smoothing::approach (fader, target, glide)) == floatBits (fader))
    {
        f.fader = fader;
        const uint32_t lit = mixKernels().restingReturn (bl, br, ol, orr, master, masterSteady, f, n);
        const auto lastAbove = [n] (const float* x) {
            int32_t i = n - 1;
            while (! (x[i] > 1.0f))
                --i;
            return i;
        };
        return { (lit & 1u) != 0 ? lastAbove (bl) : -1, (lit & 2u) != 0 ? lastAbove (br) : -1 };
    }
    for (int32_t s = 0; s < n; ++s)
    {
        fader = Smoothing::approach (fader, target, glide);
        const auto out = MixLaws::returnOutput (f.balance, bl[s], br[s], fader);
        bl[s] = out.left;
        br[s] = out.right;
        const float m = master[masterSteady ? 0 : s];
        ol[s] += out.left * m;
        orr[s] += out.right * m;
        lastLeft = out.left > 1.0f ? s : lastLeft;
        lastRight = out.right > 1.0f ? s : lastRight;
    }
    return { lastLeft, lastRight };
}

// The State parameter of each send effect: switched off, the effect takes its
// layers' sends on until their gains have glided out (mixLayer).
constexpr std::array<int32_t, SynthEngine::numSendEffects> stateSettings { ParameterId::fx1State, ParameterId::fx2State,
                                                                           ParameterId::fx3State };
static_assert (holdsAsDeclared (SwitchDip::sends, stateSettings), "every send effect's switch is declared, and held here");

// The send effect 0..2 that a State parameter switches, or -1 for any other index.
int effectOfState (int32_t index) noexcept
{
    for (int k = 0; k < SynthEngine::numSendEffects; ++k)
        if (index == stateSettings[(size_t) k])
            return k;
    return -1;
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

    layerBuffers.allocate ((size_t) numLayers * 2 * maxBlockSize);
    busBuffers.allocate ((size_t) numSendEffects * 2 * maxBlockSize);
    masterRamp.allocate ((size_t) maxBlockSize);
    returnBalance.fill (MixLaws::balanceAt (0.0f));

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

void SynthEngine::awaitSharedTables() { DecimatorTables::get(); }

//==============================================================================
void SynthEngine::prepare (double sampleRate, int32_t blockSize)
{
    const std::scoped_lock resizing (resizeLock);
    context.setSampleRate (sampleRate);
    layerBuffers.zero();
    busBuffers.zero();
    clipDecayStep = (float) (context.inverseRateRatio * 2e-5);
    // A new rate decays the meters at another pace, to other resting values.
    metersResting = 0;
    returnClipsResting = false;
    // Processing starts at the settings; only later changes glide.
    smoothedMasterGain = masterGain;
    smoothedReturnFader = returnFader;
    smoothedSendGains = layerSendGains;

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
    returnSwitches.prepare (sendEffects(), sampleRate);
    outputSwitches.prepare (sampleRate);
    // The lines are fresh: those of an effect that is on are faulted in here.
    for (int k = 0; k < numSendEffects; ++k)
        if (effectOn[(size_t) k] != 0)
            populateEffect (k);
}

void SynthEngine::prefault (int32_t index, float value)
{
    const int effect = effectOfState (index);
    if (effect < 0 || ! isOn (value))
        return;
    const std::scoped_lock resizing (resizeLock);
    populateEffect (effect);
    // The buses are written only once a layer sends.
    busBuffers.populate();
}

void SynthEngine::prefaultLayers (uint32_t layerBits)
{
    const std::scoped_lock resizing (resizeLock);
    masterRamp.populate();
    layerBuffers.populate();
    busBuffers.populate();
    outputSwitches.populate();
    for (int i = 0; i < numLayers; ++i)
        if ((layerBits & layerSource (i)) != 0)
            layers[(size_t) i]->populate();
}

void SynthEngine::populateEffect (int effect) const noexcept
{
    if (effect == 0)
        reverbEffect->populate();
    else if (effect == 1)
        delayEffect->populate();
    else
        chorusEffect->populate();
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
    // A silent layer takes new gains at once; only a sounding one glides.
    if (! layers[i]->isActive())
        smoothedSendGains[i] = layerSendGains[i];
}

uint32_t SynthEngine::getSoundingSources() const noexcept
{
    uint32_t sounding = 0;
    for (int i = 0; i < numLayers; ++i)
        if (layers[(size_t) i]->isActive())
            sounding |= 1u << i;
    const bool rings[numSendEffects] = { reverbEffect->isActive(), delayEffect->isActive(), chorusEffect->isActive() };
    for (int k = 0; k < numSendEffects; ++k)
        if (rings[k])
            sounding |= 1u << (numLayers + k);
    return sounding;
}

bool SynthEngine::isSilent() const noexcept
{
    for (const auto& layer : layers)
        if (layer->isActive())
            return false;
    return ! reverbEffect->isActive() && ! delayEffect->isActive() && ! chorusEffect->isActive();
}

bool SynthEngine::setGlobalParameter (int32_t index, float y)
{
    if (ParameterGroups::returnStrips.contains (index))
        setReturnStripParameter (index, y);
    else if (const auto* law = SendEffectSettingLaw::find (index))
    {
        // The settings whose coefficients depend on the rate are kept to be applied again.
        if (index == ParameterId::fx1EarlyAttenuation)
            earlyAttenuation = y;
        else if (index == ParameterId::fx1LateAttenuation)
            lateAttenuation = y;
        else if (index == ParameterId::fx3HiPass)
            chorusHighPass = y;
        law->apply (sendEffects(), y);
    }
    else
        return setMixParameter (index, y);
    return true;
}

void SynthEngine::setReturnStripParameter (int32_t index, float y)
{
    // The three return strips share one layout of seven parameters, FX 1 first:
    // each is handled as its FX 1 counterpart.
    constexpr int stripSize = ParameterId::fx2Paning - ParameterId::fx1Paning;
    static_assert (ReturnPathSwitches::eqSettings[1] == ParameterId::fx1Eq + stripSize
                       && ReturnPathSwitches::eqSettings[2] == ParameterId::fx1Eq + 2 * stripSize,
                   "each return's EQ switch waits in the dip of its own return");
    const int effect = (index - ParameterId::fx1Paning) / stripSize;
    const auto k = (size_t) effect;
    ReturnStripEq& strip = effect == 0   ? reverbEffect->returnStripEq()
                           : effect == 1 ? delayEffect->returnStripEq()
                                         : chorusEffect->returnStripEq();
    switch (ParameterId::fx1Paning + (index - ParameterId::fx1Paning) % stripSize)
    {
        case ParameterId::fx1Paning:
            returnPan[k] = 2.0f * y;
            returnBalance[k] = MixLaws::balanceAt (returnPan[k]);
            break;
        case ParameterId::fx1Fader:
            returnFader[k] = EngineUnits::faderGain (y);
            if (isSilent())
                smoothedReturnFader[k] = returnFader[k];
            break;
        case ParameterId::fx1Eq: returnSwitches.setEq (sendEffects(), effect, isOn (y), returnSounds (effect)); break;
        case ParameterId::fx1EqLow: strip.setLow (y); break;
        case ParameterId::fx1EqMid: strip.setMid (y); break;
        case ParameterId::fx1EqMidFrq: strip.setMidFrequency (midFrequency (y)); break;
        default: strip.setHigh (y); break;
    }
}

bool SynthEngine::setMixParameter (int32_t index, float y)
{
    switch (index)
    {
        case ParameterId::masterVolume:
            masterGain = EngineUnits::masterGain (y);
            if (isSilent())
                smoothedMasterGain = masterGain;
            break;

        case ParameterId::fx1State:
        case ParameterId::fx2State:
        case ParameterId::fx3State:
        {
            effectOn[(size_t) effectOfState (index)] = isOn (y) ? 1 : 0;
            for (int i = 0; i < numLayers; ++i)
                updateSendGains (i);
            break;
        }

        case ParameterId::selectedLayer: selectedLayer = std::clamp (roundIndex (7.0f * y), 0, numLayers - 1); break;
        case ParameterId::testSound:
            if (isOn (y))
            {
                layers[(size_t) selectedLayer]->strip.testToneOn = true;
                testSoundLayer = selectedLayer;
            }
            else
                layers[(size_t) testSoundLayer]->strip.testToneOn = false;
            break;

        default: return false;
    }
    return true;
}

void SynthEngine::setSoundQuality (int32_t value)
{
    if (value != 0 && value != 1)
        return;
    // Every layer's voices switch their filters, each sounding layer in its dip.
    const auto& law = *LayerSettingLaw::find (ParameterId::soundQuality);
    for (auto& layer : layers)
        layer->applySetting (law, (float) value, false);
}

void SynthEngine::setRetriggerMode (int32_t value)
{
    if (value != 0 && value != 1)
        return;
    for (auto& layer : layers)
        layer->allocator.retriggerMode = value;
}

//==============================================================================
bool SynthEngine::setLayerParameter (int32_t layerIndex, int32_t local, float y, bool applyToVoices)
{
    if (layerIndex < 0 || layerIndex >= numLayers)
        return false;
    auto& layer = *layers[(size_t) layerIndex];
    if (layer.setVoiceParameter (local, y, applyToVoices) || layer.inserts.setParameter (local, y, applyToVoices))
        return true;
    // Sound Quality has a row too, but is the engine's own setting.
    if (const auto* law = LayerSettingLaw::find (local); law != nullptr && local != ParameterId::soundQuality)
    {
        layer.applySetting (*law, y, applyToVoices);
        return true;
    }

    // The layer's place in the engine's mix: its fader and sends.
    const auto i = (size_t) layerIndex;
    switch (local)
    {
        case ParameterId::fader: faderGain[i] = EngineUnits::faderGain (y); break;
        case ParameterId::preFader: preFader[i] = isOn (y) ? 1 : 0; break;
        case ParameterId::fx1Send:
        case ParameterId::fx2Send:
        case ParameterId::fx3Send: sendLevel[(size_t) (local - ParameterId::fx1Send)][i] = y; break;
        default: return false;
    }
    updateSendGains (layerIndex);
    return true;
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

void SynthEngine::setVowel (int32_t layer, int slot, int32_t vowel)
{
    if (layer >= 0 && layer < numLayers)
        layers[(size_t) layer]->inserts.vowelFilterInsert.setVowel (slot, vowel);
}

void SynthEngine::setVocalType (int32_t layer, int32_t type)
{
    if (layer >= 0 && layer < numLayers)
        layers[(size_t) layer]->inserts.vowelFilterInsert.setVocalType (type);
}

void SynthEngine::setFilterMode (int32_t layer, int32_t mode)
{
    if (layer >= 0 && layer < numLayers && layers[(size_t) layer]->filterMode != mode)
        layers[(size_t) layer]->setFilterMode (mode);
}

void SynthEngine::setPolyphonyMode (int32_t layer, int32_t mode)
{
    if (layer >= 0 && layer < numLayers)
        layers[(size_t) layer]->allocator.setPolyphonyMode (mode);
}

void SynthEngine::setVoiceCount (int32_t layer, int32_t count)
{
    if (layer < 0 || layer >= numLayers)
        return;
    auto& allocator = layers[(size_t) layer]->allocator;
    allocator.setVoiceCount (count);
    allocator.updateUnisono();
}

void SynthEngine::releaseSustainPedal (int32_t layer)
{
    if (layer >= 0 && layer < numLayers)
        layers[(size_t) layer]->allocator.setSustainPedal (false);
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

void SynthEngine::silenceLayer (int32_t layer)
{
    layers[(size_t) layer]->clear();
    clearLayerLines (layer);
    outputSwitches.finish (layer);
}

void SynthEngine::setOutputPair (int32_t source, int32_t pair)
{
    if (source < 0 || source >= numSources)
        return;
    const bool sounding = source < numLayers ? layers[(size_t) source]->isActive() : returnSounds (source - numLayers);
    outputSwitches.setPair (source, pair, sounding);
}

void SynthEngine::clearLayerLines (int32_t layer)
{
    auto& l = *layers[(size_t) layer];
    l.strip.clear();
    if (auto* insert = l.inserts.currentInsert)
        insert->clear();
    l.inserts.getModulatedDelay().clear();
}

void SynthEngine::reset (uint32_t layerBits)
{
    for (int k = 0; k < numSendEffects; ++k)
        returnSwitches.finish (sendEffects(), k);
    for (int source = 0; source < numSources; ++source)
        outputSwitches.finish (source);
    reverbEffect->clear();
    delayEffect->clear();
    chorusEffect->clear();
    for (int i = 0; i < numLayers; ++i)
        if ((layerBits & layerSource (i)) != 0)
        {
            layers[(size_t) i]->resetVoices();
            layers[(size_t) i]->clear();
        }
    // The layer and bus buffers are left alone: every block writes what it
    // reads of them first, and sweeping them all would fault in unused pages.
}

//==============================================================================
bool SynthEngine::shouldProcessEffect (int32_t effect) const noexcept
{
    // A switched-off effect gets silent buses; once its tail has ended it is
    // skipped, and its return stays silent.
    return effectOn[(size_t) effect] != 0 || returnSounds (effect);
}

bool SynthEngine::returnSounds (int32_t effect) const noexcept
{
    if (effect == 0)
        return reverbEffect->isActive();
    if (effect == 1)
        return delayEffect->isActive();
    return chorusEffect->isActive();
}

void SynthEngine::render (float* const* outputs, int32_t n)
{
    // One shared "nothing fades", not a copy on the audio thread's stack:
    // some hosts give that thread little of it.
    static constexpr FadeGains none {};
    render (outputs, n, none);
}

void SynthEngine::render (float* const* outputs, int32_t n, const FadeGains& fade)
{
    // The strips, inserts and send effects run with denormals flushed, as the voices do.
    juce::ScopedNoDenormals noDenormals;
    float* chunk[numOutputChannels];
    for (int offset = 0; offset < n; offset += maxBlockSize)
    {
        const int32_t count = std::min (n - offset, (int32_t) maxBlockSize);
        for (int c = 0; c < numOutputChannels; ++c)
            chunk[c] = outputs[c] + offset;
        renderBlock (chunk, count, fade, offset);
    }
}

// What the stages of one block share: the buses that hold this block's sum and
// this block's master gain. Only the first n samples of each bus are read this
// block, and only once a layer sends or an effect runs: a silent block leaves
// them alone. A bus holds this block's sum once cleared or set by its first send.
struct SynthEngine::BlockMix
{
    int32_t n;
    float* master; // this block's master gain, sample by sample or at master[0]
    const FadeGains* fade;
    int32_t fadeOffset; // the block's first sample in the render the fade's places count from
    bool masterSteady = false; // the whole block holds smoothedMasterGain
    bool masterRampFilled = false;
    bool busHolds[numSendEffects] = {};
    // A layer sent to the bus this block.
    bool sentTo[numSendEffects] = {};
    bool busesSilent = true;
};

inline void SynthEngine::applyFade (const BlockMix& block, int source, float* left, float* right) noexcept
{
    const auto& fade = *block.fade;
    if ((fade.sources & (1u << source)) != 0)
        ResetFade::apply (left, right, block.n, fade.position[(size_t) source] + block.fadeOffset, fade.length);
}

void SynthEngine::renderBlock (float* const* outputs, int32_t n, const FadeGains& fade, int32_t fadeOffset)
{
    BlockMix block { n, masterRamp.data(), &fade, fadeOffset };
    stepMasterGain (block);
    for (int i = 0; i < numLayers; ++i)
        mixLayer (i, outputs, block);
    runSendEffects (block);
    mixReturns (outputs, block);
    publishDisplay();
}

inline __attribute__ ((always_inline)) void SynthEngine::clearBus (BlockMix& block, int k) noexcept
{
    if (block.busHolds[k])
        return;
    std::fill_n (busLeft (k), block.n, 0.0f);
    std::fill_n (busRight (k), block.n, 0.0f);
    block.busHolds[k] = true;
}

inline __attribute__ ((always_inline)) void SynthEngine::clearBuses (BlockMix& block) noexcept
{
    for (int k = 0; k < numSendEffects; ++k)
        clearBus (block, k);
}

inline __attribute__ ((always_inline)) void SynthEngine::fillMasterRamp (BlockMix& block) noexcept
{
    if (! block.masterRampFilled)
        std::fill (block.master + 1, block.master + block.n, smoothedMasterGain);
    block.masterRampFilled = true;
}

inline __attribute__ ((always_inline)) void SynthEngine::stepMasterGain (BlockMix& block) noexcept
{
    const float glide = context.smoothingF;
    float* master = block.master;
    for (int32_t s = 0; s < block.n; ++s)
    {
        const float next = Smoothing::approach (smoothedMasterGain, masterGain, glide);
        if (floatBits (next) == floatBits (smoothedMasterGain))
        {
            // Settled: the rest of the block holds it. A block steady from its
            // start mostly reads the one value, so the ramp waits to be asked for.
            block.masterSteady = s == 0;
            if (block.masterSteady)
                master[0] = smoothedMasterGain;
            else
                std::fill (master + s, master + block.n, smoothedMasterGain);
            break;
        }
        smoothedMasterGain = next;
        master[s] = smoothedMasterGain;
    }
    block.masterRampFilled = ! block.masterSteady;
}

// A layer: render, feed the send buses from the pre-fader signal, then apply the
// fader in place; the four gains glide together, sample by sample.
inline __attribute__ ((always_inline)) void SynthEngine::mixLayer (int i, float* const* outputs, BlockMix& block)
{
    auto& layer = *layers[(size_t) i];
    float* left = layerLeft (i);
    float* right = layerRight (i);
    const int32_t n = block.n;
    // What an inactive layer puts out is never read: not asked for, not cleared.
    layer.render (left, right, n, false);

    const auto& target = layerSendGains[(size_t) i];
    auto& gains = smoothedSendGains[(size_t) i];
    if (! layer.isActive())
    {
        // Nothing sounds, so the gains and the output pair may take their settings at once.
        gains = target;
        outputSwitches.finish (i);
        return;
    }
    // The whole layer fades, what it sends with what it plays.
    applyFade (block, i, left, right);
    // An effect switched off still takes the layer's send while its gain
    // fades out: cut at once, its input would step (a chorus's at its output).
    bool sendOn[numSendEffects];
    for (size_t e = 0; e < numSendEffects; ++e)
        sendOn[e] = effectOn[e] != 0 || std::abs (gains[e]) > audibleSend;
    const bool sends = sendOn[0] || sendOn[1] || sendOn[2];
    for (int e = 0; e < numSendEffects; ++e)
        block.sentTo[e] = block.sentTo[e] || sendOn[e];
    block.busesSilent = block.busesSilent && ! sends;
    const float glide = context.smoothingF;
    float peakLeft = 0.0f, peakRight = 0.0f;
    const auto [outLeft, outRight] = outputSwitches.target (outputs, i, n);
    bool gainsSettled = true;
    for (size_t j = 0; j < gains.size(); ++j)
        gainsSettled = gainsSettled && floatBits (Smoothing::approach (gains[j], target[j], glide)) == floatBits (gains[j]);
    if (gainsSettled)
    {
        // Gains at rest: the sends and the fader take the same factor on
        // every sample, so they run a send at a time with nothing carried over.
        for (int e = 0; e < numSendEffects; ++e)
        {
            if (! sendOn[e])
                continue;
            mixKernels().addSend (busLeft (e), left, gains[(size_t) e], ! block.busHolds[e], n);
            mixKernels().addSend (busRight (e), right, gains[(size_t) e], ! block.busHolds[e], n);
            block.busHolds[e] = true;
        }
        // The faded layer goes straight into its outputs: each output still
        // takes its layers' adds in the layers' order, before any return.
        peakLeft = fadeAddAndPeak (outLeft, left, gains[3], block.master, block.masterSteady, peakLeft, n);
        peakRight = fadeAddAndPeak (outRight, right, gains[3], block.master, block.masterSteady, peakRight, n);
    }
    else
    {
        static_assert (std::tuple_size_v<std::remove_reference_t<decltype (gains)>> == 4);
        // Gliding gains add sample by sample into cleared buses.
        float* sendLeft[numSendEffects];
        float* sendRight[numSendEffects];
        for (int e = 0; e < numSendEffects; ++e)
        {
            if (sendOn[e])
                clearBus (block, e);
            sendLeft[e] = sendOn[e] ? busLeft (e) : nullptr;
            sendRight[e] = sendOn[e] ? busRight (e) : nullptr;
        }
        const Four g = glideLayerGains (load (gains.data()), load (target.data()), glide, left, right, n, sendLeft, sendRight,
                                        peakLeft, peakRight);
        store (gains.data(), g);
        fillMasterRamp (block);
        addProducts (outLeft, left, block.master, n);
        addProducts (outRight, right, block.master, n);
    }
    if (outputSwitches.isMoving (i))
        outputSwitches.addMoving (outputs, i, n);
    raiseMeters (i, peakLeft, peakRight);
}

inline __attribute__ ((always_inline)) void SynthEngine::raiseMeters (int i, float peakLeft, float peakRight) noexcept
{
    for (const auto& [j, peak] : { std::pair { (size_t) i, peakLeft }, std::pair { (size_t) (8 + i), peakRight } })
    {
        const float raised = std::max (meterPeak[j], peak);
        if (floatBits (raised) == floatBits (meterPeak[j]))
            continue;
        meterPeak[j] = raised;
        metersResting &= ~(1u << j);
        metersUnpublished |= 1u << j;
    }
}

// The stages after the layers stay out of line: their locals would otherwise
// sit in renderBlock's frame, under the voices, on a host's small stack.
__attribute__ ((noinline)) void SynthEngine::runSendEffects (BlockMix& block)
{
    const SendEffects effects = sendEffects();
    for (int k = 0; k < numSendEffects; ++k)
    {
        // A bus some layer still sends to runs through its effect, whose
        // switch has just gone off.
        if (! shouldProcessEffect (k) && ! block.sentTo[k])
        {
            returnSwitches.finish (effects, k);
            outputSwitches.finish (numLayers + k);
            continue;
        }
        block.busesSilent = false;
        clearBuses (block);
        returnSwitches.process (effects, k, busLeft (k), busRight (k), block.n);
        applyFade (block, numLayers + k, busLeft (k), busRight (k));
    }
}

// The returns, meters and clip lamps.
__attribute__ ((noinline)) void SynthEngine::mixReturns (float* const* outputs, BlockMix& block) noexcept
{
    const int32_t n = block.n;
    bool anyLayerActive = false;
    for (const auto& layer : layers)
        anyLayerActive = anyLayerActive || layer->isActive();
    // The quiet returns read the ramp where the master is not held.
    const bool masterHeld = block.masterSteady && std::isfinite (smoothedMasterGain);
    if (block.busesSilent && ! masterHeld)
        fillMasterRamp (block);
    if (block.busesSilent && renderQuietReturns (outputs, n, anyLayerActive, masterHeld))
        return;
    clearBuses (block);
    // Each return, then its lamps: each lamp lights at its channel's last
    // sample past full scale and decays on from there, as sample by sample.
    const float lampStep = clipDecayStep;
    for (int k = 0; k < numSendEffects; ++k)
    {
        const MixKernels::ReturnFactors pan { returnBalance[(size_t) k], 0.0f };
        const auto [outLeft, outRight] = outputSwitches.target (outputs, numLayers + k, n);
        const auto lastLit = renderReturn (busLeft (k), busRight (k), outLeft, outRight, block.master, block.masterSteady, pan,
                                           smoothedReturnFader[(size_t) k], returnFader[(size_t) k], context.smoothingF, n);
        if (outputSwitches.isMoving (numLayers + k))
            outputSwitches.addMoving (outputs, numLayers + k, n);
        for (const auto& [j, last] :
             { std::pair { (size_t) (2 * k), lastLit.first }, std::pair { (size_t) (2 * k + 1), lastLit.second } })
            returnClip[j] = stepUntilSettled (last >= 0 ? 1.0f : returnClip[j], last >= 0 ? n - last : n,
                                              [lampStep] (float c) { return std::max (c, 0.0f) - lampStep; });
    }
    returnClipsResting = false;
    returnClipsUnpublished = true;
    // The meters follow their own law whatever the returns do.
    stepMeters (n);
}

inline __attribute__ ((always_inline)) void SynthEngine::publishDisplay() noexcept
{
    bool changed = false;
    // A meter and lamp as they were when last published publish the same again.
    for (uint32_t unpublished = std::exchange (metersUnpublished, 0u); unpublished != 0; unpublished &= unpublished - 1)
    {
        const auto j = (size_t) std::countr_zero (unpublished);
        const float level = EngineUnits::meterDisplay (meterPeak[j]);
        // A settled meter still wanders in its last bits; only a step a meter
        // can show counts as a change. A level as published before is none:
        // it was checked then against the same level shown.
        if (publish (publishedLevels[j], floatBits (level)) && std::abs (level - levelsShown[j]) >= shownLevelStep)
        {
            levelsShown[j] = level;
            changed = true;
        }
        if (publish (publishedLayerClips[j], layerClip[j] > 0.5f ? 1u : 0u))
            changed = true;
    }
    if (std::exchange (returnClipsUnpublished, false))
        for (size_t j = 0; j < returnClip.size(); ++j)
            if (publish (publishedReturnClips[j], returnClip[j] > 0.5f ? 1u : 0u))
                changed = true;
    for (int i = 0; i < numLayers; ++i)
    {
        const auto& voice = layers[(size_t) i]->getVoice (0);
        if (publish (publishedLfoLamps[(size_t) (2 * i)], voice.lfo1Phase < 3.1415927f ? 1u : 0u))
            lfoLampsChanged |= 1u << (2 * i);
        if (publish (publishedLfoLamps[(size_t) (2 * i + 1)], voice.lfo2Phase < 3.1415927f ? 1u : 0u))
            lfoLampsChanged |= 1u << (2 * i + 1);
    }
    displayChanged |= changed;
}

void SynthEngine::stepMeters (int32_t n) noexcept
{
    // Each meter and its clip lamp decay sample by sample until they settle.
    // The ones still moving run four side by side; a lane that has settled
    // stays as it is, so stepping it on with the others changes nothing.
    static_assert (std::tuple_size_v<decltype (meterPeak)> == std::tuple_size_v<decltype (layerClip)>);
    const float decay = context.slowSmoothingF;
    const float step = clipDecayStep;
    // One step of four meters and their lamps, as each takes it alone.
    const auto next = [decay, step] (Four p, Four clip) {
        const Four nextPeak = Smoothing::decayPeak (p, decay);
        Four nextClip = nextPeak > 1.5f ? Four { 1.0f, 1.0f, 1.0f, 1.0f } : clip;
        nextClip = (nextClip < 0.0f ? Four {} : nextClip) - step;
        return std::pair { nextPeak, nextClip };
    };

    // The meters a step would move, each pair of peak and lamp once: equal
    // pairs take equal steps (as the meters of the silent layers do), so the
    // first of them is stepped and the others copy it. Resting ones stay.
    if (n <= 0)
        return;
    const auto sameBits = [] (float a, float b) { return floatBits (a) == floatBits (b); };
    std::array<uint8_t, 16> moving; // the first meter of each moving pair
    std::array<uint8_t, 16> twin; // of a moving meter: where in moving its pair is
    size_t count = 0;
    uint32_t movingMeters = 0;
    for (uint32_t unsettled = ~metersResting & allMeters; unsettled != 0; unsettled &= unsettled - 1)
    {
        const auto j = (size_t) std::countr_zero (unsettled);
        const float p = meterPeak[j], clip = layerClip[j];
        const auto [nextPeak, nextClip] = next (Four { p, p, p, p }, Four { clip, clip, clip, clip });
        if (sameBits (nextPeak[0], p) && sameBits (nextClip[0], clip))
        {
            metersResting |= 1u << j;
            continue;
        }
        size_t d = 0;
        while (d < count && ! (sameBits (meterPeak[moving[d]], p) && sameBits (layerClip[moving[d]], clip)))
            ++d;
        if (d == count)
            moving[count++] = (uint8_t) j;
        twin[j] = (uint8_t) d;
        movingMeters |= 1u << j;
    }
    for (size_t first = 0; first < count; first += 4)
    {
        // Lanes past the last moving meter repeat it.
        size_t lane[4];
        for (size_t l = 0; l < 4; ++l)
            lane[l] = moving[std::min (first + l, count - 1)];
        Four p { meterPeak[lane[0]], meterPeak[lane[1]], meterPeak[lane[2]], meterPeak[lane[3]] };
        Four clip { layerClip[lane[0]], layerClip[lane[1]], layerClip[lane[2]], layerClip[lane[3]] };
        // Lamps at their resting value and peaks in 0..1.5, which a decay step
        // cannot leave: only the peaks move, so they step alone. A settled peak
        // stepped on keeps its bits, so the block runs to its end unchecked.
        const Four clipNext = (clip < 0.0f ? Four {} : clip) - step;
        const FourBits clipRests = (FourBits) clipNext == (FourBits) clip;
        const FourBits peakLow = (p >= 0.0f) & (p <= 1.5f);
        if (decay >= 0.0f && decay <= 1.0f && (clipRests[0] & clipRests[1] & clipRests[2] & clipRests[3]) != 0
            && (peakLow[0] & peakLow[1] & peakLow[2] & peakLow[3]) != 0)
        {
            float peaks[4] = { p[0], p[1], p[2], p[3] };
            mixKernels().decayPeaks (peaks, decay, n);
            p = Four { peaks[0], peaks[1], peaks[2], peaks[3] };
            for (size_t l = 0; l < 4; ++l)
                meterPeak[lane[l]] = p[l];
            continue;
        }
        for (int32_t s = 0; s < n; ++s)
        {
            const auto [nextPeak, nextClip] = next (p, clip);
            FourBits same = ((FourBits) nextPeak == (FourBits) p) & ((FourBits) nextClip == (FourBits) clip);
            if ((same[0] & same[1] & same[2] & same[3]) != 0)
                break;
            p = nextPeak;
            clip = nextClip;
        }
        for (size_t l = 0; l < 4; ++l)
        {
            meterPeak[lane[l]] = p[l];
            layerClip[lane[l]] = clip[l];
        }
    }
    for (uint32_t copies = movingMeters; copies != 0; copies &= copies - 1)
    {
        const auto j = (size_t) std::countr_zero (copies);
        meterPeak[j] = meterPeak[moving[twin[j]]];
        layerClip[j] = layerClip[moving[twin[j]]];
    }
    metersUnpublished |= movingMeters;
}

bool SynthEngine::renderQuietReturns (float* const* outputs, int32_t n, bool anyLayerActive, bool masterHeld) noexcept
{
    // Silent buses with settled return faders put out one value each (a zero
    // whose sign follows the fader's); every meter and lamp then follows its
    // own recurrence, stepped until it settles. The same values as sample by
    // sample, taken per block.
    const float glide = context.smoothingF;
    MixLaws::Stereo<float> quietReturn[numSendEffects];
    for (int k = 0; k < numSendEffects; ++k)
    {
        const float fader = smoothedReturnFader[(size_t) k];
        if (floatBits (Smoothing::approach (fader, returnFader[(size_t) k], glide)) != floatBits (fader))
            return false;
        quietReturn[k] = MixLaws::returnOutput (returnBalance[(size_t) k], 0.0f, 0.0f, fader);
        if (! (quietReturn[k].left == 0.0f) || ! (quietReturn[k].right == 0.0f))
            return false;
    }

    // The returns are zeros, and nobody reads the buses before the next block
    // clears them. Adding a zero (times a finite master) changes only a -0
    // output, which the caller's cleared buffers cannot hold while no layer
    // sounds: then the outputs are left alone.
    const float* master = masterRamp.data();
    const bool outputsUntouched = ! anyLayerActive && masterHeld;
    // With the master held, each return adds one zero throughout; a zero added
    // again changes nothing, and +0 then -0 gives what +0 alone gives, so each
    // channel the returns share takes one zero: +0 where any of them brings it.
    std::array<float*, 2 * numSendEffects> channels {};
    std::array<float, 2 * numSendEffects> zeros {};
    size_t channelCount = 0;
    for (int k = 0; k < numSendEffects && ! outputsUntouched; ++k)
    {
        const auto [outL, outR] = quietReturn[k];
        const auto [returnLeft, returnRight] = outputSwitches.target (outputs, numLayers + k, n);
        if (! masterHeld)
        {
            addScaled (returnLeft, outL, master, n);
            addScaled (returnRight, outR, master, n);
            continue;
        }
        const auto addZero = [&] (float* channel, float zero) {
            size_t c = 0;
            while (c < channelCount && channels[c] != channel)
                ++c;
            if (c == channelCount)
                channels[channelCount++] = channel;
            else if (std::signbit (zero))
                return;
            zeros[c] = zero;
        };
        addZero (returnLeft, outL * smoothedMasterGain);
        addZero (returnRight, outR * smoothedMasterGain);
    }
    mixKernels().addConstants (channels.data(), zeros.data(), (int32_t) channelCount, n);

    const float step = clipDecayStep;
    for (size_t j = 0; ! returnClipsResting && j < returnClip.size(); ++j)
    {
        const float clip = returnClip[j];
        returnClip[j] = stepUntilSettled (clip, n, [step] (float c) { return std::max (c, 0.0f) - step; });
        returnClipsUnpublished = returnClipsUnpublished || floatBits (returnClip[j]) != floatBits (clip);
    }
    // Lamps that no step moved rest: the next blocks need not look again.
    returnClipsResting = ! returnClipsUnpublished;
    stepMeters (n);
    return true;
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
