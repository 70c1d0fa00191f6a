// Every factory preset of the repository, handed to the shipped Morvanta.so
// as host state and played as a musician tries it: half a second after the
// load, a phrase that suits its kind and folder, held notes across its range
// and their releases, chords at rising velocities and at the host rates a
// player meets, and a full bend. Judged by K-weighted loudness, peaks, the
// pitch of held notes, touch and colour, each preset alone and the library as
// a whole.
#include "PluginRig.h"
#include "support/SoundMeasures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
using namespace pluginrig;
namespace sm = soundmeasures;

std::vector<juce::File> factoryPresets (const juce::String& folder)
{
    auto files = juce::File (MORVANTA_FACTORY_PRESETS).getChildFile (folder).findChildFiles (juce::File::findFiles, true);
    files.sort();
    return { files.begin(), files.end() };
}

juce::String categoryOf (const juce::File& file) { return file.getParentDirectory().getFileName(); }
juce::String nameOf (const juce::File& file) { return file.getFileNameWithoutExtension(); }
bool isGlobal (const juce::File& file) { return file.getFileExtension() == ".vkprst"; }

void addValue (juce::XmlElement& state, const juce::String& name, const juce::String& value)
{
    auto* param = state.createNewChildElement ("param");
    param->setAttribute ("name", name);
    param->setAttribute ("value", value);
}

// A timbre or arpeggiator preset names template parameters: as layer 1's.
void addAsLayerOne (const juce::XmlElement& preset, juce::XmlElement& state)
{
    for (auto* param : preset.getChildWithTagNameIterator ("param"))
        addValue (state, "Layer 1 " + param->getStringAttribute ("name"), param->getStringAttribute ("value"));
    if (auto* extra = preset.getChildByName ("ExtraData"))
        if (auto* matrix = extra->getChildByName ("ModulationMatrix"))
        {
            auto* matrices = state.createNewChildElement ("ExtraData")->createNewChildElement ("ModulationMatrixes");
            auto* copy = new juce::XmlElement (*matrix);
            copy->setAttribute ("layer", 0);
            matrices->addChildElement (copy);
        }
}

// A plain short pluck on layer 1 that the arpeggiator and effect presets play.
void addTestPluck (juce::XmlElement& state)
{
    addValue (state, "Layer 1 Volume", "0.4");
    addValue (state, "Layer 1 Polyphony Voices", "4");
    addValue (state, "Layer 1 VCF Frequency", "0.6");
    addValue (state, "Layer 1 VCA Source", "ENV2");
    addValue (state, "Layer 1 ENV2 Attack", "0.0");
    addValue (state, "Layer 1 ENV2 Decay", "0.2");
    addValue (state, "Layer 1 ENV2 Sustain", "0.0");
    addValue (state, "Layer 1 ENV2 Release", "0.1");
}

// The host state that plays a preset file of its kind on layer 1; effect
// presets get the test pluck, feeding their effect (switched on or not).
juce::XmlElement stateFor (const juce::File& file, bool effectOn = true)
{
    juce::XmlElement state ("PluginState");
    state.setAttribute ("application", "Morvanta");
    auto preset = juce::parseXML (file);
    EXPECT_NE (preset, nullptr) << file.getFullPathName();
    if (preset == nullptr)
        return state;

    const auto ext = file.getFileExtension();
    if (ext == ".vkprst")
    {
        auto* sound = new juce::XmlElement (*preset);
        sound->setAttribute ("name", "ParametersState");
        state.addChildElement (sound);
        return state;
    }

    auto* sound = state.createNewChildElement ("Preset");
    sound->setAttribute ("name", "ParametersState");
    // A timbre, a pattern or an effect is judged by its own level: the
    // master at full, as no global preset sets it lower.
    addValue (*sound, "Master Volume", "1.0");
    if (ext == ".vktmbr")
        addAsLayerOne (*preset, *sound);
    else if (ext == ".vkarpe")
    {
        addTestPluck (*sound);
        addAsLayerOne (*preset, *sound);
    }
    else
    {
        for (auto* param : preset->getChildWithTagNameIterator ("param"))
            addValue (*sound, param->getStringAttribute ("name"), param->getStringAttribute ("value"));
        const auto fx = ext == ".vkfx1" ? juce::String ("1") : juce::String ("2");
        addValue (*sound, "FX " + fx + " State", effectOn ? "on" : "off");
        addValue (*sound, "Layer 1 FX" + fx + " Send", "1.0");
        addTestPluck (*sound);
    }
    return state;
}

struct Note
{
    int key, velocity;
    double on, off;
};

// What a player would try, and how long the sound may ring on after it.
struct Phrase
{
    std::vector<Note> notes;
    double ringSeconds = 2.5;
    // When the pitch wheel goes fully up, if it does.
    double bendAt = -1.0;

    double lastOff() const
    {
        double last = 0.0;
        for (auto& n : notes)
            last = juce::jmax (last, n.off);
        return last;
    }

