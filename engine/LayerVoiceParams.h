#pragma once

#include <cstdint>

// The converted voice settings of one layer, shared by the layer and its 32
// voices. Written under the engine lock by the parameter dispatch and the
// layer's setters; read by the voices at render time.
struct LayerVoiceParams
{
    uint8_t normalQuality = 0; // 1: "Normal" sound quality, 0: "High"
    float vcoModulation = 0.0f;
    int32_t vcoModulationSource = 0; // 0 LFO1, 1 LFO2, 2 ENV1, 3 ENV2
    float vcoRange = 0.0f; // semitones: 0, 12, 24, 36
    uint8_t vcoRangeFilterAffect = 0;
    float sawVolume = 0.0f;
    float sqrVolume = 1.0f;
    float subVolume = 0.0f;
    float noiseVolume = 0.0f;
    uint8_t sawEnv = 0;
    uint8_t sqrEnv = 0;
    uint8_t subEnv = 0;
    uint8_t noiseEnv = 0;
    uint8_t superSaw = 0;
    float superSawDetune = 0.0f; // semitones
    float superSawAmount = 0.0f;
    float superSawRatios[8] {};
    float superSawGains[8] {};
    float superSawNorm = 0.0f;
    int32_t noiseType = 0; // 0 White, 1 Pink, 2 Brown
    uint8_t vcoTracking = 1;
    float vcoFrequency = 0.0f; // key units
    uint8_t vcoSyncMode = 0;
    float vcoSyncOffset = 0.0f; // semitones
    float vcoSyncMix = 0.0f;
    float vcoPulseWidth = 0.0f;
    float vcoPulseModulation = 0.0f;
    int32_t vcoPulseModulationSource = 0; // 0 LFO1, 1 LFO2, 2 ENV1, 3 ENV2
    uint8_t env1Polarity = 0; // 1 Pos
    int32_t env1TriggerSource = 0; // 0 Trigger, 1 Gate, 2 LFO1, 3 LFO2
    float env1Attack = 0.0f;
    float env1Decay = 0.0f;
    float env1Sustain = 0.0f;
    float env1Release = 0.0f;
    uint8_t env2Polarity = 0;
    int32_t env2TriggerSource = 0;
    float env2Attack = 0.0f;
    float env2Decay = 0.0f;
    float env2Sustain = 0.0f;
    float env2Release = 0.0f;
    int32_t vcaSource = 0; // 0 ENV1, 1 ENV2, 2 Gate, 3 LFO2xENV2
    int32_t filterType = 0; // 0 LP, 1 BP, 2 HP
    float vcfFrequency = 0.0f; // key units
    float vcfEnv1 = 0.0f; // semitones
    float vcfEnv2 = 0.0f;
    float vcfLfo1 = 0.0f;
    float vcfLfo2 = 0.0f;
    float lfo1Frequency = 0.0f; // Hz, or the ratio to the note frequency with keyboard tracking
    float lfo1RateSetting = 0.0f;
    int32_t lfo1Waveform = 0; // 0 Triangle, 1 Sqr, 2 Saw Up, 3 Saw Down, 4 Random, 5 Noise
    uint8_t lfo1KeyboardTrack = 0;
    uint8_t lfo1Sync = 0;
    float lfo2Frequency = 0.0f;
    float lfo2RateSetting = 0.0f;
    int32_t lfo2Waveform = 0;
    uint8_t lfo2KeyboardTrack = 0;
    uint8_t lfo2Sync = 0;
    float benderVco = 0.0f; // semitones
    float benderVcf = 0.0f; // semitones
    float modulationVco = 0.0f; // semitones
    float modulationVcf = 0.0f;
    float vcfResonance = 0.0f;
    float vcfResonanceEnv2 = 0.0f;
    float vcfResonanceLfo2 = 0.0f;
    float vcfKeyboard = 0.0f;
    float vcfKeyboardCentre = 0.0f; // 24 x vcfKeyboard: the follow is centred two octaves up
    int32_t portamentoMode = 0; // 0 Off, 1 On, 2 Auto
    int32_t lfo1Reset = 0; // 0 Trigger, 1 Gate, 2 Arpe, 3 None
    int32_t lfo2Reset = 0;
    uint8_t lfo1Mono = 0;
    uint8_t lfo2Mono = 0;

    // The layer's current wheel positions, which every voice glides towards.
    float pitchBend = 0.0f; // -1 .. 1
    float modulationWheel = 0.0f; // 0 .. 1
};
