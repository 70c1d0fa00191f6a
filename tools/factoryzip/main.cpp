// Packs the factory presets of the repository into the archive the plug-in
// installs from. The same files always give the same bytes: entries in
// sorted path order, one fixed date, no folder entries, no file attributes.
//
//   factoryzip <presets folder> <archive.zip>
//
// Only preset files of the five kinds, in their kind's folder, may lie in
// the presets folder; anything else stops the build.
#include "presets/PresetKindTable.h"
#include <juce_core/juce_core.h>
#include <cstdio>

namespace
{
bool isPresetOfItsKind (const juce::String& relativePath)
{
    for (const auto& kind : presetKindTable)
        if (relativePath.startsWith (juce::String (kind.name) + "/") && relativePath.endsWith (kind.extension))
            return true;
    return false;
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "factoryzip: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: factoryzip <presets folder> <archive.zip>");

    const juce::File source (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File archive (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (source, true, "*", juce::File::findFiles))
    {
        const auto relative = entry.getFile().getRelativePathFrom (source).replaceCharacter ('\\', '/');
        if (! isPresetOfItsKind (relative))
            return fail ("not a preset file of its kind's folder: " + relative);
        paths.add (relative);
    }
    if (paths.isEmpty())
        return fail ("no presets in " + source.getFullPathName());
    // Byte order, whatever the locale or the file system's listing order.
    std::sort (paths.begin(), paths.end(),
               [] (const juce::String& a, const juce::String& b) { return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0; });

    // A date in local fields, which the archive stores as they are.
    const juce::Time fixedDate (2026, 0, 1, 0, 0, 0, 0, true);
    juce::ZipFile::Builder builder;
    for (const auto& path : paths)
    {
        juce::MemoryBlock data;
        if (! source.getChildFile (path).loadFileAsData (data))
            return fail ("cannot read " + path);
        builder.addEntry (new juce::MemoryInputStream (std::move (data)), 9, path, fixedDate);
    }

    juce::MemoryOutputStream zipped;
    if (! builder.writeToStream (zipped, nullptr))
        return fail ("cannot pack the archive");

    // An unchanged archive is not written again, so nothing that uses it rebuilds.
    juce::MemoryBlock old;
    if (archive.existsAsFile() && archive.loadFileAsData (old) && old == zipped.getMemoryBlock())
        return 0;
    archive.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (archive);
    if (! temporary.getFile().replaceWithData (zipped.getData(), zipped.getDataSize())
        || ! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot write " + archive.getFullPathName());
    std::printf ("factoryzip: %d presets in %s\n", paths.size(), archive.getFullPathName().toRawUTF8());
    return 0;
}