    Phrase at (int velocity) const
    {
        auto p = *this;
        for (auto& n : p.notes)
            n.velocity = velocity;
        return p;
    }
};

Phrase line (std::initializer_list<int> keys, double step, double length, double ring)
{
    Phrase p;
    double t = 0.0;
    for (int k : keys)
    {
        p.notes.push_back ({ k, 100, t, t + length });
        t += step;
    }
    p.ringSeconds = ring;
    return p;
}

Phrase chord (const std::vector<int>& keys, double held, double ring, int velocity = 100)
{
    Phrase p;
    for (int k : keys)
        p.notes.push_back ({ k, velocity, 0.0, held });
    p.ringSeconds = ring;
    return p;
}

// A global preset: a bass note and a chord held under a short melody, so
// splits, stacks, arpeggios and velocity layers all sound.
Phrase globalPhrase()
{
    Phrase p;
    for (int k : { 36, 55, 60, 64 })
        p.notes.push_back ({ k, 100, 0.0, 2.0 });
    for (const auto& [k, on] : { std::pair { 72, 0.5 }, std::pair { 76, 1.0 }, std::pair { 79, 1.5 } })
        p.notes.push_back ({ k, 100, on, on + 0.45 });
    p.ringSeconds = 8.0;
    return p;
}

// What each folder is played with: its phrase, the chord its touch is judged
// by, and the range of keys it is made for.
struct Category
{
    Phrase phrase;
    std::vector<int> chord;
    int lowKey, highKey;
};

const Category& categoryFor (const juce::File& file)
{
    static const Phrase chordPhrase = chord ({ 48, 55, 60, 64 }, 1.0, 2.5);
    static const std::map<juce::String, Category> timbres {
        { "Bass", { line ({ 36, 43, 41, 31 }, 0.4, 0.35, 2.5), { 36, 43 }, 28, 55 } },
        { "Lead", { line ({ 60, 67, 64, 72 }, 0.4, 0.35, 2.5), { 60, 67 }, 55, 84 } },
        { "Pad", { chord ({ 48, 55, 60, 64 }, 2.0, 5.0), { 48, 55, 60, 64 }, 43, 79 } },
        { "Strings", { chord ({ 48, 55, 60, 64 }, 2.0, 5.0), { 48, 55, 60, 64 }, 43, 79 } },
        { "Keys", { chordPhrase, { 48, 55, 60, 64 }, 43, 79 } },
        { "Organ", { chordPhrase, { 48, 55, 60, 64 }, 43, 79 } },
        { "Brass", { chordPhrase, { 48, 55, 60, 64 }, 43, 79 } },
        { "Effects", { chord ({ 48, 55, 60 }, 1.5, 5.0), { 48, 55, 60 }, 48, 72 } },
        { "Pluck", { line ({ 60, 64, 67, 72 }, 0.25, 0.2, 2.5), { 60, 64, 67 }, 55, 84 } },
        { "Bells", { line ({ 60, 67, 72, 76 }, 0.3, 0.25, 5.0), { 60, 67, 72 }, 60, 96 } },
    };
    // Global presets share one phrase; the folder gives the range.
    static const std::vector<int> globalChord { 36, 55, 60, 64 };
    static const std::map<juce::String, Category> globals {
        { "Bass", { globalPhrase(), globalChord, 28, 55 } },    { "Lead", { globalPhrase(), globalChord, 55, 84 } },
        { "Pad", { globalPhrase(), globalChord, 43, 79 } },     { "Keys", { globalPhrase(), globalChord, 43, 79 } },
        { "Pluck", { globalPhrase(), globalChord, 55, 84 } },   { "Split", { globalPhrase(), globalChord, 36, 84 } },
        { "Stack", { globalPhrase(), globalChord, 43, 79 } },   { "Arpeggio", { globalPhrase(), globalChord, 48, 72 } },
        { "Effects", { globalPhrase(), globalChord, 48, 72 } },
    };
    static const Category none {};
    const auto& table = isGlobal (file) ? globals : timbres;
    const auto found = table.find (categoryOf (file));
    return found != table.end() ? found->second : none;
}

// Noise and a falling zap have no pitch to check.
bool isPitched (const juce::File& file)
{
    return ! juce::StringArray { "Noise Sweep", "Wind Gust", "Laser Zap" }.contains (nameOf (file));
}

// Basses meant to carry only their fundamental; every other keeps enough
// upper harmonics to be heard on small speakers.
bool isSubBass (const juce::File& file) { return juce::StringArray { "Round Sub", "Deep Sine" }.contains (nameOf (file)); }

constexpr double tempo = 120.0;
constexpr int blockSize = 512;
// The silence after the load, before the first note.
constexpr double lead = 0.5;
constexpr float silence = 0.001f; // -60 dBFS
// Longer than the gap between two echoes of any delay, so a render never
// ends between them.
const int silenceWindow = (int) (1.0 * rate);

