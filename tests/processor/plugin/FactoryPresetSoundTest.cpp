// Every factory preset of the repository, handed to the shipped Morvanta.so
// as host state and played with a phrase that suits its kind and folder: it
// must sound at a sane level, stay finite, carry no DC, and fall silent after
// the last note-off. No two timbres may sound alike.
#include "PluginRig.h"
#include "dsp/MinimumPhase.h"
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <vector>

namespace
{
using namespace pluginrig;

std::vector<juce::File> factoryPresets (const juce::String& folder)
{
    auto files = juce::File (MORVANTA_FACTORY_PRESETS).getChildFile (folder).findChildFiles (juce::File::findFiles, true);
    files.sort();
    return { files.begin(), files.end() };
}

juce::String categoryOf (const juce::File& file) { return file.getParentDirectory().getFileName(); }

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

// What a player would try first, and how long the sound may ring on.
struct Phrase
{
    std::vector<Note> notes;
    double ringSeconds = 2.5;

    double lastOff() const
    {
        double last = 0.0;
        for (auto& n : notes)
            last = juce::jmax (last, n.off);
        return last;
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

Phrase chord (std::initializer_list<int> keys, double held, double ring)
{
    Phrase p;
    for (int k : keys)
        p.notes.push_back ({ k, 100, 0.0, held });
    p.ringSeconds = ring;
    return p;
}

// A global preset: a soft then a hard pass over bass, chord and melody
// range, so splits, stacks and velocity layers all sound.
Phrase globalPhrase()
{
    Phrase p;
    for (const auto& [velocity, start] : { std::pair { 40, 0.0 }, std::pair { 120, 1.3 } })
    {
        for (int k : { 36, 55, 60, 64 })
            p.notes.push_back ({ k, velocity, start, start + 1.0 });
        p.notes.push_back ({ 76, velocity, start + 0.5, start + 1.0 });
    }
    p.ringSeconds = 8.0;
    return p;
}

Phrase phraseFor (const juce::File& file)
{
    const auto ext = file.getFileExtension();
    if (ext == ".vkprst")
        return globalPhrase();
    if (ext == ".vkarpe")
        return chord ({ 60, 64, 67 }, 2.0, 2.0);
    if (ext == ".vkfx1" || ext == ".vkfx2")
        return chord ({ 48, 55, 60, 64 }, 0.2, 8.0);

    static const std::map<juce::String, Phrase> byCategory {
        { "Bass", line ({ 36, 43, 41, 31 }, 0.4, 0.35, 2.5) },  { "Lead", line ({ 60, 67, 64, 72 }, 0.4, 0.35, 2.5) },
        { "Pad", chord ({ 48, 55, 60, 64 }, 2.0, 5.0) },        { "Strings", chord ({ 48, 55, 60, 64 }, 2.0, 5.0) },
        { "Keys", chord ({ 48, 55, 60, 64 }, 1.0, 2.5) },       { "Organ", chord ({ 48, 55, 60, 64 }, 1.0, 2.5) },
        { "Brass", chord ({ 48, 55, 60, 64 }, 1.0, 2.5) },      { "Effects", chord ({ 48, 55, 60 }, 1.5, 5.0) },
        { "Pluck", line ({ 60, 64, 67, 72 }, 0.25, 0.2, 2.5) }, { "Bells", line ({ 60, 67, 72, 76 }, 0.3, 0.25, 5.0) },
    };
    const auto found = byCategory.find (categoryOf (file));
    return found != byCategory.end() ? found->second : Phrase {};
}

constexpr double tempo = 120.0;

constexpr int blockSize = 512;
constexpr float silence = 0.001f; // -60 dBFS
// Longer than the gap between two echoes of any delay, so a render never
// ends between them.
const int silenceWindow = (int) (1.0 * rate);

// Renders the phrase for the given seconds; with stopWhenSilent, it ends
// early once a whole second after the last note-off stays below
// silence, so most presets need not run to their ring limit.
juce::AudioBuffer<float> render (const juce::XmlElement& state, const Phrase& phrase, double seconds, bool stopWhenSilent = false)
{
    auto p = loadMorvanta();
    if (p == nullptr)
        return {};
    restoreState (*p, state);
    p->setTempo (tempo);
    p->setPlaying (true);
    p->prepare (rate, blockSize);

    juce::MidiBuffer midi;
    for (const auto& n : phrase.notes)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8) n.velocity), (int) (n.on * rate));
        midi.addEvent (juce::MidiMessage::noteOff (1, n.key), (int) (n.off * rate));
    }
    const int total = (int) (seconds * rate), lastOff = (int) (phrase.lastOff() * rate);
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
        if (stopWhenSilent && quietSince >= 0 && done - quietSince >= silenceWindow)
            break;
    }
    all.setSize (2, done, true);
    return all;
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

} // namespace

