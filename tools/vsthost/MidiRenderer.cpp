/*
 * Renders a MIDI file offline through a hosted plug-in into a WAV file. readEvents flattens the
 * tracks into one list sorted by time in seconds; render loads the plug-in, gives it state, tempo
 * and sample rate, then goes block by block, passing on the events due and writing the chosen
 * channels. The audio goes into a temporary file that replaces the target only after everything
 * has succeeded.
 */
#include "tools/vsthost/MidiRenderer.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>

namespace
{
// Renders longer than this many seconds report their progress.
constexpr double progressAbove = 10.0;

struct TimedEvent
{
    // From the start of the render, whatever time base the file uses.
    double seconds;
    juce::MidiMessage message;
};

// Fills events in time order and fileTempo with the tempo to report to the plug-in. Tempo changes
// along the way affect only the event times, through the conversion to seconds.
bool readEvents (const MidiRenderer::Settings& s, std::vector<TimedEvent>& events, double& fileTempo, juce::String& error)
{
    juce::FileInputStream in (s.midiFile);
    if (! in.openedOk())
    {
        error = "cannot open MIDI file " + s.midiFile.getFullPathName();
        return false;
    }
    juce::MidiFile file;
    if (! file.readFrom (in) || file.getNumTracks() == 0)
    {
        error = "not a readable Standard MIDI File: " + s.midiFile.getFullPathName();
        return false;
    }

    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    // Half a second per quarter note gives 120. A zero length would give infinity, which the check
    // below turns into 120 as well.
    fileTempo = tempos.getNumEvents() > 0 ? 60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote() : 120.0;
    if (! std::isfinite (fileTempo) || fileTempo <= 0.0)
        fileTempo = 120.0;

    // A positive format is ticks per quarter note, a negative one SMPTE time. SMPTE ticks are
    // fixed in seconds, so a tempo from the settings does not move those events.
    const short format = file.getTimeFormat();
    const bool beatsBased = format > 0;
    if (s.tempo <= 0.0 || ! beatsBased)
        file.convertTimestampTicksToSeconds();

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto* track = file.getTrack (t);
        for (const auto* holder : *track)
        {
            const auto& m = holder->message;
            // Leaves out what the plug-in would not be sent anyway. End-of-track markers go too,
            // so they do not lengthen the render.
            if (m.isMetaEvent() || m.isSysEx() || m.getRawDataSize() > 3)
                continue;
            double seconds = m.getTimeStamp();
            // The timestamps are still ticks here: at 480 per quarter note and tempo 100, tick 960
            // falls at 960 / 480 * 60 / 100 = 1.2 seconds.
            if (s.tempo > 0.0 && beatsBased)
                seconds = seconds / format * 60.0 / s.tempo;
            events.push_back ({ juce::jmax (0.0, seconds), m });
        }
    }
    // Stable, so that events at the same moment keep their file order, such as a note-off ahead of
    // the next note-on.
    std::stable_sort (events.begin(), events.end(),
                      [] (const TimedEvent& a, const TimedEvent& b) { return a.seconds < b.seconds; });
    return true;
}
} // namespace

