// Builds small factory archives (deflated and stored entries, hostile entry
// names, records shared by several entries), damages them (flipped bits, cut
// ends, random bytes, directory fields set to random or extreme values) and
// unpacks each one as the first-start window does, into a staging folder
// that is then moved in. After each: every file below the scratch root lies
// in a kind's folder of the settings folder with that kind's extension, the
// unpack stayed within its bound, and nothing appeared beside the settings
// folder, in the home folder or in the working folder.
#include "tools/fuzz/ArchiveFuzz.h"
#include "presets/FactoryPresetArchive.h"
#include "presets/PresetKindTable.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <unistd.h>

namespace
{
using Bytes = std::vector<char>;

juce::StringPairArray kinds()
{
    juce::StringPairArray k (false);
    for (const auto& kind : presetKindTable)
        k.set (kind.name, kind.extension);
    return k;
}

// The framework's text holds no bytes that are not UTF-8, so such a name is
// written with a stand-in byte, then given a lone lead byte in the archive.
constexpr char standIn[] = "x\x01.vk";
constexpr char notUtf8[] = "x\xc3.vk";

const char* const names[] = {
    "Presets/Bass/Fat.vkprst",
    "Timbres/Lead.vktmbr",
    "Arpe/Up.vkarpe",
    "Reverb/Hall.vkfx1",
    "Delay/Echo.vkfx2",
    "Presets/~/x.vkprst",
    "Presets/~root/x.vkprst",
    "Presets/Bank/~/x.vkprst",
    "Presets/~/.config/autostart/x.vkprst",
    "../x.vkprst",
    "Presets/../../x.vkprst",
    "/tmp/x.vkprst",
    "Presets\\..\\..\\x.vkprst",
    "Presets/./x.vkprst",
    "Presets//x.vkprst",
    "Presets/C:/x.vkprst",
    "Presets/.hidden/x.vkprst",
    "Presets/x\x01.vkprst", // made a name that is not UTF-8 in the archive's bytes
    "Presets/",
    "Presets/d/d/d/d/d/d/d/d/d/d/d/d/x.vkprst",
    "Timbres/x.vkprst",
    "Presets/Is it?.vkprst",
    "Presets/ x .vkprst",
};

Bytes seedArchive (std::mt19937& random)
{
    juce::ZipFile::Builder builder;
    const int count = 1 + (int) (random() % 6);
    for (int i = 0; i < count; ++i)
    {
        juce::String text ("<Preset><param name=\"Master Volume\" value=\"0.5\"/></Preset>");
        text += juce::String::repeatedString ("x", (int) (random() % 300));
        const juce::String name (names[random() % std::size (names)]);
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), (random() & 1) ? 0 : 6,
                          name, {});
    }
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    Bytes zip (static_cast<const char*> (out.getData()), static_cast<const char*> (out.getData()) + out.getDataSize());
    const auto length = std::strlen (standIn);
    for (auto at = std::search (zip.begin(), zip.end(), standIn, standIn + length); at != zip.end();
         at = std::search (at + 1, zip.end(), standIn, standIn + length))
        std::copy (notUtf8, notUtf8 + length, at);
    return zip;
}

// The offsets of the directory's records and of the end record.
std::vector<size_t> findSignatures (const Bytes& zip, juce::uint32 signature)
{
    std::vector<size_t> found;
    for (size_t i = 0; i + 4 <= zip.size(); ++i)
        if (juce::ByteOrder::littleEndianInt (zip.data() + i) == signature)
            found.push_back (i);
    return found;
}