namespace
{
void checkPreset (const juce::File& file)
{
    const auto phrase = phraseFor (file);
    ASSERT_FALSE (phrase.notes.empty()) << "no phrase for the category " << categoryOf (file);

    // Silent from at most the ring limit after the last note-off on, which
    // the silent second that ends the render shows.
    const double seconds = phrase.lastOff() + phrase.ringSeconds + (double) silenceWindow / rate;
    const auto audio = render (stateFor (file), phrase, seconds, true);
    ASSERT_GT (audio.getNumSamples(), silenceWindow);
    const int n = audio.getNumSamples();

    bool finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            finite = finite && std::isfinite (audio.getSample (ch, i));
    ASSERT_TRUE (finite);

    const double peakDb = decibels (peakOf (audio, 0, n));
    EXPECT_LE (peakDb, -1.0) << "too loud";
    EXPECT_GE (peakDb, -18.0) << "too quiet";

    // The mean while keys are down, where the silence after cannot hide it.
    const int held = juce::jmin (n, (int) (phrase.lastOff() * rate));
    double dc = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        double sum = 0.0;
        for (int i = 0; i < held; ++i)
            sum += audio.getSample (ch, i);
        EXPECT_LT (std::abs (sum / held), 0.002) << "DC offset on channel " << ch;
        dc = juce::jmax (dc, std::abs (sum / held));
    }

    const double lastDb = decibels (peakOf (audio, n - silenceWindow, n));
    EXPECT_LT (lastDb, decibels (silence)) << "still sounds " << phrase.ringSeconds << " s after the last note-off";

    if (file.getFileExtension().startsWith (".vkfx"))
    {
        // From 0.4 s on the pluck itself has gone: what sounds is the effect,
        // no more than 26 dB below the pluck.
        const auto dry = render (stateFor (file, false), phrase, 1.2);
        const int from = (int) (0.4 * rate), to = (int) (1.0 * rate);
        ASSERT_GE (juce::jmin (n, dry.getNumSamples()), to);
        EXPECT_LT (rms (dry, from, to), 1.0e-4);
        EXPECT_GT (rms (audio, from, to), 0.05 * rms (audio, 0, (int) (0.2 * rate))) << "the effect is not heard";
    }
    std::printf ("%-28s peak %6.1f dB  DC %.5f  silent after %4.1f s\n", file.getFileName().toRawUTF8(), peakDb, dc, n / rate);
}

// Each preset in a new instance; holding the module loaded meanwhile spares
// loading it again for every one.
void checkEveryPreset (const juce::String& folder, size_t atLeast)
{
    const auto keepLoaded = loadMorvanta();
    const auto files = factoryPresets (folder);
    EXPECT_GE (files.size(), atLeast);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        checkPreset (file);
    }
}
} // namespace

TEST (FactoryPresetSound, GlobalPresets) { checkEveryPreset ("Presets", 24); }
TEST (FactoryPresetSound, Timbres) { checkEveryPreset ("Timbres", 64); }
TEST (FactoryPresetSound, ArpeggiatorPatterns) { checkEveryPreset ("Arpe", 16); }
TEST (FactoryPresetSound, Reverbs) { checkEveryPreset ("Reverb", 8); }
TEST (FactoryPresetSound, Delays) { checkEveryPreset ("Delay", 8); }

