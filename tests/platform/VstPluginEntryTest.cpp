// Drives the fixture plug-in module only as a host would: dlopen and
// VSTPluginMain, then the record's dispatcher and process calls.
#include "tools/vsthost/HostedVstPlugin.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

namespace
{
// Loads a new instance for each call. A failed load is recorded here with the loader's message,
// and the caller must still assert on the pointer before using it.
std::unique_ptr<HostedVstPlugin> loadFixture (HostedVstPlugin::Options options = HostedVstPlugin::Options())
{
    juce::String error;
    auto plugin = HostedVstPlugin::load (MORVANTA_FIXTURE_PLUGIN, error, options);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Builds note-ons on channel 1 from pairs of note number and sample offset, in that order. The
// offset counts from the start of the block handed to processBlock.
juce::MidiBuffer notesAt (std::initializer_list<std::pair<int, int>> noteAndOffset)
{
    juce::MidiBuffer midi;
    for (auto [note, offset] : noteAndOffset)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), offset);
    return midi;
}

// Sample positions where the fixture's marker output (21) is non-zero.
std::vector<int> markers (const juce::AudioBuffer<float>& out, int numSamples)
{
    // Index 21 is the last of the 22 outputs. The fixture writes the note number divided by 127
    // there at the sample where a note starts, so the positions found are those at which the
    // processor saw its notes.
    std::vector<int> found;
    for (int i = 0; i < numSamples; ++i)
        if (out.getSample (21, i) != 0.0f)
            found.push_back (i);
    return found;
}

// Sends a hand-built event list past the wrapper's MIDI conversion. The count is separate from the
// vector so that a test can announce a wrong one. Only pointers go into the list, so the events
// must stay alive until the call returns.
vst::IntPtr sendRawEvents (HostedVstPlugin& p, std::vector<vst::Event*> events, vst::Int32 count)
{
    // The record ends in an array of pointers that continues past the struct, so the memory is
    // sized by hand. It is zero-filled with spare slots, which makes an entry just behind the last
    // event null.
    std::vector<char> storage (sizeof (vst::EventList) + sizeof (vst::Event*) * (events.size() + 2), 0);
    auto* list = reinterpret_cast<vst::EventList*> (storage.data());
    list->numEvents = count;
    // Addressed from the member's offset, so more pointers fit than the struct itself declares.
    auto** slots = reinterpret_cast<vst::Event**> (storage.data() + offsetof (vst::EventList, events));
    for (std::size_t i = 0; i < events.size(); ++i)
        slots[i] = events[i];
    return p.dispatch (vst::opProcessEvents, 0, 0, list);
}
} // namespace

