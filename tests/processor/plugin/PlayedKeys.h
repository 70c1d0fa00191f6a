#pragma once

// What a player leaves sounding, as a model of keys and pedal and as heard
// from the shipped Morvanta.so: the host's event lists, a square-wave layer
// whose keys stand apart in its spectrum, and the keys heard after a run.
#include "PluginRig.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace playedkeys
{
using namespace pluginrig;

// A short MIDI message at a sample of its block.
struct Event
{
    int position = 0;
    std::array<juce::uint8, 3> bytes {};
    int size = 3;
};
using List = std::vector<Event>;

inline Event noteOn (int channel, int key, int position)
{
    return { position, { (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) key, 100 } };
}
inline Event noteOff (int channel, int key, int position)
{
    return { position, { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) key, 0 } };
}
inline Event controller (int channel, int number, int value, int position)
{
    return { position, { (juce::uint8) (0xb0 | (channel - 1)), (juce::uint8) number, (juce::uint8) value } };
}
inline Event pedal (int channel, bool down, int position) { return controller (channel, 64, down ? 127 : 0, position); }
inline Event pressure (int channel, int value, int position)
{
    return { position, { (juce::uint8) (0xd0 | (channel - 1)), (juce::uint8) value, 0 }, 2 };
}

// The keys every run may strike: within less than a twelfth, so no
// harmonic of a square wave's key falls on another key.
constexpr int lowestKey = 60, highestKey = 78;

// What the player left sounding, as the one layer (omni, so a key is one key
// whatever its channel) hears it: keys down, and keys let go while the pedal
// was down and not lifted since. Controller 123 ends every note and lets the
// pedal up. A key whose voice a later note took stays down and silent, struck
// again too, until it goes up or a reset stops the layer's notes.
struct KeysModel
{
    std::array<bool, 128> down {}, held {}, taken {};
    bool pedal = false;

    void hear (const Event& e)
    {
        const int kind = e.bytes[0] & 0xf0, key = e.bytes[1];
        if (kind == 0x90 && e.bytes[2] > 0)
            down[(size_t) key] = true;
        else if (kind == 0x80 || kind == 0x90)
        {
            if (down[(size_t) key] && pedal && ! taken[(size_t) key])
                held[(size_t) key] = true;
            down[(size_t) key] = false;
            taken[(size_t) key] = false;
        }
        else if (kind == 0xb0 && key == 64)
        {
            pedal = e.bytes[2] >= 64;
            if (! pedal)
                held.fill (false);
        }
        else if (kind == 0xb0 && key == 123)
        {
            stopNotes();
            pedal = false;
        }
    }

    // A reset of the layer's notes: nothing sounds, and no key counts as
    // down until it is struck again.
    void stopNotes()
    {
        down.fill (false);
        held.fill (false);
        taken.fill (false);
    }

    // The voices of the keys down went to later notes.
    void voicesTaken() { taken = down; }

    // A block's lists as the plug-in merges them: by position, earlier
    // lists and earlier entries first at equal positions.
    void hearBlock (const std::vector<List>& lists)
    {
        List merged;
        for (const auto& list : lists)
            merged.insert (merged.end(), list.begin(), list.end());
        std::stable_sort (merged.begin(), merged.end(), [] (const Event& a, const Event& b) { return a.position < b.position; });
        for (const auto& e : merged)
            hear (e);
    }

    std::set<int> sounding() const
    {
        std::set<int> keys;
        for (int k = 0; k < 128; ++k)
            if ((down[(size_t) k] && ! taken[(size_t) k]) || held[(size_t) k])
                keys.insert (k);
        return keys;
    }
};

// One layer listening on every channel: a square wave (odd harmonics only)
// that holds while its key is down and is gone 0.5 s after it goes up.
inline juce::StringPairArray squareSound()
{
    juce::StringPairArray sound;
    sound.set ("Master Volume", "0.5");
    sound.set ("Layer 1 Enabled", "true");
    sound.set ("Layer 1 Polyphony Voices", "32");
    sound.set ("Layer 1 Mixer SAW Volume", "0.0");
    sound.set ("Layer 1 Mixer SQR Volume", "1.0");
    sound.set ("Layer 1 VCO Pulse Width", "0.0");
    sound.set ("Layer 1 VCA Source", "ENV2");
    sound.set ("Layer 1 ENV2 Sustain", "1.0");
    sound.set ("Layer 1 ENV2 Release", "0.1");
    sound.set ("Layer 1 ENV1 Release", "0.1");
    return sound;
}