namespace
{
// One note held for a second: the tone colour while it is held and the
// loudness contour from the key down until it has died away.
struct Fingerprint
{
    std::vector<double> bandsDb, contourDb;
};

constexpr double probeHeld = 1.0, probeSeconds = 1.8;

Fingerprint fingerprint (const juce::File& timbre)
{
    const auto audio = render (stateFor (timbre), chord ({ 57 }, probeHeld, 0.0), probeSeconds);
    Fingerprint f;
    if (audio.getNumSamples() == 0)
        return f;

    // Power spectrum averaged over the held part, in third-octave bands
    // from 40 Hz to 16 kHz, relative to the strongest band.
    constexpr size_t size = 4096;
    std::vector<double> power (size / 2, 0.0);
    for (int start = (int) (0.1 * rate); start + (int) size <= (int) (probeHeld * rate); start += (int) size / 2)
    {
        std::vector<std::complex<double>> frame (size);
        for (size_t i = 0; i < size; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) size);
            frame[i] = w * 0.5 * (audio.getSample (0, start + (int) i) + audio.getSample (1, start + (int) i));
        }
        MinimumPhase::fft (frame, false);
        for (size_t k = 0; k < size / 2; ++k)
            power[k] += std::norm (frame[k]);
    }
    const double binHz = rate / (double) size;
    for (double low = 40.0; low < 16000.0; low *= std::pow (2.0, 1.0 / 3.0))
    {
        double sum = 1.0e-20;
        for (size_t k = (size_t) (low / binHz); k < (size_t) (low * std::pow (2.0, 1.0 / 3.0) / binHz) && k < power.size(); ++k)
            sum += power[k];
        f.bandsDb.push_back (10.0 * std::log10 (sum));
    }

    // RMS of 20 ms frames over the whole probe, relative to the loudest.
    const int frame = (int) (0.02 * rate);
    for (int start = 0; start + frame <= audio.getNumSamples(); start += frame)
        f.contourDb.push_back (decibels (rms (audio, start, start + frame)));

    for (auto* curve : { &f.bandsDb, &f.contourDb })
    {
        const double top = *std::max_element (curve->begin(), curve->end());
        for (auto& x : *curve)
            x = juce::jmax (x - top, -60.0);
    }
    return f;
}

double meanAbsoluteDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs (a[i] - b[i]);
    return sum / (double) a.size();
}
} // namespace

TEST (FactoryTimbres, NoTwoSoundAlike)
{
    const auto timbres = factoryPresets ("Timbres");
    ASSERT_GE (timbres.size(), 64u);
    // Holds the module loaded, so each render only makes a new instance.
    const auto keepLoaded = loadMorvanta();
    std::vector<Fingerprint> prints;
    for (const auto& t : timbres)
        prints.push_back (fingerprint (t));

    // Mean differences in dB of the colour and of the contour; a level
    // change alone moves neither.
    constexpr double threshold = 3.0;
    double closest = 1.0e9;
    for (size_t i = 0; i < timbres.size(); ++i)
        for (size_t j = i + 1; j < timbres.size(); ++j)
        {
            const double colour = meanAbsoluteDifference (prints[i].bandsDb, prints[j].bandsDb);
            const double contour = meanAbsoluteDifference (prints[i].contourDb, prints[j].contourDb);
            const double distance = colour + contour;
            closest = juce::jmin (closest, distance);
            EXPECT_GT (distance, threshold) << timbres[i].getFileName() << " and " << timbres[j].getFileName()
                                            << " sound alike: colour " << colour << " dB, contour " << contour << " dB";
            if (distance < 2.0 * threshold)
                std::printf ("close: %-24s %-24s colour %5.2f contour %5.2f\n", timbres[i].getFileName().toRawUTF8(),
                             timbres[j].getFileName().toRawUTF8(), colour, contour);
        }
    std::printf ("closest pair: %.2f dB\n", closest);
}
