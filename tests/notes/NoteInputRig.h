#pragma once

#include "notes/Arpeggiator.h"
#include "notes/ArpeggiatorSyncGroup.h"
#include "notes/IncomingNoteFilter.h"
#include "notes/MidiEventQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Drives the note input of up to eight layers the way the audio callback does:
// MIDI queue -> note filters -> arpeggiators (-> sync groups), block by block
// and sample by sample, and records what reaches the layers, stamped with the
// absolute sample.
class NoteInputRig
{
public:
    static constexpr int numLayers = 8;

    struct Note
    {
        int64_t sample;
        int layer;
        bool on;
        int key;
        float velocity;
    };

    // A layer reset (the arpeggiator switched between Off and an active
    // mode); notesBefore is how many notes had been recorded by then.
    struct Reset
    {
        int64_t sample;
        int layer;
        size_t notesBefore;
    };

    struct Step
    {
        int64_t sample;
        int layer;
        bool first, stopped, gate, tie;
    };

    NoteInputRig()
    {
        for (int i = 0; i < numLayers; ++i)
        {
            arps[(size_t) i].setLayerIndex (i);
            arps[(size_t) i].setRandomSeed (1234u + (uint32_t) i);
            filters[(size_t) i].setOutput (&arps[(size_t) i]);
            filters[(size_t) i].setZoneLow (0);
            filters[(size_t) i].setZoneHigh (127);
            filters[(size_t) i].setEnabled (i == 0);
        }
    }

    Arpeggiator& arp (int layer = 0) { return arps[(size_t) layer]; }
    IncomingNoteFilter& filter (int layer = 0) { return filters[(size_t) layer]; }

    // MIDI at an absolute sample; it is delivered in whichever block holds it.
    void noteOn (int64_t sample, int key, int channel = 1, int velocity = 100)
    {
        pending.push_back ({ sample, juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity) });
    }
    void noteOff (int64_t sample, int key, int channel = 1)
    {
        pending.push_back ({ sample, juce::MidiMessage::noteOff (channel, key, (juce::uint8) 64) });
    }

    // Lets mode changes take effect as if they had been made long before the
    // first block (an arpeggiator applies its mode on its next sample).
    void applyModes()
    {
        for (auto& a : arps)
        {
            a.processSample();
            while (a.hasPendingEvents())
                a.popEvent();
            a.clearSampleFlags();
        }
    }

    // Runs until the given absolute sample, in blocks of blockSize.
    void runUntil (int64_t endSample, int blockSize = 512)
    {
        while (now < endSample)
            processBlock ((int) std::min<int64_t> (blockSize, endSample - now));
    }

    void processBlock (int n)
    {
        juce::MidiBuffer midi;
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->sample < now + n)
            {
                midi.addEvent (it->message, (int) (it->sample - now));
                it = pending.erase (it);
            }
            else
                ++it;
        }
        queue.addEvents (midi);

        if (hasPlayHead)
        {
            for (auto& a : arps)
            {
                const juce::ScopedLock sl (a.getLock());
                a.setTempo (tempo);
                a.setHostPlaying (playing);
                if (playing)
                    a.syncToPosition (songPosition);
            }
        }

        if (groups != nullptr)
            for (auto& g : *groups)
                if (g.getMaster() != nullptr && g.getNumMembers() > 0)
                    g.propagateMasterPosition();

        juce::MidiMessage message;
        for (int s = 0; s < n; ++s)
        {
            const int64_t at = now + s;
            while (queue.getEventAt (s, message))
                dispatch (message);

            if (skipQuietSamples)
            {
                // As the audio callback does: quiet stretches in one step each.
                const auto quietGroups =
                    groups != nullptr ? std::span<const ArpeggiatorSyncGroup> (*groups) : std::span<const ArpeggiatorSyncGroup>();
                const int quiet = Arpeggiator::getQuietSamples (arps, quietGroups, queue.getNextEventPosition (n) - s);
                skippedSamples += quiet;
                if (quiet > 0)
                {
                    Arpeggiator::skipQuietSamples (arps, quiet);
                    s += quiet - 1;
                    continue;
                }
            }

            if (groups != nullptr)
                for (auto& g : *groups)
                    g.electMaster();

            for (size_t l = 0; l < (size_t) numLayers; ++l)
            {
                auto& a = arps[l];
                if (! a.processSample())
                    continue;
                if (a.isRestarted())
                {
                    layerResets.push_back ({ at, (int) l, notes.size() });
                    if (onLayerReset)
                        onLayerReset (layerResets.back());
                }
                if (a.isStepStarted())
                    steps.push_back ({ at, (int) l, a.isFirstStep(), a.isStopped(), a.getCurrentGate(), a.getCurrentTie() });
                while (a.hasPendingEvents())
                {
                    const auto e = a.popEvent();
                    notes.push_back ({ at, (int) l, e.isNoteOn, e.key, e.velocity });
                }
            }

            if (groups != nullptr)
                for (auto& g : *groups)
                    g.alignToMaster();

            for (auto& a : arps)
                a.clearSampleFlags();
        }

        queue.advance (n);
        now += n;
        if (playing)
            songPosition += n * tempo / (60.0 * sampleRate);
    }

    void dispatch (const juce::MidiMessage& message)
    {
        if (message.isNoteOn())
            for (auto& f : filters)
                f.noteOn (message);
        else if (message.isNoteOff())
            for (auto& f : filters)
                f.noteOff (message);
    }

    std::vector<int> onKeys (int layer = 0) const
    {
        std::vector<int> keys;
        for (const auto& n : notes)
            if (n.on && n.layer == layer)
                keys.push_back (n.key);
        return keys;
    }

    std::vector<int64_t> samplesOf (bool on, int layer = 0) const
    {
        std::vector<int64_t> samples;
        for (const auto& n : notes)
            if (n.on == on && n.layer == layer)
                samples.push_back (n.sample);
        return samples;
    }

    MidiEventQueue queue;
    std::array<Arpeggiator, numLayers> arps;
    std::array<IncomingNoteFilter, numLayers> filters;
    std::array<ArpeggiatorSyncGroup, 2>* groups = nullptr;

    double sampleRate = 44100.0;
    bool hasPlayHead = false;
    bool playing = false;
    double tempo = 120.0;
    double songPosition = 0.0;
    int64_t now = 0;
    // Quiet samples are skipped as the audio callback skips them; the count of those skipped.
    bool skipQuietSamples = false;
    int64_t skippedSamples = 0;

    std::vector<Note> notes;
    std::vector<Reset> layerResets;
    std::function<void (const Reset&)> onLayerReset; // called on the sample of the reset
    std::vector<Step> steps;

private:
    struct Timed
    {
        int64_t sample;
        juce::MidiMessage message;
    };
    std::vector<Timed> pending;
};