TEST (VstPluginEntry, RecordAndFixedAnswers)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    auto& r = p->getRecord();
    EXPECT_EQ (r.magic, vst::recordMagic);
    EXPECT_EQ (r.uniqueId, vst::fourCharCode ('V', 'K', '1', '1'));
    EXPECT_EQ (r.version, 0x10001);
    EXPECT_EQ (r.numInputs, 0);
    EXPECT_EQ (r.numOutputs, 22);
    EXPECT_EQ (r.numParams, 128);
    EXPECT_EQ (r.numPrograms, 0);
    // The flags are compared as a whole: an additional flag fails the test just as a missing one
    // does.
    EXPECT_EQ (r.flags, vst::flags::hasEditor | vst::flags::canReplacing | vst::flags::isSynth | vst::flags::programChunks);
    EXPECT_NE (r.processReplacing, nullptr);

    EXPECT_EQ (p->dispatch (vst::opGetVstVersion), 2400);
    EXPECT_EQ (p->dispatch (vst::opGetPlugCategory), vst::categorySynth);
    EXPECT_EQ (p->dispatch (vst::opGetVendorVersion), 0x10001);
    EXPECT_EQ (p->getText (vst::opGetEffectName), "Morvanta Fixture");
    EXPECT_EQ (p->getText (vst::opGetVendorString), "Morvanta Test");
    EXPECT_EQ (p->getText (vst::opGetProductString), "Morvanta Fixture");

    for (auto yes : { "receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent", "receiveVstTimeInfo" })
        EXPECT_EQ (p->dispatch (vst::opCanDo, 0, 0, const_cast<char*> (yes)), 1) << yes;
    // An ability the plug-in lacks and a null text both answer 0, the same as an unknown opcode.
    EXPECT_EQ (p->dispatch (vst::opCanDo, 0, 0, const_cast<char*> ("offline")), 0);
    EXPECT_EQ (p->dispatch (vst::opCanDo, 0, 0, nullptr), 0);

    // Output pins: VK1, VK1, VK2, ... VK11, VK11, all stereo.
    for (int i = 0; i < 22; ++i)
    {
        vst::PinProperties pin {};
        ASSERT_EQ (p->dispatch (vst::opGetOutputProperties, i, 0, &pin), 1);
        // Integer division gives two neighbouring outputs one label: 0 and 1 give VK1, 2 and 3
        // give VK2, and 21 / 2 + 1 = 11 gives VK11.
        EXPECT_STREQ (pin.label, ("VK" + juce::String (i / 2 + 1)).toRawUTF8());
        EXPECT_TRUE ((pin.flags & vst::pinflags::isStereo) != 0);
    }

    // The host fills in the key number and the plug-in the name. The answer is 1 only when there
    // is a name, so key 61 gives 0.
    vst::MidiKeyName key {};
    key.thisKeyNumber = 60;
    EXPECT_EQ (p->dispatch (vst::opGetMidiKeyName, 0, 0, &key), 1);
    EXPECT_STREQ (key.keyName, "Middle C");
    key.thisKeyNumber = 61;
    EXPECT_EQ (p->dispatch (vst::opGetMidiKeyName, 0, 0, &key), 0);
}

// The loader passes the host version on to the plug-in's entry call, which answers 0 by giving no
// record. The load must then return null with a reason in the error text and not hand out a
// half-made instance.
TEST (VstPluginEntry, HostAnsweringVersionZeroGetsNoPlugin)
{
    HostedVstPlugin::Options options;
    options.hostVersion = 0;
    juce::String error;
    EXPECT_EQ (HostedVstPlugin::load (MORVANTA_FIXTURE_PLUGIN, error, options), nullptr);
    EXPECT_TRUE (error.contains ("refused"));
}

TEST (VstPluginEntry, ParametersThroughHostSlots)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getText (vst::opGetParamName, 0), "Slot 1");
    EXPECT_EQ (p->getText (vst::opGetParamName, 127), "Slot 128");
    // The stored value runs from 0 to 1, and display and unit are asked for separately: 0.25 gives
    // "25.0" and "%".
    p->setParameter (3, 0.25f);
    EXPECT_FLOAT_EQ (p->getParameter (3), 0.25f);
    EXPECT_EQ (p->getText (vst::opGetParamDisplay, 3), "25.0");
    EXPECT_EQ (p->getText (vst::opGetParamLabel, 3), "%");
    EXPECT_EQ (p->dispatch (vst::opCanBeAutomated, 3), 1);
    // The fixture uses slots 120 to 125 to report on itself, and the tests below read them as
    // display texts. Slot 125, the playing state, is not open to automation.
    EXPECT_EQ (p->dispatch (vst::opCanBeAutomated, 125), 0);

    // The host's own writes are not echoed back as automation.
    EXPECT_TRUE (p->takeHostNotes().empty());
}