// On an early return the writer is destroyed before temp, so the stream is closed when the
// temporary file is deleted.
bool MidiRenderer::render (const Settings& s, juce::String& error)
{
    std::vector<TimedEvent> events;
    double fileTempo = 120.0;
    if (! readEvents (s, events, fileTempo, error))
        return false;

    auto plugin = HostedVstPlugin::load (s.pluginPath, error);
    if (plugin == nullptr)
        return false;

    const int numOutputs = plugin->getRecord().numOutputs;
    if (numOutputs <= 0)
    {
        error = "the plug-in has no outputs";
        return false;
    }
    // Pairs count from 1: pair 3 needs six outputs and starts at channel index 4. A plug-in with a
    // single output needs pair 0.
    if (s.pair > 0 && s.pair * 2 > numOutputs)
    {
        error = "output pair " + juce::String (s.pair) + " does not exist (the plug-in has " + juce::String (numOutputs)
                + " outputs)";
        return false;
    }
    const int firstChannel = s.pair > 0 ? (s.pair - 1) * 2 : 0;
    const int numChannels = s.pair > 0 ? 2 : numOutputs;

    const double lastEvent = events.empty() ? 0.0 : events.back().seconds;
    const double totalSeconds = lastEvent + s.tailSeconds;
    const auto totalSamples = (juce::int64) std::ceil (totalSeconds * s.sampleRate);

    s.wavFile.getParentDirectory().createDirectory();
    juce::TemporaryFile temp (s.wavFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto out = temp.getFile().createOutputStream();
        if (out == nullptr)
        {
            error = "cannot write " + s.wavFile.getFullPathName();
            return false;
        }
        juce::WavAudioFormat wav;
        // JUCE stores 32-bit WAV as floating point, so peaks above full scale survive. Until this
        // succeeds, out keeps the stream and frees it on failure.
        writer.reset (wav.createWriterFor (out.get(), s.sampleRate, (unsigned int) numChannels, 32, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot create a WAV writer for " + s.wavFile.getFullPathName();
            return false;
        }
        out.release(); // the writer owns the stream now
    }

    if (s.stateFile != juce::File())
    {
        juce::MemoryBlock chunk;
        if (! s.stateFile.loadFileAsData (chunk) || chunk.isEmpty())
        {
            error = "cannot read " + s.stateFile.getFullPathName();
            return false;
        }
        // XML text is wrapped in JUCE's binary form, replacing the chunk's contents; data that
        // does not parse goes in unchanged.
        if (auto xml = juce::XmlDocument::parse (chunk.toString()))
            juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        plugin->dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.getSize(), chunk.getData());
    }

    plugin->setTempo (s.tempo > 0.0 ? s.tempo : fileTempo);
    plugin->setPlaying (true);
    plugin->prepare (s.sampleRate, s.blockSize);

    juce::AudioBuffer<float> buffer (numOutputs, s.blockSize);
    juce::MidiBuffer midi;
    std::size_t next = 0;
    const bool reportProgress = s.onProgress != nullptr && totalSeconds > progressAbove;
    int lastTenth = 0;
    const auto lastEventSample = (juce::int64) std::ceil (lastEvent * s.sampleRate);
    // Minus 60 dB gives 0.001. The floor of -1000 keeps very low levels from becoming zero, which
    // no sample could be below; -1 marks the early end as switched off.
    const float quietLevel = s.tailBelowDb < 0.0 ? juce::Decibels::decibelsToGain ((float) s.tailBelowDb, -1000.0f) : -1.0f;
    const auto quietNeeded = (juce::int64) (0.5 * s.sampleRate);
    juce::int64 quietSamples = 0;

    for (juce::int64 done = 0; done < totalSamples;)
    {
        // Tested between blocks, so the tail can run past the half second by part of a block.
        if (quietLevel >= 0.0f && done >= lastEventSample && quietSamples >= quietNeeded)
            break;
        const int n = (int) juce::jmin ((juce::int64) s.blockSize, totalSamples - done);
        midi.clear();
        while (next < events.size())
        {
            // At 44100 Hz an event at 0.02 s is sample 882, which in the second block of 512 lands
            // at offset 370. Events at or past the block's end wait for a later one.
            const auto position = (juce::int64) std::llround (events[next].seconds * s.sampleRate);
            if (position >= done + n)
                break;
            midi.addEvent (events[next].message, (int) juce::jmax ((juce::int64) 0, position - done));
            ++next;
        }
        buffer.clear();
        plugin->processBlock (midi, buffer, n);
        // Refers to the chosen channels inside buffer without copying them.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers() + firstChannel, numChannels, n);
        if (! writer->writeFromAudioSampleBuffer (view, 0, n))
        {
            error = "writing " + s.wavFile.getFullPathName() + " failed";
            return false;
        }
        if (quietLevel >= 0.0f)
        {
            // Quiet samples count from the last one above the level.
            for (int i = 0; i < n; ++i)
            {
                float loudest = 0.0f;
                for (int ch = 0; ch < numChannels; ++ch)
                    loudest = juce::jmax (loudest, std::abs (view.getSample (ch, i)));
                quietSamples = loudest < quietLevel ? quietSamples + 1 : 0;
            }
        }
        done += n;
        // Nobody reads these here; taking them keeps the queues from growing throughout the
        // render.
        plugin->takeMidiOut();
        plugin->takeHostNotes();

        // Tenths of the longest possible length. A block that crosses several tenths gives a
        // single report.
        const int tenth = (int) (done * 10 / juce::jmax ((juce::int64) 1, totalSamples));
        if (reportProgress && tenth > lastTenth)
        {
            lastTenth = tenth;
            s.onProgress ((double) done / s.sampleRate, totalSeconds);
        }
    }

    plugin->release();
    // Destroying the writer completes the WAV header and closes the file, which has to happen
    // before it is moved.
    writer.reset();
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot move the rendered file into " + s.wavFile.getFullPathName();
        return false;
    }
    return true;
}
