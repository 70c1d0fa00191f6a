#pragma once

#include "notes/Arpeggiator.h"
#include "notes/ArpeggiatorSyncGroup.h"
#include "notes/IncomingNoteFilter.h"
#include "notes/MidiEventQueue.h"
#include "parameters/LayerParameterLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

class Tessaron;

// The layers' note input: per layer a note filter feeding an arpeggiator, the
// sync groups that keep arpeggiators in step and the mode that groups them,
// and the dispatch of the host's MIDI to them. In each block it runs the
// arpeggiators sample by sample between the MIDI events and clock edges, and
// hands the notes, source values and engine's render points to its processor.
class TessaronNoteInput
{
public:
    static constexpr int numLayers = LayerParameterLayout::numLayers;
    static constexpr int numSyncGroups = 18; // 0 omni, 1..16 MIDI channels, 17 all together

    explicit TessaronNoteInput (Tessaron& owner);
    ~TessaronNoteInput();

    Arpeggiator& getArpeggiator (int layer) noexcept { return arpeggiators[(size_t) layer]; }
    IncomingNoteFilter& getNoteFilter (int layer) noexcept { return noteFilters[(size_t) layer]; }
    const IncomingNoteFilter& getNoteFilter (int layer) const noexcept { return noteFilters[(size_t) layer]; }
    ArpeggiatorSyncGroup& getSyncGroup (int group) noexcept { return syncGroups[(size_t) group]; }

    // Before the first block at a new rate: the arpeggiators' clocks and an
    // empty event queue.
    void prepare (double sampleRate);

    // The audio callback's share of a block (with the processor's audio lock
    // held): queues the block's MIDI, follows the host's transport, runs the
    // arpeggiators and the MIDI dispatch sample by sample and renders the
    // engine up to each point where something happens. The processor renders
    // what is left after the last point.
    void processBlock (juce::MidiBuffer& midiMessages, int numSamples);

    // MIDI dispatch, on the audio thread inside the callback: the message
    // waits for the layers a reset holds, and plays on the others now.
    void handleMidiMessage (const juce::MidiMessage& message);
    // All Notes Off: stops the layers' notes, arpeggiators and held keys.
    void allNotesOff (std::uint32_t layers);
    // After a reset stopped the layers' notes: a layer whose arpeggiator
    // passes notes through forgets the keys its note input held, so a key
    // struck again plays; an active arpeggiator plays on the keys it holds.
    void forgetStoppedKeys (std::uint32_t layers);
    // What waited for the layers a reset no longer holds: their pedal, then
    // the player's events through their note input, in the order they came.
    void releaseWaitingEvents();
    // The player's pedal, as the layer last heard it, handed to a layer a
    // reset named (its new sound may have let it up, its arpeggiator dropped
    // it): to the arpeggiator while active, else to the engine layer.
    void restoreSustainPedal (int layer);

    // A layer's MIDI channel (0 every channel, 1..16) and whether it plays:
    // held notes go out through its arpeggiator.
    void setMidiChannel (int layer, int channel);
    void setEnabled (int layer, bool enabled);

    // 0 groups arpeggiators by their layer's MIDI channel, 1 puts all in one
    // group, 2 runs each on its own. Read on any thread without a lock.
    void setSyncMode (int mode);
    int getSyncMode() const noexcept { return syncMode.load (std::memory_order_relaxed); }
    // In mode 0, moves the layer's arpeggiator into its channel's group.
    void joinSyncGroupOfChannel (int layer, int channel);

    // The edited layer's latched notes released by the user, of its
    // arpeggiator or of every arpeggiator in its group. While blocks render,
    // the request waits for the next block's start, between two blocks as
    // before, and the calling thread takes none of the locks a block holds.
    void releaseLatchedNotes (int layer);
    void releaseGroupLatchedNotes (int layer);

private:
    void processArpeggiatorActivity (int layer);
    // The layer's queued notes to the engine (through the processor).
    void playArpeggiatorEvents (int layer);
    // The message on the layers among layers, through their note input.
    void playMessage (const juce::MidiMessage& message, std::uint32_t layers);
    // The pedal on a layer that takes it: its arpeggiator's while active, else the engine layer's.
    void setSustainPedal (int layer, bool down);
    // Changes layer L's note filter under its arpeggiator's lock and its own.
    template <typename Change>
    void changeNoteFilter (int L, Change&& change);
    // The sync group of a layer's MIDI channel (0 omni, 1..16), clamped.
    ArpeggiatorSyncGroup* groupOfChannel (int channel);
    void releaseNow (int layer, bool wholeGroup);
    // At a block's start: the releases other threads asked for meanwhile.
    void takeUpReleases();

    Tessaron& owner;
    MidiEventQueue midiQueue;
    juce::MidiMessage queuedMessage;
    std::array<IncomingNoteFilter, numLayers> noteFilters;
    std::array<Arpeggiator, numLayers> arpeggiators;
    std::array<ArpeggiatorSyncGroup, numSyncGroups> syncGroups;
    // Written under the processor's audio lock, between blocks.
    std::atomic<int> syncMode { 2 };
    // Releases asked for while blocks render: bit L for layer L's
    // arpeggiator, bit numLayers + L for the group of layer L's arpeggiator.
    std::atomic<std::uint32_t> pendingReleases { 0 };
    // Audio thread: each arpeggiator's step the editor was last told of.
    std::array<int, numLayers> shownArpeggiatorSteps {};
    // Audio thread: the sustain pedal as each layer last heard it, which a
    // new sound keeps and All Notes Off lets up.
    std::array<bool, numLayers> pedalDown {};

    JUCE_DECLARE_NON_COPYABLE (TessaronNoteInput)
};