int samplesOf (double seconds, double sampleRate = rate) { return (int) (seconds * sampleRate); }

// Renders the phrase for the given seconds after half a second of silence
// (not returned: the audio starts at the first note); with stopWhenSilent,
// it ends early once a whole second after the last note-off stays below
// silence, so most presets need not run to their ring limit.
juce::AudioBuffer<float> render (const juce::XmlElement& state, const Phrase& phrase, double seconds, bool stopWhenSilent = false,
                                 double sampleRate = rate)
{
    auto p = loadMorvanta();
    if (p == nullptr)
        return {};
    restoreState (*p, state);
    p->setTempo (tempo);
    p->setPlaying (true);
    p->prepare (sampleRate, blockSize);

    const auto at = [sampleRate] (double t) { return samplesOf (t, sampleRate); };
    const int start = at (lead);
    juce::MidiBuffer midi;
    for (const auto& n : phrase.notes)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8) n.velocity), start + at (n.on));
        midi.addEvent (juce::MidiMessage::noteOff (1, n.key), start + at (n.off));
    }
    if (phrase.bendAt >= 0.0)
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), start + at (phrase.bendAt));
    const int total = start + at (seconds), lastOff = start + at (phrase.lastOff());
    const int quietWindow = at (1.0);
    juce::AudioBuffer<float> all (2, total);
    all.clear();
    int done = 0, quietSince = -1;
    while (done < total)
    {
        const int n = juce::jmin (blockSize, total - done);
        juce::MidiBuffer block;
        block.addEvents (midi, done, n, -done);
        auto out = run (*p, n, block);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, done, out, ch, 0, n);
        const bool quiet = done >= lastOff && peak (out, 0, 0, n) < silence && peak (out, 1, 0, n) < silence;
        quietSince = quiet ? (quietSince < 0 ? done : quietSince) : -1;
        done += n;
        if (stopWhenSilent && quietSince >= 0 && done - quietSince >= quietWindow)
            break;
    }
    juce::AudioBuffer<float> played (2, juce::jmax (0, done - start));
    for (int ch = 0; ch < 2; ++ch)
        played.copyFrom (ch, 0, all, ch, start, played.getNumSamples());
    return played;
}

double decibels (double x) { return 20.0 * std::log10 (juce::jmax (x, 1.0e-12)); }

float peakOf (const juce::AudioBuffer<float>& b, int start, int end)
{
    return juce::jmax (peak (b, 0, start, end), peak (b, 1, start, end));
}

double rms (const juce::AudioBuffer<float>& b, int start, int end)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < end; ++i)
            sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (sum / (2.0 * juce::jmax (1, end - start)));
}

double loudnessOf (const juce::AudioBuffer<float>& b, double sampleRate = rate)
{
    return sm::loudness (b.getReadPointer (0), b.getReadPointer (1), b.getNumSamples(), sampleRate);
}

sm::Spectrum spectrumOf (const juce::AudioBuffer<float>& b, int start, int end)
{
    end = juce::jmin (end, b.getNumSamples());
    return sm::Spectrum (b.getReadPointer (0, start), b.getReadPointer (1, start), end - start, rate);
}

// How much quieter the sound is summed to mono, (L + R) / 2 on both sides.
double monoLossDb (const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> mono (2, b.getNumSamples());
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float m = 0.5f * (b.getSample (0, i) + b.getSample (1, i));
        mono.setSample (0, i, m);
        mono.setSample (1, i, m);
    }
    return loudnessOf (b) - loudnessOf (mono);
}

// One key held for two seconds and let go: its loudness, and while it is held
// the pitch of its strongest line and its colour; the RMS contour (20 ms
// frames, relative to the loudest) from the key down until it has died away.
struct HeldNote
{
    double lufs = sm::silentLufs, strongestHz = 0.0, centroidHz = 0.0, shareAbove8k = 0.0, releaseStepDb = 0.0;
    std::vector<double> bands, contourDb;
};

constexpr double heldSeconds = 2.0, heldTail = 0.8;

// The steepest fall of a release: from the peak of 2.5 ms of sound to the
// peak of the 2.5 ms that start 5 ms after it, wherever the first lies above
// -70 dBFS (a waveform's own swing costs at most some 15 dB at a low key).
double steepestFallDb (const juce::AudioBuffer<float>& b, int from)
{
    const int window = samplesOf (0.0025), hop = samplesOf (0.0005);
    const float audible = 0.000316f, floor = 1.0e-6f; // -70 and -120 dBFS
    double steepest = 0.0;
    for (int t = juce::jmax (from, window); t + 2 * window <= b.getNumSamples(); t += hop)
    {
        const float before = peakOf (b, t - window, t);
        if (before > audible)
            steepest =
                juce::jmax (steepest, decibels (before) - decibels (juce::jmax (floor, peakOf (b, t + window, t + 2 * window))));
    }
    return steepest;
}