TEST (VstPluginEntry, ChunkRoundTripBankAndProgram)
{
    auto a = loadFixture();
    ASSERT_NE (a, nullptr);
    a->setParameter (0, 0.5f);
    a->setParameter (7, 0.75f);

    void* data = nullptr;
    const auto size = a->dispatch (vst::opGetChunk, vst::chunkBank, 0, &data);
    ASSERT_GT (size, 0);
    ASSERT_NE (data, nullptr);
    // Copied before the next opGetChunk, since the buffer belongs to the plug-in and may be reused
    // by that call.
    std::vector<char> bank ((const char*) data, (const char*) data + size);

    void* programData = nullptr;
    const auto programSize = a->dispatch (vst::opGetChunk, vst::chunkProgram, 0, &programData);
    ASSERT_GT (programSize, 0);
    std::vector<char> program ((const char*) programData, (const char*) programData + programSize);

    auto b = loadFixture();
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->dispatch (vst::opSetChunk, vst::chunkBank, (vst::IntPtr) bank.size(), bank.data()), 1);
    EXPECT_FLOAT_EQ (b->getParameter (0), 0.5f);
    EXPECT_FLOAT_EQ (b->getParameter (7), 0.75f);

    // Puts slot 0 back to 0 first. It already holds 0.5 from the bank, so without this the program
    // chunk could do nothing and still pass.
    b->setParameter (0, 0.0f);
    EXPECT_EQ (b->dispatch (vst::opSetChunk, vst::chunkProgram, (vst::IntPtr) program.size(), program.data()), 1);
    EXPECT_FLOAT_EQ (b->getParameter (0), 0.5f);

    // Restoring a state tells the host to re-read the slots.
    bool sawUpdate = false;
    // Looks for one updateDisplay among all the notes, so others may come before or after it.
    for (auto& n : b->takeHostNotes())
        sawUpdate = sawUpdate || n.kind == HostedVstPlugin::HostNote::updateDisplay;
    EXPECT_TRUE (sawUpdate);
}

TEST (VstPluginEntry, MidiReachesTheProcessorAtItsSample)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    // Processing needs this first: a suspended plug-in gives silence.
    p->prepare (48000.0, 512);
    juce::AudioBuffer<float> out (22, 512);
    // The offsets are the block's first sample, one inside it and its last, so an error of one
    // sample at either edge would show.
    p->processBlock (notesAt ({ { 64, 0 }, { 67, 100 }, { 127, 511 } }), out, 512);
    EXPECT_EQ (markers (out, 512), (std::vector<int> { 0, 100, 511 }));
    EXPECT_FLOAT_EQ (out.getSample (21, 100), 67.0f / 127.0f);
    // Measures output 0 over samples 101 to 500, after the note at 100 and before the one at 511.
    EXPECT_GT (out.getMagnitude (0, 101, 400), 0.05f); // the sine of the held note

    // The processor's MIDI output comes back to the host, offsets kept.
    auto sent = p->takeMidiOut();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[1].first, 100);
    // The fixture sends each note back an octave higher: 67 + 12 = 79.
    EXPECT_EQ (sent[1].second.getNoteNumber(), 79);
}

// Hosts may list a block's events out of time order, or in several lists:
// the processor gets them in time order, those at one sample in the order
// they were sent, and none lost, in a long block as in one cut into pieces.
TEST (VstPluginEntry, EventsSentOutOfOrderArriveInTimeOrder)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    // Returned by value and kept in the vectors below, because the lists sent to the plug-in hold
    // only pointers to these events.
    const auto noteAt = [] (int key, int at) {
        vst::MidiEvent e {};
        e.type = vst::eventMidi;
        e.byteSize = sizeof (e);
        e.deltaFrames = at;
        e.midiData[0] = 0x90;
        e.midiData[1] = (unsigned char) key;
        e.midiData[2] = 100;
        return e;
    };
    // The block processed is always 512 samples. Announced as 512 it runs whole; announced as 100
    // it has to be cut, and sample 300 then falls on the first sample of the fourth piece.
    for (const int announced : { 512, 100 })
    {
        p->prepare (44100.0, announced);
        std::vector<vst::MidiEvent> first { noteAt (40, 300), noteAt (41, 10), noteAt (42, 300), noteAt (43, 0) };
        std::vector<vst::MidiEvent> second { noteAt (44, 5), noteAt (45, 300), noteAt (46, 10) };
        // Both lists go out before a single process call, so the second has to be added to the
        // first and must not replace it.
        for (auto* list : { &first, &second })
        {
            std::vector<vst::Event*> events;
            for (auto& e : *list)
                events.push_back (reinterpret_cast<vst::Event*> (&e));
            ASSERT_EQ (sendRawEvents (*p, events, (vst::Int32) events.size()), 1);
        }
        juce::AudioBuffer<float> out (22, 512);
        p->processBlock ({}, out, 512);
        // The fixture renders its latest note from one event to the next.
        EXPECT_EQ (markers (out, 512), (std::vector<int> { 0, 5, 10, 300 })) << "announced blocks of " << announced;
        EXPECT_GT (out.getMagnitude (0, 0, 300), 0.05f) << "announced blocks of " << announced;
        std::vector<std::pair<int, int>> arrived;
        // Takes off the octave the fixture adds, which leaves the note numbers as they were sent.
        for (const auto& [at, message] : p->takeMidiOut())
            arrived.emplace_back (at, message.getNoteNumber() - 12);
        // Sorting must be stable and reach across the lists. At sample 300 the notes 40 and 42
        // come from the first list and 45 from the second, and they stay in that order; at sample
        // 10 it is 41, then 46.
        EXPECT_EQ (arrived, (std::vector<std::pair<int, int>> {
                                { 0, 43 }, { 5, 44 }, { 10, 41 }, { 10, 46 }, { 300, 40 }, { 300, 42 }, { 300, 45 } }))
            << "announced blocks of " << announced;
        // Ends this round so that the next prepare can announce another block size.
        p->release();
    }
}