// Hands each list to the plug-in as a host does, one effProcessEvents call
// per list, in the list's own order.
inline void sendLists (HostedVstPlugin& p, const std::vector<List>& lists)
{
    for (const auto& list : lists)
    {
        if (list.empty())
            continue;
        std::vector<vst::MidiEvent> events (list.size());
        std::vector<char> storage (sizeof (vst::EventList) + sizeof (vst::Event*) * (list.size() + 2), 0);
        auto* header = reinterpret_cast<vst::EventList*> (storage.data());
        auto** slots = reinterpret_cast<vst::Event**> (storage.data() + offsetof (vst::EventList, events));
        for (size_t i = 0; i < list.size(); ++i)
        {
            auto& e = events[i];
            e.type = vst::eventMidi;
            e.byteSize = (vst::Int32) sizeof (vst::MidiEvent);
            e.deltaFrames = list[i].position;
            std::memcpy (e.midiData, list[i].bytes.data(), (size_t) list[i].size);
            slots[i] = reinterpret_cast<vst::Event*> (&e);
        }
        header->numEvents = (vst::Int32) list.size();
        p.dispatch (vst::opProcessEvents, 0, 0, header);
    }
}

// A Blackman-Harris window's DFT amplitude of the signal at the frequency.
inline double amplitudeAt (const std::vector<float>& signal, double hz)
{
    double re = 0.0, im = 0.0, sum = 0.0;
    const int n = (int) signal.size();
    for (int i = 0; i < n; ++i)
    {
        const double x = juce::MathConstants<double>::twoPi * i / (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        const double phase = juce::MathConstants<double>::twoPi * hz * i / rate;
        re += w * signal[(size_t) i] * std::cos (phase);
        im += w * signal[(size_t) i] * std::sin (phase);
        sum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / sum;
}

// The keys of lowestKey..highestKey whose fundamental stands above -60 dBFS
// in the signal (the sound's pitch against the key's is keyRatio), and within
// belowStrongest dB of the strongest key's: a note an arpeggiator strikes
// again spreads its key's line a little onto the keys beside it.
inline std::set<int> keysIn (const std::vector<float>& signal, double keyRatio, double belowStrongest = 240.0)
{
    std::array<double, highestKey + 1> amplitude {};
    double strongest = 0.0;
    for (int k = lowestKey; k <= highestKey; ++k)
        strongest = std::max (strongest, amplitude[(size_t) k] = amplitudeAt (signal, soundmeasures::keyHz (k) * keyRatio));
    const double floor = std::max (1.0e-3, strongest * std::pow (10.0, -belowStrongest / 20.0));
    std::set<int> keys;
    for (int k = lowestKey; k <= highestKey; ++k)
        if (amplitude[(size_t) k] > floor)
            keys.insert (k);
    return keys;
}

// The square sound's pitch against the equal-tempered key (its octave), found once.
inline double keyRatio()
{
    static const double ratio = [] {
        auto p = loadMorvanta();
        if (p == nullptr)
            return 1.0;
        restoreState (*p, squareSound(), {});
        p->prepare (rate, Session::hostBlock);
        run (*p, Session::hostBlock, note (0, 69));
        std::vector<float> left, right;
        for (int done = 0; done < 8192; done += Session::hostBlock)
        {
            const auto out = run (*p, Session::hostBlock);
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + Session::hostBlock);
            right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + Session::hostBlock);
        }
        const double hz = soundmeasures::Spectrum (left.data(), right.data(), (int) left.size(), rate).strongestLineHz();
        return std::pow (2.0, std::round (std::log2 (hz / 440.0)));
    }();
    return ratio;
}

inline juce::String keysText (const std::set<int>& keys)
{
    juce::String text;
    for (const int k : keys)
        text << k << " ";
    return text.isEmpty() ? juce::String ("none") : text.trimEnd();
}
} // namespace playedkeys