HeldNote playHeld (const juce::File& file, int key)
{
    const auto audio = render (stateFor (file), chord ({ key }, heldSeconds, 0.0), heldSeconds + heldTail);
    HeldNote h;
    if (audio.getNumSamples() == 0)
        return h;
    h.lufs = loudnessOf (audio);
    const auto spectrum = spectrumOf (audio, 0, samplesOf (heldSeconds));
    h.strongestHz = spectrum.strongestLineHz();
    h.centroidHz = spectrum.centroidHz();
    h.shareAbove8k = spectrum.fractionAbove (8000.0);
    h.bands = spectrum.thirdOctaveLevels();
    h.releaseStepDb = steepestFallDb (audio, samplesOf (heldSeconds));

    const int frame = samplesOf (0.02);
    for (int start = 0; start + frame <= audio.getNumSamples(); start += frame)
        h.contourDb.push_back (decibels (rms (audio, start, start + frame)));
    const double top = *std::max_element (h.contourDb.begin(), h.contourDb.end());
    for (auto& x : h.contourDb)
        x = juce::jmax (x - top, -60.0);
    return h;
}

// The category's chord held at rising velocities: a harder chord is never
// quieter, and a firm one (110) against a soft one (55) sounds louder or
// brighter.
constexpr int touchVelocities[] { 30, 55, 110, 127 };
constexpr size_t soft = 1, firm = 2;
constexpr double touchHeld = 1.0, touchTail = 0.5;
// A drop no one hears, as a saturating insert may give between two velocities.
constexpr double quieterAtMost = 0.1;

struct Touch
{
    std::vector<double> lufs, centroidHz;

    double stepDb() const { return lufs.size() > firm ? lufs[firm] - lufs[soft] : 0.0; }
    double brightening() const
    {
        return centroidHz.size() > firm && centroidHz[soft] > 0.0 ? centroidHz[firm] / centroidHz[soft] : 0.0;
    }
    // Brighter clearly: the spectral centroid a third of an octave or more higher.
    bool responds() const { return stepDb() >= 3.0 || brightening() >= std::pow (2.0, 1.0 / 3.0); }

    // The most loudness lost from one velocity to the next harder one.
    double worstDropDb() const
    {
        double worst = 0.0;
        for (size_t i = 1; i < lufs.size(); ++i)
            worst = juce::jmax (worst, lufs[i - 1] - lufs[i]);
        return worst;
    }
};

Touch playTouch (const juce::File& file)
{
    Touch t;
    for (int velocity : touchVelocities)
    {
        const auto audio =
            render (stateFor (file), chord (categoryFor (file).chord, touchHeld, 0.0, velocity), touchHeld + touchTail);
        if (audio.getNumSamples() == 0)
            return t;
        t.lufs.push_back (loudnessOf (audio));
        t.centroidHz.push_back (spectrumOf (audio, 0, samplesOf (touchHeld)).centroidHz());
    }
    return t;
}

// A global preset's level: its phrase at a moderate velocity, with what of
// its echoes and reverb the gates keep.
constexpr double globalTail = 3.0;

juce::AudioBuffer<float> playGlobalPhrase (const juce::File& file)
{
    const auto phrase = globalPhrase();
    return render (stateFor (file), phrase, phrase.lastOff() + globalTail);
}

// The phrase of the preset's kind and folder at full velocity, rung out.
juce::AudioBuffer<float> playHard (const juce::File& file, const Phrase& phrase)
{
    const double seconds = phrase.lastOff() + phrase.ringSeconds + (double) silenceWindow / rate;
    return render (stateFor (file), phrase.at (127), seconds, true);
}

Phrase phraseFor (const juce::File& file)
{
    const auto ext = file.getFileExtension();
    if (ext == ".vkarpe")
        return chord ({ 60, 64, 67 }, 2.0, 2.0);
    if (ext == ".vkfx1" || ext == ".vkfx2")
        return chord ({ 48, 55, 60, 64 }, 0.2, 8.0);
    return categoryFor (file).phrase;
}

// Five keys from the bottom to the top of the range.
std::vector<int> keysAcross (const Category& c)
{
    std::vector<int> keys;
    for (int i = 0; i < 5; ++i)
        keys.push_back (c.lowKey + (int) std::lround ((c.highKey - c.lowKey) * i / 4.0));
    return keys;
}

