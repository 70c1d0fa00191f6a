// Writes the demo MIDI file that scripts/run.sh renders: eight bars at
// 120 bpm on MIDI channel 1, a chord progression under a short melody.
// The output is byte-for-byte reproducible; the committed demo.mid is its
// output. Usage: make-demo-midi <out.mid>
#include <juce_audio_basics/juce_audio_basics.h>
#include <iostream>

namespace
{
constexpr int ticksPerQuarter = 480;

void note (juce::MidiMessageSequence& seq, int key, double startBeats, double lengthBeats, int velocity)
{
    const double on = startBeats * ticksPerQuarter;
    const double off = (startBeats + lengthBeats) * ticksPerQuarter - 1.0;
    seq.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), on);
    seq.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 64), off);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make-demo-midi <out.mid>\n";
        return 2;
    }

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "Morvanta demo"), 0.0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0); // 120 bpm
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    // Am - F - C - G, two bars each time round, whole-note chords growing a
    // little louder bar by bar (the arpeggio's filter follows the velocity).
    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
    const int chordVelocity[8] = { 64, 60, 70, 66, 76, 70, 84, 78 };
    for (int bar = 0; bar < 8; ++bar)
        for (int k : chords[bar % 4])
            note (track, k, bar * 4.0, 4.0, chordVelocity[bar]);

    // A melody in eighths and quarters over the first four bars, answered
    // an octave lower over the last four, phrased by its velocities.
    const int melody[] = { 69, 72, 76, 72, 77, 76, 72, 69, 67, 69, 72, 74, 71, 67, 74, 71 };
    const int accent[] = { 100, 82, 94, 78, 108, 92, 84, 74, 90, 78, 94, 102, 96, 82, 112, 88 };
    for (int i = 0; i < 16; ++i)
    {
        note (track, melody[i] + 12, i * 1.0, 0.9, accent[i]);
        note (track, melody[i], 16.0 + i * 1.0, 0.45, accent[i] - 12);
    }

    track.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 28.0 * ticksPerQuarter);
    track.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 32.0 * ticksPerQuarter - 1.0);
    track.updateMatchedPairs();
    track.sort();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);

    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! file.writeTo (stream, 1))
    {
        std::cerr << "error: cannot write " << out.getFullPathName() << std::endl;
        return 1;
    }
    return 0;
}
