// morvanta-chunk-fuzz <plugin.so> [--iterations N] [--seed S]
// morvanta-chunk-fuzz --archives [--iterations N] [--seed S]
//
// The second form fuzzes the factory preset archive's unpack instead (see
// ArchiveFuzz.cpp).
//
// Loads the plug-in through VSTPluginMain, takes its own state chunk and a
// richer one as seeds, and hands it damaged copies (thirteen kinds of
// damage) through opSetChunk, playing a short block after each. A crash, a
// non-finite sample or a plug-in that no longer gives its chunk back ends the
// run with the seed and iteration that reproduce it.
#include "tools/fuzz/ArchiveFuzz.h"
#include "tools/vsthost/HostedVstPlugin.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 64;
constexpr int numKinds = 13;

using Bytes = std::vector<char>;

// Asks for the whole bank and copies the bytes, so the result stays comparable after later
// opSetChunk calls change the plug-in. An empty result stands for a zero or negative size or a
// null pointer; main treats both as a failure.
Bytes getChunk (HostedVstPlugin& p)
{
    void* data = nullptr;
    const auto size = p.dispatch (vst::opGetChunk, vst::chunkBank, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    return Bytes (static_cast<const char*> (data), static_cast<const char*> (data) + size);
}

// The chunk layout the plug-in writes: magic, length, UTF-8 text, two zeros.
Bytes wrap (const std::string& text)
{
    // The length field counts the text only, neither the 8 header bytes nor the two zeros. A
    // 3-byte text gives 8 + 3 + 2 = 13 bytes with a length of 3. Both numbers are stored
    // little-endian whatever the machine.
    Bytes chunk;
    chunk.reserve (text.size() + 10);
    chunk.resize (8);
    const auto magic = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    std::memcpy (chunk.data(), &magic, 4);
    std::memcpy (chunk.data() + 4, &length, 4);
    chunk.insert (chunk.end(), text.begin(), text.end());
    chunk.push_back (0);
    chunk.push_back (0);
    return chunk;
}

// Undoes wrap by position alone, without reading magic or length: a 13-byte chunk gives back bytes
// 8 to 10. With 10 bytes or fewer there is no text, and the check keeps the two iterators from
// crossing.
std::string textOf (const Bytes& chunk)
{
    return chunk.size() > 10 ? std::string (chunk.begin() + 8, chunk.end() - 2) : std::string();
}

// Makes one damaged copy of a seed per call and leaves the seed alone. It borrows main's
// generator, which must outlive it. Kind, seed choice, damage and notes all draw from that one
// sequence, which is why seed and iteration are enough to repeat a run; adding, removing or
// reordering a draw changes what every seed produces.
class Damage
{
public:
    explicit Damage (std::mt19937& r) : random (r) {}

    // Kinds 0, 2, 5 and 6 spoil the raw bytes, so header checks get exercised too. The kinds that
    // edit the text pass it through wrap again, so magic and length are right and the damage gets
    // as far as the XML. Kind 11 does either. The cases 0 to 11 and the default make up numKinds,
    // which must grow with a new case.
    Bytes apply (int kind, const Bytes& seed)
    {
        auto text = textOf (seed);
        switch (kind)
        {
            case 0:
            {
                // Flips 1 to 8 single bits anywhere, header included. The same bit may be drawn
                // twice, which restores it.
                auto c = seed;
                for (int i = 0, n = 1 + below (8); i < n && ! c.empty(); ++i)
                    c[(size_t) below ((int) c.size())] ^= (char) (1 << below (8));
                return c;
            }
            // The + 1 lets the cut fall anywhere from 0 up to the full length, so both an empty
            // text and the whole one can come out.
            case 1: return wrap (text.substr (0, (size_t) below ((int) text.size() + 1)));
            case 2:
            {
                auto c = seed;
                // Overwrites a run of up to 63 bytes; the second loop condition clips a run that
                // starts near the end.
                const int at = below ((int) c.size()), n = below (64);
                for (int i = at; i < at + n && i < (int) c.size(); ++i)
                    c[(size_t) i] = (char) below (256);
                return c;
            }
            case 3:
            {
                // Gives 1000 to 128000 nested elements (1000 << 7), none of them closed, to strain
                // a parser that recurses once per level.
                const int levels = 1000 << below (8);
                std::string deep;
                for (int i = 0; i < levels; ++i)
                    deep += "<a>";
                return wrap (text.insert (insertPoint (text), deep));
            }
            case 4:
                // Two entity attacks in one value: c expands to 8 x 8 x 10 = 640 characters, and d
                // names a device that never reaches end of file, so a parser that loads external
                // entities would not come back.
                return wrap ("<?xml version=\"1.0\"?><!DOCTYPE PluginState [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                             "\"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d SYSTEM \"/dev/zero\">]>"
                             + replaceValue (text, "&c;&d;"));
            case 5:
            {
                auto c = seed;
                // Only the length field changes, so it can claim far more or far less than the
                // bytes that follow.
                const auto length = (juce::uint32) random();
                std::memcpy (c.data() + 4, &length, 4);
                return c;
            }
            case 6:
            {
                auto c = seed;
                // XOR with a non-zero value always changes the byte, so the magic is sure to be
                // wrong.
                c[(size_t) below (4)] ^= 0x5a;
                return c;
            }
            case 7:
            {
                // Repeats up to 1999 bytes right where they stand, cutting through tags and quotes
                // at random, which can yield duplicate elements and attributes as well as broken
                // markup.
                const int at = below ((int) text.size()), n = below (2000);
                return wrap (text.insert ((size_t) at, text.substr ((size_t) at, (size_t) n)));
            }
            case 8:
            {
                // The erase stops at the end of the text when n reaches past it.
                const int at = below ((int) text.size()), n = below (2000);
                return wrap (text.erase ((size_t) at, (size_t) n));
            }
            case 9:
            {
                static const char* const hostile[] = {
                    "nan", "NaN", "inf",        "-inf",     "1e30", "-1e30", "-1", "2147483648", "99999999999999999999",
                    "",    " ",   "0x7fffffff", "\xff\xfe", "1e-45"
                };
                // Each of the 1 to 20 rounds works on the result of the last, so one value may be
                // hit more than once. The 14 in below must match the number of entries in hostile.
                auto t = text;
                for (int i = 0, n = 1 + below (20); i < n; ++i)
                    t = replaceValue (t, hostile[below (14)]);
                return wrap (t);
            }
            case 10:
            {
                auto t = text;
                for (int i = 0, n = 1 + below (10); i < n; ++i)
                    t = replaceName (t);
                return wrap (t);
            }
            case 11:
            {
                // The size may be 0, and unwrapped this is the case in which main hands over a
                // null pointer.
                Bytes c ((size_t) below (4096));
                for (auto& b : c)
                    b = (char) below (256);
                if (below (2) == 0)
                    return wrap (std::string (c.begin(), c.end()));
                return c;
            }
            default:
            {
                // Swaps two blocks of equal length, which may overlap. When either would reach the
                // end of the text, nothing is swapped and the text goes out unharmed.
                const int a = below ((int) text.size()), b = below ((int) text.size()), n = below (500);
                auto t = text;
                if (a + n < (int) t.size() && b + n < (int) t.size())
                    for (int i = 0; i < n; ++i)
                        std::swap (t[(size_t) (a + i)], t[(size_t) (b + i)]);
                return wrap (t);
            }
        }
    }

private:
    std::mt19937& random;

    // Gives 0 to n - 1. The test for n <= 0 avoids a modulo by zero when a text is empty.
    int below (int n) { return n <= 0 ? 0 : (int) (random() % (unsigned) n); }

    size_t insertPoint (const std::string& text)
    {
        // Just behind the first tag; in the rich seed that is inside the root element. A text
        // without '>' gets position 0.
        const auto close = text.find ('>');
        return close == std::string::npos ? 0 : close + 1;
    }

    // Replaces one attribute value (between the quotes after "value=").
    std::string replaceValue (std::string text, const std::string& with)
    {
        // Starting at a random place spreads the hits over all values; when none follows, the
        // search falls back to the first one in the text.
        auto at = text.find ("value=\"", (size_t) below ((int) text.size()));
        if (at == std::string::npos)
            at = text.find ("value=\"");
        if (at == std::string::npos)
            return text;
        // Skips the 7 characters of value=" itself. With a match at 10, the value starts at 17;
        // for 24 the closing quote is at 19, so 2 characters are replaced.
        at += 7;
        const auto end = text.find ('"', at);
        return end == std::string::npos ? text : text.replace (at, end - at, with);
    }

    std::string replaceName (std::string text)
    {
        static const char* const names[] = { "Master Volume",   "Layer 1 Midi Channel",       "Layer 9 Enabled",
                                             "FX 2 EQ Mid Frq", "Layer 1 Arpe Mode",          "",
                                             "param",           "Layer 1 Audio Output Number" };
        // Searches forward from a random place only, so a start behind the last name leaves the
        // text unchanged. Preset and map names can be hit as well as parameter names.
        auto at = text.find ("name=\"", (size_t) below ((int) text.size()));
        if (at == std::string::npos)
            return text;
        at += 6;
        const auto end = text.find ('"', at);
        return end == std::string::npos ? text : text.replace (at, end - at, names[below (8)]);
    }
};

// Returns 1 so a caller can report and set its result in one step. A damage kind of -1 means that
// no damage had been done yet.
int fail (const char* what, unsigned seed, long iteration, int kind)
{
    std::fprintf (stderr, "FAILED: %s (seed %u, iteration %ld, damage kind %d)\n", what, seed, iteration, kind);
    return 1;
}
} // namespace