// Finite, not over -1 dBFS at full velocity, no DC (the mean over at least
// the first second, as a note's start may leave a short swing to one side),
// silent from at most the ring limit after the last note-off on (which the
// silent second that ends the render shows) and no weaker in mono.
void checkPlayedHard (const juce::File& file, const juce::AudioBuffer<float>& audio, const Phrase& phrase)
{
    const int n = audio.getNumSamples();
    ASSERT_GT (n, silenceWindow);
    bool finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            finite = finite && std::isfinite (audio.getSample (ch, i));
    ASSERT_TRUE (finite);

    EXPECT_LE (decibels (peakOf (audio, 0, n)), -1.0) << "over -1 dBFS at velocity 127";
    EXPECT_GT (loudnessOf (audio), -40.0) << "hardly heard";
    const int held = juce::jmin (n, samplesOf (juce::jmax (1.0, phrase.lastOff())));
    for (int ch = 0; ch < 2; ++ch)
    {
        double sum = 0.0;
        for (int i = 0; i < held; ++i)
            sum += audio.getSample (ch, i);
        EXPECT_LT (std::abs (sum / held), 0.002) << "DC offset on channel " << ch;
    }
    EXPECT_LT (decibels (peakOf (audio, n - silenceWindow, n)), decibels (silence))
        << "still sounds " << phrase.ringSeconds << " s after the last note-off";
    if (isGlobal (file) || file.getFileExtension() == ".vktmbr")
    {
        EXPECT_LE (monoLossDb (audio), 3.0) << "loses in mono";
    }
}

// Held keys across the range: each sounds its own pitch (the strongest line
// on a harmonic of the key or of an octave or two below it), none is more
// than 20 dB below another, and none ends in a step when let go: at most
// 40 dB down in 5 ms.
void checkKeys (const juce::File& file)
{
    double loudest = sm::silentLufs, softest = 0.0;
    for (int key : keysAcross (categoryFor (file)))
    {
        const auto h = playHeld (file, key);
        std::printf ("key %3d: %6.1f LUFS, strongest line %8.1f Hz, %4.0f cents from a harmonic, release falls %.0f dB in 5 ms\n",
                     key, h.lufs, h.strongestHz, sm::centsFromHarmonic (h.strongestHz, sm::keyHz (key)), h.releaseStepDb);
        loudest = juce::jmax (loudest, h.lufs);
        softest = juce::jmin (softest, h.lufs);
        EXPECT_LE (h.releaseStepDb, 40.0) << "key " << key << " ends in a step when let go";
        if (isPitched (file))
        {
            EXPECT_LE (sm::centsFromHarmonic (h.strongestHz, sm::keyHz (key)), 80.0)
                << "key " << key << " (" << sm::keyHz (key) << " Hz) sounds strongest at " << h.strongestHz << " Hz";
        }
    }
    EXPECT_LE (loudest - softest, 20.0) << "uneven across the keys: " << softest << " to " << loudest << " LUFS";
}

// A C2-G2 line keeps a twentieth of its energy above 250 Hz, where small
// speakers still play it.
void checkBassLine (const juce::File& file)
{
    const auto audio = render (stateFor (file), line ({ 36, 38, 40, 41, 43 }, 0.4, 0.35, 0.0), 2.0);
    ASSERT_GT (audio.getNumSamples(), 0);
    EXPECT_GE (spectrumOf (audio, 0, audio.getNumSamples()).fractionAbove (250.0), 0.05) << "inaudible on small speakers";
}

// An arpeggiator pattern or an effect preset plays the test pluck; an effect
// must be heard after the pluck has gone, no more than 26 dB below it.
void checkEffectHeard (const juce::File& file, const juce::AudioBuffer<float>& audio, const Phrase& phrase)
{
    const auto dry = render (stateFor (file, false), phrase, 1.2);
    const int from = samplesOf (0.4), to = samplesOf (1.0);
    ASSERT_GE (juce::jmin (audio.getNumSamples(), dry.getNumSamples()), to);
    EXPECT_LT (rms (dry, from, to), 1.0e-4);
    EXPECT_GT (rms (audio, from, to), 0.05 * rms (audio, 0, samplesOf (0.2))) << "the effect is not heard";
}

// What a player plays next, at a moderate and at full velocity: a wide and a
// close four-note voicing, and one key struck eight times fast. A global
// preset keeps 1 dB below full scale; a timbre, at master volume 1.0, does
// not pass it.
void checkChords (const juce::File& file)
{
    Phrase repeats;
    for (int i = 0; i < 8; ++i)
        repeats.notes.push_back ({ 60, 100, 0.12 * i, 0.12 * i + 0.06 });
    const std::pair<const char*, Phrase> voicings[] {
        { "wide", chord ({ 55, 67, 71, 74 }, 0.8, 0.0) },
        { "close", chord ({ 60, 64, 67, 71 }, 0.8, 0.0) },
        { "repeats", repeats },
    };
    const double ceilingDb = isGlobal (file) ? -1.0 : 0.0;
    for (const auto& [name, voicing] : voicings)
        for (int velocity : { 80, 127 })
        {
            const auto audio = render (stateFor (file), voicing.at (velocity), voicing.lastOff() + 1.0);
            ASSERT_GT (audio.getNumSamples(), 0);
            const double peakDb = decibels (peakOf (audio, 0, audio.getNumSamples()));
            std::printf ("%s chord at velocity %d: peak %.1f dBFS\n", name, velocity, peakDb);
            EXPECT_LE (peakDb, ceilingDb) << name << " chord at velocity " << velocity;
        }
}

