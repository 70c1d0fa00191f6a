#include "processor/KeyboardNoteExchange.h"

#include "notes/MidiBufferFill.h"
#include "notes/MidiEventQueue.h"

#include <limits>

namespace
{
// Set while this thread brings played keys into the state: the state tells
// its listeners, and those notes must not go back to the audio thread.
thread_local bool showingPlayedNotes = false;
} // namespace

KeyboardNoteExchange::KeyboardNoteExchange (juce::MidiKeyboardState& s) : state (s)
{
    merged.ensureSize ((size_t) (MidiEventQueue::capacity * MidiEventTriage::bytesPerEvent));
    state.addListener (this);
}

KeyboardNoteExchange::~KeyboardNoteExchange() { state.removeListener (this); }

void KeyboardNoteExchange::handleNoteOn (juce::MidiKeyboardState*, int channel, int key, float velocity)
{
    if (! showingPlayedNotes)
        push (juce::MidiMessage::noteOn (channel, key, velocity));
}

void KeyboardNoteExchange::handleNoteOff (juce::MidiKeyboardState*, int channel, int key, float)
{
    if (! showingPlayedNotes)
        push (juce::MidiMessage::noteOff (channel, key));
}

void KeyboardNoteExchange::push (const juce::MidiMessage& message)
{
    // A full queue (no block rendered for a long while) drops the note, as
    // the notes older than half a second would be dropped anyway.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 < 1)
        return;
    auto& note = notes[(size_t) scope.startIndex1];
    std::copy_n (message.getRawData(), 3, note.bytes.begin());
    note.time = (int) juce::Time::getMillisecondCounter();
}

void KeyboardNoteExchange::setPlayed (int channel, int key, bool on) noexcept
{
    if (channel < 1 || channel > 16 || key < 0 || key >= numKeys)
        return;
    const auto bit = (std::uint16_t) (1u << (channel - 1));
    auto& mask = played[(size_t) key];
    const auto before = mask.load (std::memory_order_relaxed);
    const auto after = (std::uint16_t) (on ? before | bit : before & ~bit);
    if (after == before)
        return;
    mask.store (after, std::memory_order_relaxed);
    playedVersion.fetch_add (1, std::memory_order_release);
}

void KeyboardNoteExchange::exchange (juce::MidiBuffer& midi, int numSamples)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn())
            setPlayed (message.getChannel(), message.getNoteNumber(), true);
        else if (message.isNoteOff())
            setPlayed (message.getChannel(), message.getNoteNumber(), false);
        else if (message.isAllNotesOff())
            for (int key = 0; key < numKeys; ++key)
                setPlayed (message.getChannel(), key, false);
    }

    int count = 0;
    {
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int index) { taken[(size_t) count++] = notes[(size_t) index]; });
    }
    if (count == 0 || numSamples <= 0)
        return;

    const int newest = taken[(size_t) (count - 1)].time;
    int first = 0;
    while (taken[(size_t) first].time < newest - keptMilliseconds)
        ++first;
    const int firstTime = taken[(size_t) first].time;
    const double scale = numSamples / (double) (newest + 1 - firstTime);

    // The notes come in time order: one merge puts each after the block's
    // events at its sample, in time linear in both (the framework's addEvent
    // would look for each one's place from the start).
    merged.clear();
    auto next = midi.cbegin();
    for (int i = first; i < count; ++i)
    {
        const auto& note = taken[(size_t) i];
        const int position = juce::jlimit (0, numSamples - 1, juce::roundToInt ((note.time - firstTime) * scale));
        MidiBufferFill::appendUpTo (merged, next, midi.cend(), position);
        MidiBufferFill::append (merged, note.bytes.data(), (int) note.bytes.size(), position);
    }
    MidiBufferFill::appendUpTo (merged, next, midi.cend(), std::numeric_limits<int>::max());
    midi.clear();
    for (const auto meta : merged)
        MidiBufferFill::append (midi, meta.data, meta.numBytes, meta.samplePosition);
}

void KeyboardNoteExchange::showPlayedNotes()
{
    const auto version = playedVersion.load (std::memory_order_acquire);
    if (version == shownVersion)
        return;
    shownVersion = version;

    showingPlayedNotes = true;
    for (int key = 0; key < numKeys; ++key)
    {
        const auto now = played[(size_t) key].load (std::memory_order_relaxed);
        const auto changed = (std::uint16_t) (now ^ shown[(size_t) key]);
        if (changed == 0)
            continue;
        shown[(size_t) key] = now;
        for (int channel = 1; channel <= 16; ++channel)
            if ((changed & (1u << (channel - 1))) != 0)
                state.processNextMidiEvent ((now & (1u << (channel - 1))) != 0 ? juce::MidiMessage::noteOn (channel, key, 1.0f)
                                                                               : juce::MidiMessage::noteOff (channel, key));
    }
    showingPlayedNotes = false;
}

void KeyboardNoteExchange::reset()
{
    // As the audio thread reads: a key the editor plays meanwhile may still push.
    fifo.read (fifo.getNumReady());
    for (auto& mask : played)
        mask.store (0, std::memory_order_relaxed);
    playedVersion.fetch_add (1, std::memory_order_release);
}

std::uint16_t KeyboardNoteExchange::getPlayedChannels (int key) const noexcept
{
    return key >= 0 && key < numKeys ? played[(size_t) key].load (std::memory_order_relaxed) : 0;
}