// Exit codes: 0 for no fault, 1 for a fault found, 2 for wrong usage or a plug-in that does not
// load.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: morvanta-chunk-fuzz <plugin.so>|--archives [--iterations N] [--seed S]\n");
        return 2;
    }
    long iterations = 3000;
    unsigned seed = 1;
    // Options are read in pairs from the second argument on; an unknown pair is skipped, and so is
    // a last option without its value.
    for (int i = 2; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--iterations") == 0)
            iterations = std::atol (argv[i + 1]);
        else if (std::strcmp (argv[i], "--seed") == 0)
            seed = (unsigned) std::strtoul (argv[i + 1], nullptr, 10);
    }

    if (std::strcmp (argv[1], "--archives") == 0)
        return runArchiveFuzz (iterations, seed);

    // The plug-in reads and writes its settings folder: keep it out of the home.
    const auto home = juce::File::createTempFile ("morvanta-fuzz");
    // Folder and variables must be in place before the plug-in loads, since it may look up its
    // settings path as early as that.
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    // The inner block ends the plug-in's life before the folder is deleted, so whatever it writes
    // while closing still lands there.
    int result = 0;
    {
        juce::String error;
        auto plugin = HostedVstPlugin::load (argv[1], error);
        if (plugin == nullptr)
        {
            std::fprintf (stderr, "cannot load: %s\n", error.toRawUTF8());
            home.deleteRecursively();
            return 2;
        }
        plugin->prepare (rate, blockSize);

        // Seeds: the default state, and one with several layers, routing and a learn map.
        const auto plain = getChunk (*plugin);
        const auto rich = wrap (
            "<PluginState application=\"Morvanta\"><Preset name=\"ParametersState\">"
            "<param name=\"Layer 2 Enabled\" value=\"true\"/><param name=\"FX 2 EQ\" value=\"true\"/>"
            "<param name=\"FX 2 EQ Mid\" value=\"24\"/><param name=\"Layer 1 Arpe Mode\" value=\"Up\"/></Preset>"
            "<Preset name=\"OtherParameters\"><param name=\"Layer 2 Midi Channel\" value=\"1\"/>"
            "<param name=\"Layer 2 Audio Output Number\" value=\"3\"/></Preset>"
            "<MidiControlMap name=\"Morvanta\"><assign CC=\"7\" param=\"Master Volume\"/></MidiControlMap>"
            "<HostParametersMap name=\"Morvanta\"><assign hostParam=\"1\" pluginParam=\"FX 2 EQ Mid Frq\"/></HostParametersMap>"
            "</PluginState>");
        // The plain chunk is both a seed and the reference for the exact comparison below, so the
        // run cannot go on without it.
        if (plain.empty())
            return fail ("no chunk from a fresh instance", seed, 0, -1);

        std::mt19937 random (seed);
        Damage damage (random);
        juce::AudioBuffer<float> out (juce::jmax (2, (int) plugin->getRecord().numOutputs), blockSize);

        for (long i = 0; i < iterations && result == 0; ++i)
        {
            const int kind = (int) (random() % numKinds);
            auto chunk = damage.apply (kind, (random() & 1) ? plain : rich);
            // The reply is not checked: the plug-in may refuse or accept the chunk, and only its
            // behaviour afterwards counts.
            plugin->dispatch (vst::opSetChunk, 0, (vst::IntPtr) chunk.size(), chunk.empty() ? nullptr : chunk.data());

            juce::MidiBuffer midi;
            // A note starts in iterations 0, 8, 16 and so on, and notes off is sent only seven
            // iterations later, so the chunks between can arrive while a voice is sounding.
            if (i % 8 == 0)
                midi.addEvent (
                    juce::MidiMessage::noteOn (1 + (int) (random() % 16), 36 + (int) (random() % 60), (juce::uint8) 100), 0);
            if (i % 8 == 7)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            // Without this, a bad sample left from an earlier block could be blamed on the present
            // chunk.
            out.clear();
            plugin->processBlock (midi, out, blockSize);
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                for (int s = 0; s < blockSize; ++s)
                    if (! std::isfinite (out.getSample (ch, s)))
                        result = fail ("non-finite sample", seed, i, kind);

            if (i % 16 == 0 && getChunk (*plugin).empty())
                result = fail ("no chunk after a damaged one", seed, i, kind);

            // Now and then the plain state must come back exactly.
            if (result == 0 && i % 250 == 249)
            {
                // Runs at iterations 249, 499 and so on. The comparison is byte for byte, so the
                // plug-in must write equal states as equal chunks. The restore also stops damage
                // from piling up over the whole run.
                plugin->dispatch (vst::opSetChunk, 0, (vst::IntPtr) plain.size(), (void*) plain.data());
                if (getChunk (*plugin) != plain)
                    result = fail ("the plain state did not restore exactly", seed, i, kind);
            }
            if (iterations >= 100000 && i % 100000 == 99999)
                std::printf ("%ld chunks\n", i + 1), std::fflush (stdout);
        }
        if (result == 0)
            std::printf ("%ld damaged chunks, no fault (seed %u)\n", iterations, seed);
    }
    home.deleteRecursively();
    return result;
}