void damage (Bytes& zip, std::mt19937& random)
{
    const auto below = [&random] (size_t n) { return n == 0 ? (size_t) 0 : (size_t) (random() % n); };
    static const juce::uint32 extremes[] = { 0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0xffff, 0x10000, 16 * 1024 * 1024 };
    switch (random() % 6)
    {
        case 0:
            for (int i = 0, n = 1 + (int) below (8); i < n && ! zip.empty(); ++i)
                zip[below (zip.size())] ^= (char) (1 << below (8));
            break;
        case 1: zip.resize (below (zip.size() + 1)); break;
        case 2:
        {
            const auto at = below (zip.size());
            for (size_t i = at; i < at + below (64) && i < zip.size(); ++i)
                zip[i] = (char) random();
            break;
        }
        case 3:
        case 4:
        {
            // A field of a directory or end record: sizes, offsets, counts, name lengths.
            const auto records = findSignatures (zip, random() % 2 ? 0x02014b50 : 0x06054b50);
            if (records.empty())
                break;
            const auto at = records[below (records.size())] + 8 + 2 * below (18);
            const auto value = (random() & 1) ? extremes[below (std::size (extremes))] : (juce::uint32) random();
            const int width = (random() & 1) ? 4 : 2;
            for (int b = 0; b < width && at + (size_t) b < zip.size(); ++b)
                zip[at + (size_t) b] = (char) (value >> (8 * b));
            break;
        }
        default:
        {
            // Every directory record points at the first local record.
            for (auto at : findSignatures (zip, 0x02014b50))
                if (at + 46 <= zip.size())
                    for (int b = 0; b < 4; ++b)
                        zip[at + 42 + (size_t) b] = 0;
            break;
        }
    }
}

juce::String checkTree (const juce::File& root, const juce::File& settings, const juce::StringPairArray& extensions)
{
    juce::int64 total = 0;
    for (const auto& e :
         juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        const auto file = e.getFile();
        if (file == settings)
            continue;
        if (! file.isAChildOf (settings))
            return "something outside the settings folder: " + file.getFullPathName();
        const auto relative = file.getRelativePathFrom (settings);
        const auto kind = relative.upToFirstOccurrenceOf ("/", false, false);
        if (! extensions.getAllKeys().contains (kind))
            return "outside the kinds' folders: " + relative;
        if (! e.isDirectory())
        {
            if (! relative.endsWith (extensions[kind]))
                return "not a preset file of its kind: " + relative;
            total += file.getSize();
        }
    }
    if (total > FactoryPresetArchive::maxUnpackedBytes)
        return "more than one unpack may write";
    return {};
}
} // namespace

int runArchiveFuzz (long iterations, unsigned seed)
{
    const auto scratch = juce::File::createTempFile ("morvanta-archive-fuzz");
    const auto root = scratch.getChildFile ("root");
    const auto settings = root.getChildFile ("settings");
    const auto home = scratch.getChildFile ("home");
    const auto cwd = scratch.getChildFile ("cwd");
    for (auto& folder : { settings, home, cwd })
        folder.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    if (::chdir (cwd.getFullPathName().toRawUTF8()) != 0)
        return 2;
    const auto archiveFile = scratch.getChildFile ("a.zip");
    const auto extensions = kinds();

    std::mt19937 random (seed);
    int result = 0;
    long installed = 0;
    for (long i = 0; i < iterations && result == 0; ++i)
    {
        auto zip = seedArchive (random);
        for (int n = 0, rounds = (int) (random() % 3); n < rounds; ++n)
            damage (zip, random);
        archiveFile.replaceWithData (zip.data(), zip.size());

        FactoryPresetArchive archive (archiveFile, extensions);
        const auto staging = FactoryPresetArchive::beginStaging (settings);
        for (int e = 0; e < archive.getNumEntries(); ++e)
        {
            const auto outcome = archive.unpackEntry (e, staging);
            installed += outcome == FactoryPresetArchive::Outcome::installed ? 1 : 0;
            if (outcome == FactoryPresetArchive::Outcome::overLimit)
                break;
        }
        archive.finishStaging (settings);

        auto fault = checkTree (root, settings, extensions);
        if (fault.isEmpty()
            && (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") != 0
                || cwd.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") != 0))
            fault = "something in the home or the working folder";
        if (fault.isNotEmpty())
        {
            std::fprintf (stderr, "FAILED: %s (archive fuzz, seed %u, iteration %ld)\n", fault.toRawUTF8(), seed, i);
            result = 1;
        }
        for (const auto& kind : extensions.getAllKeys())
            settings.getChildFile (kind).deleteRecursively();
    }
    if (result == 0)
        std::printf ("%ld damaged archives, %ld files installed, no fault (seed %u)\n", iterations, installed, seed);
    scratch.deleteRecursively();
    return result;
}