TEST (VstPluginEntry, MainsOnOffWithSeveralBlockSizes)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    for (int block : { 1, 512, 8192 })
    {
        p->prepare (44100.0, block);
        juce::AudioBuffer<float> out (22, block);
        // The middle of the block: 0 for a block of one sample, 256 for 512 and 4096 for 8192.
        const int offset = block / 2;
        p->processBlock (notesAt ({ { 60, offset } }), out, block);
        EXPECT_EQ (markers (out, block), std::vector<int> { offset }) << block;
        p->release();
    }
    // Three rounds of prepare and release have run and the last one announced 8192 samples. A
    // start or stop passed on twice, or lost, would change the counts.
    EXPECT_EQ (p->getText (vst::opGetParamDisplay, 120), "3/3/8192");

    // A host that hands over more samples than it announced is served in pieces.
    p->prepare (44100.0, 256);
    // Cut into pieces of 256, sample 700 is offset 700 - 512 = 188 of the third piece. The marker
    // appears at 700 only if event offsets and output pointers both move along with the pieces.
    juce::AudioBuffer<float> big (22, 1000);
    p->processBlock (notesAt ({ { 60, 10 }, { 62, 700 } }), big, 1000);
    EXPECT_EQ (markers (big, 1000), (std::vector<int> { 10, 700 }));
}

TEST (VstPluginEntry, AutomationAndGesturesEchoToTheHost)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    p->prepare (44100.0, 64);
    juce::MidiBuffer midi;
    // The fixture answers controller 7 by moving its first parameter as a user would, and 127
    // becomes 1.0. Unlike a value written by the host, this change has to be reported.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 5);
    juce::AudioBuffer<float> out (22, 64);
    p->processBlock (midi, out, 64);

    const auto notes = p->takeHostNotes();
    // Exactly three notes, in this order: a host needs the begin and end around the value to
    // record it as one gesture. The ASSERT guards the indexing below.
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].kind, HostedVstPlugin::HostNote::beginEdit);
    EXPECT_EQ (notes[1].kind, HostedVstPlugin::HostNote::automate);
    EXPECT_EQ (notes[1].index, 0);
    EXPECT_FLOAT_EQ (notes[1].value, 1.0f);
    EXPECT_EQ (notes[2].kind, HostedVstPlugin::HostNote::endEdit);
}

