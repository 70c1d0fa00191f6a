// morvanta-host: a small VST 2.4 host for Linux plug-ins.
//   morvanta-host info <plugin.so>
//   morvanta-host render <plugin.so> <in.mid> <out.wav> [options]
//   morvanta-host editor <plugin.so>   (commands on stdin, see EditorSession.h)
//   morvanta-host editors N <plugin.so>   N instances, each with its editor
//   either with --io-error return|xlib|exit:N last: what the X server's end does
// Errors go to stderr as one line and give a non-zero exit status.
#include "tools/vsthost/EditorSession.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include "tools/vsthost/MidiRenderer.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <iostream>

namespace
{
// Status 2 tells a wrong command line from a failed run, which ends with 1 through fail.
int usage()
{
    std::cerr
        << "usage: morvanta-host info <plugin.so> | editor <plugin.so> [--io-error return|xlib|exit:N] | render <plugin.so> "
           "<in.mid> <out.wav>"
           " [--rate HZ] [--block N] [--tempo BPM] [--pair N | --all] [--tail SECONDS] [--tail-below DBFS] [--state FILE]\n";
    return 2;
}

int fail (const juce::String& message)
{
    std::cerr << "error: " << message << std::endl;
    return 1;
}

// The raw value follows the names, so bits without a name here still show; with none of the named
// flags set, only the hexadecimal part remains.
juce::String flagNames (vst::Int32 flags)
{
    juce::StringArray names;
    if (flags & vst::flags::hasEditor)
        names.add ("HasEditor");
    if (flags & vst::flags::canReplacing)
        names.add ("CanReplacing");
    if (flags & vst::flags::programChunks)
        names.add ("ProgramChunks");
    if (flags & vst::flags::isSynth)
        names.add ("IsSynth");
    if (flags & vst::flags::noSoundInStop)
        names.add ("NoSoundInStop");
    if (flags & vst::flags::canDoubleReplacing)
        names.add ("CanDoubleReplacing");
    return names.joinIntoString (" ") + " (0x" + juce::String::toHexString (flags) + ")";
}

// Prints what the plug-in says of itself. It is opened but never prepared, so these answers come
// from a plug-in that is not processing.
int info (const juce::String& path)
{
    juce::String error;
    auto plugin = HostedVstPlugin::load (path, error);
    if (plugin == nullptr)
        return fail (error);

    // The record belongs to the plug-in, so this reference is good only while plugin lives.
    auto& r = plugin->getRecord();
    std::cout << "file: " << path << "\n"
              << "unique id: " << plugin->getUniqueIdText() << " (0x"
              << juce::String::toHexString (r.uniqueId).paddedLeft ('0', 8) << ")\n"
              << "version: 0x" << juce::String::toHexString (r.version).paddedLeft ('0', 8) << "\n"
              << "vst version: " << (int) plugin->dispatch (vst::opGetVstVersion) << "\n"
              << "effect name: " << plugin->getText (vst::opGetEffectName) << "\n"
              << "vendor: " << plugin->getText (vst::opGetVendorString) << "\n"
              << "product: " << plugin->getText (vst::opGetProductString) << "\n"
              << "vendor version: 0x" << juce::String::toHexString ((juce::int64) plugin->dispatch (vst::opGetVendorVersion))
              << "\n"
              << "category: " << (int) plugin->dispatch (vst::opGetPlugCategory) << "\n"
              << "inputs: " << r.numInputs << "\n"
              << "outputs: " << r.numOutputs << "\n"
              << "programs: " << r.numPrograms << "\n"
              << "parameters: " << r.numParams << "\n"
              << "flags: " << flagNames (r.flags) << "\n";

    std::cout << "can do:";
    // Answers are printed as numbers, because a VST 2 plug-in can answer -1 for a plain no besides
    // 0 and 1.
    for (auto what : { "receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent", "receiveVstTimeInfo" })
        std::cout << " " << what << "=" << (int) plugin->dispatch (vst::opCanDo, 0, 0, const_cast<char*> (what));
    std::cout << "\n";

    std::cout << "output pins:\n";
    for (int i = 0; i < r.numOutputs; ++i)
    {
        // Fresh and zeroed for each pin, so no label of the previous one can show through.
        vst::PinProperties pin {};
        if (plugin->dispatch (vst::opGetOutputProperties, i, 0, &pin) == 0)
        {
            std::cout << "  " << (i + 1) << ": (no properties)\n";
            continue;
        }
        // Ends the label even if the plug-in filled the whole field.
        pin.label[sizeof (pin.label) - 1] = 0;
        std::cout << "  " << (i + 1) << ": " << pin.label << ((pin.flags & vst::pinflags::isStereo) ? " (stereo)" : "") << "\n";
    }

    std::cout << "parameter list:\n";
    // The plug-in counts parameters from 0, the list from 1, as with the pins above.
    for (int i = 0; i < r.numParams; ++i)
    {
        // Fetched ahead so that the separating space appears only when there is a unit to show.
        const auto label = plugin->getText (vst::opGetParamLabel, i);
        std::cout << "  " << (i + 1) << ": " << plugin->getText (vst::opGetParamName, i) << " = "
                  << plugin->getText (vst::opGetParamDisplay, i) << (label.isNotEmpty() ? " " + label : juce::String()) << "\n";
    }
    return 0;
}

// Turns the command line into settings and renders. The first option that is unknown or has a bad
// value ends the run before the plug-in is loaded.
int render (const juce::StringArray& args)
{
    // Program name, command, plug-in, MIDI file and WAV file come before any option.
    if (args.size() < 5)
        return usage();

    MidiRenderer::Settings settings;
    settings.pluginPath = args[2];
    // Relative names count from the current directory; an absolute path is taken as it is.
    settings.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[3]);
    settings.wavFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[4]);

    for (int i = 5; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Reads the argument after the option and moves i past it. The && below calls this only
        // once the option's name has matched. On failure the remaining comparisons fail too, so
        // the last branch reports the option by its name.
        auto value = [&] (double low, double high, double& out) {
            if (i + 1 >= args.size())
                return false;
            const auto text = args[++i];
            out = text.getDoubleValue();
            // Digits and points only, so a sign or an exponent is refused: 48000 passes, -1 and
            // 1e3 do not.
            return text.containsOnly ("0123456789.") && text.isNotEmpty() && out >= low && out <= high;
        };
        double v = 0;
        if (a == "--rate" && value (8000, 384000, v))
            settings.sampleRate = v;
        else if (a == "--block" && value (1, 65536, v))
            settings.blockSize = (int) v;
        else if (a == "--tempo" && value (1, 999, v))
            settings.tempo = v;
        else if (a == "--pair" && value (1, 64, v))
            settings.pair = (int) v;
        else if (a == "--tail" && value (0, 60, v))
            settings.tailSeconds = v;
        else if (a == "--tail-below" && i + 1 < args.size() && args[i + 1].startsWithChar ('-')
                 && args[i + 1].substring (1).containsOnly ("0123456789.") && args[i + 1].length() > 1)
            settings.tailBelowDb = juce::jmax (-200.0, args[++i].getDoubleValue());
        else if (a == "--all")
            settings.pair = 0;
        else if (a == "--state" && i + 1 < args.size())
            settings.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else
            return fail ("bad option or value: " + a);
    }

    // Progress goes to stderr, which leaves stdout with the final line alone.
    settings.onProgress = [] (double done, double total) {
        std::cerr << "rendering: " << juce::String (done, 1) << " s of " << juce::String (total, 1) << " s" << std::endl;
    };

    juce::String error;
    if (! MidiRenderer::render (settings, error))
        return fail (error);
    std::cout << "wrote " << settings.wavFile.getFullPathName() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // No message manager here: the tool only reads and writes files, and each
    // plug-in brings its own.
    juce::StringArray args;
    // The program's own name is kept as args[0], so the command is args[1].
    for (int i = 0; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The count must match exactly; an extra argument falls through to usage.
    if (args.size() == 3 && args[1] == "info")
        return info (args[2]);
#if MORVANTA_HOST_EDITOR
    // Compiled in only with MORVANTA_HOST_EDITOR; without it the editor commands end in usage.
    EditorSession::IoErrors ioErrors;
    // Recognised only as the last two arguments. At least four are needed, so that a command and
    // something for it to act on come first.
    if (args.size() >= 4 && args[args.size() - 2] == "--io-error")
    {
        const auto choice = args[args.size() - 1];
        if (choice == "xlib")
            ioErrors.handling = EditorSession::IoErrorHandling::xlibDefault;
        else if (choice.startsWith ("exit:") && choice.substring (5).containsOnly ("0123456789") && choice.length() > 5)
            ioErrors = { EditorSession::IoErrorHandling::exits, choice.substring (5).getIntValue() };
        else if (choice != "return")
            return usage();
        // Removed so that the exact counts below hold again: editor with a plug-in and this option
        // has five arguments, then three.
        args.removeRange (args.size() - 2, 2);
    }
    if (args.size() == 3 && args[1] == "editor")
        return EditorSession::run (args[2], 1, ioErrors);
    // A count that is zero or not a number fails the test and ends in usage.
    if (args.size() == 4 && args[1] == "editors" && args[2].getIntValue() > 0)
        return EditorSession::run (args[3], args[2].getIntValue(), ioErrors);
#endif
    // Only the command is checked here; render itself asks for its file names.
    if (args.size() >= 2 && args[1] == "render")
        return render (args);
    return usage();
}