// A noise sound's level is a new draw with every chord (its noise, a random
// LFO's steps): 5 dB and more apart at one rate, so it is judged by eight.
bool isNoise (const juce::File& file) { return juce::StringArray { "Noise Sweep", "Wind Gust" }.contains (nameOf (file)); }

// The same chord at velocity 110 at the rates a host may run: at 22.05, 96
// and 192 kHz it stays within full scale, and at 96 and 192 kHz within 3 dB of
// its loudness at 48 kHz (each take judged over its chord and 1.5 s after).
void checkRates (const juce::File& file)
{
    const auto ext = file.getFileExtension();
    const auto once = ext == ".vkarpe" || ext == ".vkfx1" || ext == ".vkfx2" ? phraseFor (file).at (110)
                                                                             : chord (categoryFor (file).chord, 1.0, 0.0, 110);
    // Takes lie far enough apart for each to have died away before the next.
    const int takes = isNoise (file) ? 8 : 1;
    const double judged = once.lastOff() + 1.5, span = judged + 3.0;
    Phrase played;
    for (int take = 0; take < takes; ++take)
        for (auto n : once.notes)
            played.notes.push_back ({ n.key, n.velocity, n.on + take * span, n.off + take * span });
    const auto loudnessOfTakes = [&] (const juce::AudioBuffer<float>& audio, double sampleRate) {
        double power = 0.0;
        for (int take = 0; take < takes; ++take)
        {
            const int from = samplesOf (take * span, sampleRate), size = samplesOf (judged, sampleRate);
            power += std::pow (
                10.0, sm::loudness (audio.getReadPointer (0, from), audio.getReadPointer (1, from), size, sampleRate) / 10.0);
        }
        return 10.0 * std::log10 (power / takes);
    };
    const auto play = [&] (double sampleRate) {
        return render (stateFor (file), played, (takes - 1) * span + judged, false, sampleRate);
    };
    double lufs48 = 0.0;
    for (double sampleRate : { 48000.0, 22050.0, 96000.0, 192000.0 })
    {
        const auto audio = play (sampleRate);
        ASSERT_GT (audio.getNumSamples(), 0);
        const double peakDb = decibels (peakOf (audio, 0, audio.getNumSamples())), lufs = loudnessOfTakes (audio, sampleRate);
        std::printf ("at %.0f Hz: peak %.1f dBFS, %.1f LUFS\n", sampleRate, peakDb, lufs);
        if (sampleRate == 48000.0)
        {
            lufs48 = lufs;
            continue;
        }
        EXPECT_LE (peakDb, 0.0) << "over full scale at " << sampleRate << " Hz";
        if (sampleRate > 48000.0)
        {
            EXPECT_NEAR (lufs, lufs48, 3.0) << "loudness at " << sampleRate << " Hz against 48 kHz";
        }
    }
}

// The whole tone a keyboard, a sequencer and the other instruments assume.
constexpr double libraryBendHalftones = 2.0;

double bendHalftones (const juce::XmlElement& preset, const juce::String& name)
{
    for (auto* param : preset.getChildWithTagNameIterator ("param"))
        if (param->getStringAttribute ("name") == name)
            return param->getStringAttribute ("value").getDoubleValue() * 12.0;
    return 0.192 * 12.0; // the parameter's default
}

// The library bends every layer by a whole tone; a held note of a pitched
// timbre, bent fully up, rises by just that (its strongest line, found again
// within a semitone of where the bend should take it).
void checkBend (const juce::File& file)
{
    const auto preset = juce::parseXML (file);
    ASSERT_NE (preset, nullptr);
    if (isGlobal (file))
    {
        for (auto* param : preset->getChildWithTagNameIterator ("param"))
            if (param->getStringAttribute ("name").endsWith (" Timbre Preset Name"))
            {
                const auto layer = param->getStringAttribute ("name").upToFirstOccurrenceOf (" Timbre", false, false);
                EXPECT_NEAR (bendHalftones (*preset, layer + " Bender VCO"), libraryBendHalftones, 0.01) << layer;
            }
        return;
    }
    const double halftones = bendHalftones (*preset, "Bender VCO");
    EXPECT_NEAR (halftones, libraryBendHalftones, 0.01) << "Bender VCO";
    if (! isPitched (file))
        return;
    // Long frames resolve a cent or two even on a bass's low lines.
    const int key = keysAcross (categoryFor (file))[2], frame = 32768;
    auto bent = chord ({ key }, 2.0, 0.0);
    bent.bendAt = 1.0;
    const auto audio = render (stateFor (file), bent, 2.0);
    ASSERT_GE (audio.getNumSamples(), samplesOf (2.0));
    const auto lineOf = [&] (double from, double to, double low, double high) {
        return sm::Spectrum (audio.getReadPointer (0, samplesOf (from)), audio.getReadPointer (1, samplesOf (from)),
                             samplesOf (to - from), rate, frame)
            .strongestLineHz (low, high);
    };
    const double before = lineOf (0.2, 1.0, 20.0, 1.0e6);
    const double expected = 100.0 * halftones, semitone = std::pow (2.0, 1.0 / 12.0);
    const auto expectedHz = before * std::pow (2.0, expected / 1200.0);
    const double after = lineOf (1.2, 2.0, expectedHz / semitone, expectedHz * semitone);
    const double cents = 1200.0 * std::log2 (after / before);
    std::printf ("full bend on key %d: %.1f Hz to %.1f Hz, %.0f cents\n", key, before, after, cents);
    // Detuned unison voices and a super saw spread a line over a few cents.
    EXPECT_NEAR (cents, expected, 15.0) << "a full bend on key " << key;
}

