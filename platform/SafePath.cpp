#include "platform/SafePath.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace SafePath
{
juce::File child (const juce::File& folder, const juce::String& name)
{
    const auto& folderPath = folder.getFullPathName();
    if (! folderPath.startsWithChar ('/') || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/')
        || name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        return {};
    return juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (folderPath) + name);
}

juce::File below (const juce::File& folder, const juce::String& relativePath)
{
    if (relativePath.isEmpty())
        return {};
    auto file = folder;
    for (const auto& part : juce::StringArray::fromTokens (relativePath, "/", {}))
        if ((file = child (file, part)) == juce::File())
            return {};
    return file;
}

juce::String cutToBytes (const juce::String& text, size_t bytes)
{
    juce::String cut;
    size_t used = 0;
    for (auto c : text)
    {
        used += juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (used > bytes)
            break;
        cut += c;
    }
    return cut;
}

juce::File fromText (const juce::String& text)
{
    // The framework reads "~" as the home folder and completes a relative
    // path from the working folder: neither is a place the user named.
    return text.startsWithChar ('/') ? juce::File (text) : juce::File();
}

juce::File linkTarget (const juce::File& link)
{
    char text[PATH_MAX];
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text) - 1);
    if (length <= 0)
        return link;
    const auto target = juce::String::fromUTF8 (text, (int) length);
    if (target.startsWithChar ('/'))
        return juce::File (target);
    // A relative target is resolved from the link's folder as the system
    // does, ".." included; only its first part could read as a home folder,
    // and here it follows the folder's path.
    return juce::File (juce::File::addTrailingSeparator (link.getParentDirectory().getFullPathName()) + target);
}

juce::File temporaryBeside (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate =
            child (folder, ".morvanta-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp");
        struct stat info
        {};
        if (candidate == juce::File() || ::lstat (candidate.getFullPathName().toRawUTF8(), &info) != 0)
            return candidate;
    }
    return {};
}
} // namespace SafePath
