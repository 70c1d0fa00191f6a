#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Renders a Standard MIDI File through a VST plug-in into a WAV file.
class MidiRenderer
{
public:
    struct Settings
    {
        juce::String pluginPath;
        juce::File midiFile, wavFile;
        double sampleRate = 44100.0;
        int blockSize = 512;
        double tempo = 0.0; // 0: the file's own tempo map (120 when it has none)
        int pair = 1; // output pair 1..n, or 0 for every output
        double tailSeconds = 2.0; // rendered after the last event
        // Below 0: the tail ends early, once every output has stayed below
        // this level (dBFS) for half a second; tailSeconds is then the longest tail.
        double tailBelowDb = 0.0;
        // A state handed to the plug-in (effSetChunk) before it starts: an XML
        // file goes in the framework's binary XML chunk form, anything else
        // as it is. None when it does not exist as a file name.
        juce::File stateFile;
        // Called about every tenth of a long render with seconds done and total.
        std::function<void (double done, double total)> onProgress;
    };

    // False with a one-line reason when anything fails; the WAV is then not
    // left behind half written.
    static bool render (const Settings& settings, juce::String& error);
};