// Each preset file by its path, which the test's name shortens to the preset's name.
struct FactoryPreset : testing::TestWithParam<std::string>
{};

std::vector<std::string> pathsOf (const juce::String& folder)
{
    std::vector<std::string> paths;
    for (const auto& file : factoryPresets (folder))
        paths.push_back (file.getFullPathName().toStdString());
    return paths;
}

std::string testName (const testing::TestParamInfo<std::string>& info)
{
    return nameOf (juce::File (info.param))
        .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        .toStdString();
}
} // namespace

TEST_P (FactoryPreset, PlaysAsMeant)
{
    const juce::File file (GetParam());
    const auto keepLoaded = loadMorvanta();
    const auto phrase = phraseFor (file);
    ASSERT_FALSE (phrase.notes.empty()) << "no phrase for the category " << categoryOf (file);
    const auto audio = playHard (file, phrase);
    checkPlayedHard (file, audio, phrase);

    const auto ext = file.getFileExtension();
    if (ext == ".vkfx1" || ext == ".vkfx2")
        checkEffectHeard (file, audio, phrase);
    if (isGlobal (file) || ext == ".vktmbr")
    {
        checkKeys (file);
        checkChords (file);
        checkBend (file);
    }
    checkRates (file);
    if (ext == ".vktmbr" && categoryOf (file) == "Bass" && ! isSubBass (file))
        checkBassLine (file);
}

INSTANTIATE_TEST_SUITE_P (Globals, FactoryPreset, testing::ValuesIn (pathsOf ("Presets")), testName);
INSTANTIATE_TEST_SUITE_P (Timbres, FactoryPreset, testing::ValuesIn (pathsOf ("Timbres")), testName);
INSTANTIATE_TEST_SUITE_P (Patterns, FactoryPreset, testing::ValuesIn (pathsOf ("Arpe")), testName);
INSTANTIATE_TEST_SUITE_P (Reverbs, FactoryPreset, testing::ValuesIn (pathsOf ("Reverb")), testName);
INSTANTIATE_TEST_SUITE_P (Delays, FactoryPreset, testing::ValuesIn (pathsOf ("Delay")), testName);

TEST (FactoryLibrary, HoldsEveryKind)
{
    EXPECT_GE (factoryPresets ("Presets").size(), 24u);
    EXPECT_GE (factoryPresets ("Timbres").size(), 64u);
    EXPECT_GE (factoryPresets ("Arpe").size(), 16u);
    EXPECT_GE (factoryPresets ("Reverb").size(), 8u);
    EXPECT_GE (factoryPresets ("Delay").size(), 8u);
}

