#pragma once

#include "platform/SafePath.h"
#include <juce_core/juce_core.h>

// Writes an XML document as the plug-in's files are written (UTF-8, no DTD,
// lines wrapped at 60) through a temporary file in the same folder that is
// renamed over the target only once it is complete. A write that fails, at
// the start or part way (a full disk, a size limit), answers false and leaves
// any previous file as it was. A symbolic link is written through: the file
// it points to is replaced and the link stays a link.
inline bool writeXmlFile (const juce::XmlElement& element, const juce::File& destination)
{
    auto file = destination;
    for (int hops = 0; hops < 40 && file.isSymbolicLink(); ++hops)
        file = SafePath::linkTarget (file);

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;

    juce::MemoryOutputStream text;
    element.writeTo (text, format);

    const auto beside = SafePath::temporaryBeside (file);
    if (beside == juce::File())
        return false;
    juce::TemporaryFile temporary (file, beside);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        out.write (text.getData(), text.getDataSize());
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The stream does not report a short write from its buffer, so the size
    // on disk is what tells whether everything arrived.
    if (temporary.getFile().getSize() != (juce::int64) text.getDataSize())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
