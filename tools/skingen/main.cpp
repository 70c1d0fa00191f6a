// Build-time tool: checks the skin's layout table and draws skin.xml and every
// picture of the editor into one folder that the build embeds into the plug-in.
// Usage: skingen --table <folder> --resources <folder> --out <folder> [--sheet <file.png>]
#include "ContactSheet.h"
#include "SkinGenerator.h"
#include <cstdio>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    std::map<juce::String, juce::File> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[juce::String (argv[i])] = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[i + 1]));

    for (const char* required : { "--table", "--resources" })
        if (options.count (required) == 0)
        {
            std::fprintf (stderr, "usage: skingen --table <folder> --resources <folder> [--out <folder>] [--sheet <file.png>]\n");
            return 2;
        }

    // Parameters post their updates through the message loop, and the
    // framework's shared caches are cleaned up when this goes.
    const juce::ScopedJuceInitialiser_GUI framework;

    SkinGenerator generator;
    juce::StringArray errors;
    const bool ok = generator.run (options["--table"], options["--resources"], errors);
    for (const auto& e : errors)
        std::fprintf (stderr, "skingen: %s\n", e.toRawUTF8());
    if (! ok)
        return 1;

    if (options.count ("--out") != 0 && ! generator.getOutput().writeTo (options["--out"]))
        return 1;

    if (options.count ("--sheet") != 0)
    {
        const auto sheet = ContactSheet::draw (generator.getTable(), generator.getOutput());
        const auto bytes = ImageSet::encodePng (sheet);
        if (! options["--sheet"].replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::fprintf (stderr, "skingen: cannot write %s\n", options["--sheet"].getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