TEST (VstPluginEntry, TimeInfoOnlyWhereTheHostMarksItValid)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    p->setTempo (133.0);
    p->setPlaying (true);
    p->prepare (44100.0, 441);
    juce::AudioBuffer<float> out (22, 441);
    p->processBlock ({}, out, 441);
    // The second call matters: the position is the one at the start of a block, and for the first
    // block that is still 0. Here 441 / 44100 = 0.01 s, times 133 / 60 beats per second, gives
    // "0.022".
    p->processBlock ({}, out, 441);
    EXPECT_EQ (p->getText (vst::opGetParamDisplay, 123), "133.00");
    // One block of 10 ms at 133 bpm has passed when the second block starts.
    EXPECT_EQ (p->getText (vst::opGetParamDisplay, 124), juce::String (0.01 * 133.0 / 60.0, 3));
    EXPECT_EQ (p->getText (vst::opGetParamDisplay, 125), "1");

    struct Case
    {
        double tempo;
        vst::Int32 flags;
    };
    // The first three cases mark a tempo as valid that cannot be one. The last has a sensible
    // tempo but no flag, so 150 must not be believed. No case marks the position as valid, so it
    // reads -1.000 throughout.
    for (auto c : { Case { std::nan (""), vst::timeflags::tempoValid }, Case { -10.0, vst::timeflags::tempoValid },
                    Case { 0.0, vst::timeflags::tempoValid }, Case { 150.0, 0 } })
    {
        p->setTempo (c.tempo);
        p->setTimeFlags (c.flags);
        // The host's time is read during processing, so the displays show a new case only after
        // another block.
        p->processBlock ({}, out, 441);
        EXPECT_EQ (p->getText (vst::opGetParamDisplay, 123), "0.00") << c.tempo; // no tempo
        EXPECT_EQ (p->getText (vst::opGetParamDisplay, 124), "-1.000") << c.tempo; // no position
    }
}

TEST (VstPluginEntry, MessageLoopRunsWithoutHostIdle)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    // The fixture's timer ticks and its async update arrives although the
    // host never calls idle.
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return p->getText (vst::opGetParamDisplay, 121).getIntValue() >= 3; }));

    void* data = nullptr;
    const auto size = p->dispatch (vst::opGetChunk, vst::chunkBank, 0, &data);
    std::vector<char> bank ((const char*) data, (const char*) data + size);
    // Restoring a state sets off the fixture's async update. The count in slot 122 must become 1,
    // which needs the message loop to run because the update is not delivered within this call.
    p->dispatch (vst::opSetChunk, vst::chunkBank, (vst::IntPtr) bank.size(), bank.data());
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return p->getText (vst::opGetParamDisplay, 122) == "1"; }));
}

TEST (VstPluginEntry, SeveralInstancesLiveSideBySide)
{
    auto a = loadFixture();
    auto b = loadFixture();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    a->setParameter (1, 0.3f);
    EXPECT_FLOAT_EQ (b->getParameter (1), 0.0f);
    // Destroying one instance must not take down what both share. The other still has to accept
    // values, and the wait below still needs its timer to tick.
    a.reset();
    b->setParameter (1, 0.6f);
    EXPECT_FLOAT_EQ (b->getParameter (1), 0.6f);
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return b->getText (vst::opGetParamDisplay, 121).getIntValue() >= 2; }));
}