// Stepping through the global presets needs no hand on the volume: all
// within 6 dB on one phrase.
TEST (FactoryLibrary, GlobalPresetsEvenInLevel)
{
    const auto keepLoaded = loadMorvanta();
    const auto files = factoryPresets ("Presets");
    std::vector<double> levels;
    for (const auto& file : files)
        levels.push_back (loudnessOf (playGlobalPhrase (file)));
    ASSERT_FALSE (levels.empty());
    const auto [softest, loudest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LE (*loudest - *softest, 6.0) << nameOf (files[(size_t) (softest - levels.begin())]) << " at " << *softest << " LUFS, "
                                         << nameOf (files[(size_t) (loudest - levels.begin())]) << " at " << *loudest;
}

// Every global preset is never quieter when played harder, and louder or
// clearly brighter from velocity 55 to 110.
TEST (FactoryLibrary, GlobalPresetsAliveToTouch)
{
    const auto keepLoaded = loadMorvanta();
    for (const auto& file : factoryPresets ("Presets"))
    {
        SCOPED_TRACE (nameOf (file).toStdString());
        const auto t = playTouch (file);
        EXPECT_LE (t.worstDropDb(), quieterAtMost) << "quieter when played harder";
        EXPECT_TRUE (t.responds()) << "velocity " << touchVelocities[soft] << " to " << touchVelocities[firm] << ": "
                                   << t.stepDb() << " dB, centroid x" << t.brightening();
    }
}

namespace
{
double contourDistance (const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = juce::jmin (a.size(), b.size());
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs (a[i] - b[i]);
    return n > 0 ? sum / (double) n : 0.0;
}
} // namespace

// On a held A4 the timbres lie within 12 dB of each other and none is harsh
// (a fifth of its energy above 8 kHz at most). No two sound alike: their
// colours (the third-octave bands of a held A3 and A4 side by side) lie at
// least 2 dB apart, and colour and the A4's contour together 3 dB.
TEST (FactoryLibrary, TimbresEvenAndDistinct)
{
    const auto keepLoaded = loadMorvanta();
    const auto files = factoryPresets ("Timbres");
    std::vector<HeldNote> held;
    std::vector<std::vector<double>> colours;
    for (const auto& file : files)
    {
        held.push_back (playHeld (file, 69));
        EXPECT_LE (held.back().shareAbove8k, 0.2) << nameOf (file) << " is harsh";
        colours.push_back (playHeld (file, 57).bands);
        colours.back().insert (colours.back().end(), held.back().bands.begin(), held.back().bands.end());
    }
    ASSERT_FALSE (held.empty());
    const auto byLevel = [] (const HeldNote& a, const HeldNote& b) { return a.lufs < b.lufs; };
    const auto [softest, loudest] = std::minmax_element (held.begin(), held.end(), byLevel);
    EXPECT_LE (loudest->lufs - softest->lufs, 12.0)
        << nameOf (files[(size_t) (softest - held.begin())]) << " at " << softest->lufs << " LUFS, "
        << nameOf (files[(size_t) (loudest - held.begin())]) << " at " << loudest->lufs;
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j)
        {
            const double colour = sm::colourDistance (colours[i], colours[j]);
            const double contour = contourDistance (held[i].contourDb, held[j].contourDb);
            EXPECT_GE (colour, 2.0) << nameOf (files[i]) << " and " << nameOf (files[j]) << " alike in colour";
            EXPECT_GT (colour + contour, 3.0) << nameOf (files[i]) << " and " << nameOf (files[j]) << " sound alike: colour "
                                              << colour << " dB, contour " << contour << " dB";
        }
}

// A harder chord is never quieter, and at least half the timbres answer
// touch: 3 dB louder or clearly brighter from velocity 55 to 110.
TEST (FactoryLibrary, TimbresAliveToTouch)
{
    const auto keepLoaded = loadMorvanta();
    const auto files = factoryPresets ("Timbres");
    size_t responding = 0;
    for (const auto& file : files)
    {
        const auto t = playTouch (file);
        EXPECT_LE (t.worstDropDb(), quieterAtMost) << nameOf (file) << " is quieter when played harder";
        if (t.responds())
            ++responding;
    }
    EXPECT_GE (2 * responding, files.size()) << responding << " of " << files.size() << " timbres answer touch";
}

// MORVANTA_FACTORY_TABLE=1 prints the library's table: per global preset
// (its phrase) and timbre (a held A4) the loudness and centroid, the peak of
// its phrase at velocity 127, and from velocity 55 to 110 the step in
// loudness and the centroid's ratio. Any other value prints only the presets
// whose names hold it.
TEST (FactoryLibrary, Table)
{
    const char* wanted = std::getenv ("MORVANTA_FACTORY_TABLE");
    if (wanted == nullptr)
        GTEST_SKIP() << "set MORVANTA_FACTORY_TABLE=1 to print the table";
    const auto keepLoaded = loadMorvanta();
    std::printf ("| preset | kind | LUFS | peak dBFS | velocity step dB | centroid Hz | centroid x from 55 to 110 |\n"
                 "|---|---|---|---|---|---|---|\n");
    for (const auto* folder : { "Presets", "Timbres" })
        for (const auto& file : factoryPresets (folder))
        {
            if (juce::String (wanted) != "1" && ! nameOf (file).containsIgnoreCase (wanted))
                continue;
            double lufs, centroid;
            if (isGlobal (file))
            {
                const auto audio = playGlobalPhrase (file);
                lufs = loudnessOf (audio);
                centroid = spectrumOf (audio, 0, audio.getNumSamples()).centroidHz();
            }
            else
            {
                const auto h = playHeld (file, 69);
                lufs = h.lufs;
                centroid = h.centroidHz;
            }
            const auto hard = playHard (file, phraseFor (file));
            const auto touch = playTouch (file);
            std::printf ("| %s | %s | %.1f | %.1f | %.1f | %.0f | %.2f |\n", nameOf (file).toRawUTF8(),
                         isGlobal (file) ? "global" : "timbre", lufs, decibels (peakOf (hard, 0, hard.getNumSamples())),
                         touch.stepDb(), centroid, touch.brightening());
        }
}
