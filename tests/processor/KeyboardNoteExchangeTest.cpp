#include "processor/KeyboardNoteExchange.h"

#include "notes/MidiBufferFill.h"

#include <gtest/gtest.h>
#include <vector>

namespace keyboardexchange
{
// Keys played on the on-screen keyboard join the block's events in time
// order, each after the host's events at its sample, as the framework's own
// insertion would place them, however many events the block brings.
TEST (KeyboardNoteExchange, PlayedKeysJoinTheBlocksEventsInTimeOrder)
{
    juce::MidiKeyboardState state;
    KeyboardNoteExchange exchange (state);
    const std::vector<int> keys { 60, 64, 67 };
    for (const int hostEvents : { 0, 3, 5000 })
    {
        SCOPED_TRACE (hostEvents);
        juce::MidiBuffer midi;
        for (int i = 0; i < hostEvents; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, 7, i % 128), i * 512 / hostEvents);
        const auto host = midi;
        for (const int key : keys)
            state.noteOn (2, key, 0.8f);
        exchange.exchange (midi, 512);

        // The host's events as they were, the keys in the order played, and
        // no host event after a key at the key's sample.
        EXPECT_TRUE (MidiBufferFill::isInTimeOrder (midi));
        juce::MidiBuffer hostPart;
        std::vector<int> played;
        int lastKeyPosition = -1, hostAfterKey = 0;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            if (m.isNoteOn())
            {
                played.push_back (m.getNoteNumber());
                lastKeyPosition = meta.samplePosition;
                continue;
            }
            hostAfterKey += meta.samplePosition == lastKeyPosition ? 1 : 0;
            hostPart.addEvent (m, meta.samplePosition);
        }
        EXPECT_EQ (played, keys);
        EXPECT_EQ (hostAfterKey, 0);
        ASSERT_EQ (hostPart.getNumEvents(), host.getNumEvents());
        auto h = host.cbegin();
        for (const auto meta : hostPart)
        {
            EXPECT_EQ (meta.samplePosition, (*h).samplePosition);
            EXPECT_EQ (meta.getMessage().getControllerValue(), (*h).getMessage().getControllerValue());
            ++h;
        }

        for (const int key : keys)
            state.noteOff (2, key, 0.0f);
        exchange.reset();
    }
}
} // namespace keyboardexchange