// One instance goes through all of these calls in turn, so each refusal must also leave it fit for
// the next. Steps with no check of their own pass if they return at all.
TEST (VstPluginEntry, BadHostInputIsRefusedOrIgnored)
{
    auto p = loadFixture();
    ASSERT_NE (p, nullptr);
    // The raw record lets the test call the function pointers itself, with null or foreign records
    // and null buffers.
    auto& r = p->getRecord();

    // Null pointers and out-of-range indices.
    for (auto op :
         { vst::opGetParamName, vst::opGetParamDisplay, vst::opGetParamLabel, vst::opGetEffectName, vst::opGetVendorString,
           vst::opGetProductString, vst::opGetOutputProperties, vst::opGetMidiKeyName, vst::opGetChunk, vst::opSetChunk,
           vst::opProcessEvents, vst::opEditGetRect, vst::opEditOpen, vst::opGetProgramName, vst::opCanDo })
        EXPECT_EQ (p->dispatch (op, 0, 16, nullptr), 0) << op;

    char text[64];
    // Just below the range, just above it (the last slot is 127), and far outside.
    for (int index : { -1, 128, 1 << 30 })
    {
        // The filler shows that a refused call leaves the host's buffer alone: an empty string
        // written there would turn text[0] into 0.
        std::memset (text, 'x', sizeof (text));
        EXPECT_EQ (p->dispatch (vst::opGetParamName, index, 0, text), 0);
        EXPECT_EQ (text[0], 'x');
        EXPECT_EQ (p->dispatch (vst::opCanBeAutomated, index), 0);
        EXPECT_EQ (p->getParameter (index), 0.0f);
        p->setParameter (index, 0.5f);
        vst::PinProperties pin {};
        EXPECT_EQ (p->dispatch (vst::opGetOutputProperties, index, 0, &pin), 0);
    }
    vst::PinProperties pin {};
    // 22 is the first index past the outputs, a limit of its own: the loop above only tried values
    // beyond the 128 parameters.
    EXPECT_EQ (p->dispatch (vst::opGetOutputProperties, 22, 0, &pin), 0);
    vst::MidiKeyName key {};
    key.thisKeyNumber = 500;
    EXPECT_EQ (p->dispatch (vst::opGetMidiKeyName, 0, 0, &key), 0);
    key.thisKeyNumber = 60;
    // Channels run from 0 to 15. Key 60 has a name on channel 0, so the refusal here is due to the
    // channel alone.
    EXPECT_EQ (p->dispatch (vst::opGetMidiKeyName, 16, 0, &key), 0);

    // Strings are bounded and terminated even when the plug-in's text is long.
    char name[vst::textsize::paramName + 8];
    // With no zeros in the buffer beforehand, a length under the limit can only come from a
    // terminator the plug-in wrote itself.
    std::memset (name, 'x', sizeof (name));
    p->dispatch (vst::opGetParamName, 0, 0, name);
    EXPECT_LT (std::strlen (name), vst::textsize::paramName);

    // Non-finite values and unknown opcodes.
    p->setParameter (2, std::nanf (""));
    p->setParameter (2, INFINITY);
    // Still the starting value: both writes are dropped, and infinity is not clamped to 1.
    EXPECT_EQ (p->getParameter (2), 0.0f);
    EXPECT_EQ (p->dispatch (9999), 0);
    EXPECT_EQ (p->dispatch (-5), 0);
    EXPECT_EQ (p->dispatch (vst::opSetSampleRate, 0, 0, nullptr, -1.0f), 0);
    EXPECT_EQ (p->dispatch (vst::opSetSampleRate, 0, 0, nullptr, std::nanf ("")), 0);
    EXPECT_EQ (p->dispatch (vst::opSetBlockSize, 0, -4), 0);
    // The cast binds before the shift, so this is a 64-bit value. Its low 32 bits are all zero, so
    // the range has to be checked before narrowing to int.
    EXPECT_EQ (p->dispatch (vst::opSetBlockSize, 0, (vst::IntPtr) 1 << 40), 0);

    // Chunks of 0 bytes, negative or huge sizes, and garbage.
    char garbage[100];
    // A fixed pattern, so every run feeds the same bytes.
    for (int i = 0; i < 100; ++i)
        garbage[i] = (char) (i * 37);
    // A value to watch: the refused chunks below must leave it at 0.4.
    p->setParameter (5, 0.4f);
    EXPECT_EQ (p->dispatch (vst::opSetChunk, vst::chunkBank, 0, garbage), 0);
    // A negative size turned into an unsigned one would be enormous, so the sign has to be checked
    // first.
    EXPECT_EQ (p->dispatch (vst::opSetChunk, vst::chunkBank, -1, garbage), 0);
    EXPECT_EQ (p->dispatch (vst::opSetChunk, vst::chunkBank, (vst::IntPtr) 1 << 40, garbage), 0);
    p->dispatch (vst::opSetChunk, vst::chunkBank, sizeof (garbage), garbage);
    p->dispatch (vst::opSetChunk, vst::chunkProgram, sizeof (garbage), garbage);
    EXPECT_FLOAT_EQ (p->getParameter (5), 0.4f);

    // Event lists with unknown types, sysex, null entries, bad MIDI bytes,
    // negative offsets and a negative count.
    p->prepare (44100.0, 128);
    vst::MidiEvent good {};
    good.type = vst::eventMidi;
    good.byteSize = sizeof (good);
    // Before the start of the block; it is moved to sample 0.
    good.deltaFrames = -50;
    good.midiData[0] = 0x90;
    good.midiData[1] = 70;
    good.midiData[2] = 100;
    vst::MidiEvent late = good;
    // Far past the block of 128 samples; it is moved to the last one, 127.
    late.deltaFrames = 100000;
    late.midiData[1] = 71;
    vst::MidiEvent noStatus = good;
    // A MIDI status byte has its top bit set. 0x40 does not, so the message has no valid start.
    noStatus.midiData[0] = 0x40;
    vst::MidiEvent badData = good;
    // The reverse case: data bytes stop at 0x7f, so 0xff cannot be a key number.
    badData.midiData[1] = 0xff;
    vst::Event unknown {};
    unknown.type = 77;
    vst::SysexEvent sysex {};
    sysex.type = vst::eventSysex;
    // Announces 2^30 bytes while the rest of the record is zero, so copying by this size would
    // read memory that is not there.
    sysex.dumpBytes = 1 << 30;
    // The answer is 1 for the list as a whole even though it holds entries that cannot be used.
    // One bad entry must not cost the good ones behind it.
    EXPECT_EQ (sendRawEvents (*p,
                              { reinterpret_cast<vst::Event*> (&sysex), nullptr, &unknown,
                                reinterpret_cast<vst::Event*> (&noStatus), reinterpret_cast<vst::Event*> (&badData),
                                reinterpret_cast<vst::Event*> (&good), reinterpret_cast<vst::Event*> (&late) },
                              7),
               1);
    EXPECT_EQ (sendRawEvents (*p, { reinterpret_cast<vst::Event*> (&good) }, -3), 1);
    juce::AudioBuffer<float> out (22, 128);
    p->processBlock ({}, out, 128);
    EXPECT_EQ (markers (out, 128), (std::vector<int> { 0, 127 })); // clamped into the block

    // Processing with null outputs, no samples, or while suspended.
    std::vector<float*> outs (22);
    for (int ch = 0; ch < 22; ++ch)
        outs[(std::size_t) ch] = out.getWritePointer (ch);
    r.processReplacing (&r, nullptr, nullptr, 64);
    r.processReplacing (&r, nullptr, outs.data(), 0);
    r.processReplacing (&r, nullptr, outs.data(), -5);
    std::vector<float*> someNull (22, nullptr);
    // Only the marker output gets a buffer, so the render has to cope with the other 21 channels
    // being null.
    someNull[21] = out.getWritePointer (21);
    p->dispatch (vst::opProcessEvents, 0, 0, nullptr);
    r.processReplacing (&r, nullptr, someNull.data(), 128);
    p->release();
    // Leaves one sample non-zero, so the silence checked below must have been written by the
    // suspended plug-in and cannot be left over from before.
    out.setSample (3, 5, 1.0f);
    r.processReplacing (&r, nullptr, outs.data(), 128);
    EXPECT_EQ (out.getMagnitude (0, 128), 0.0f);

    // Calls with a record that is not ours, or none.
    vst::PluginRecord fake {};
    // Called through the genuine function pointer but with a zeroed record, so the plug-in has to
    // recognise its own record before following anything in it. The same question answers 2400 on
    // the real one.
    EXPECT_EQ (r.dispatcher (&fake, vst::opGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ (r.dispatcher (nullptr, vst::opGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    r.processReplacing (nullptr, nullptr, outs.data(), 64);
    r.setParameter (nullptr, 0, 0.5f);
    EXPECT_EQ (r.getParameter (nullptr, 0), 0.0f);
}
