// The guarded XML reader: what it refuses before the recursive parser sees
// it, and that what it accepts parses as the framework parses it.
#include "platform/XmlReader.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The Root element counts as a level too, so the text is levels + 1 deep: nested (maxDepth - 1)
// sits exactly on the limit and nested (maxDepth) is one past it.
juce::String nested (int levels, const juce::String& tag = "a")
{
    return "<Root>" + juce::String::repeatedString ("<" + tag + ">", levels)
           + juce::String::repeatedString ("</" + tag + ">", levels) + "</Root>";
}

juce::String repeated (const juce::String& text, int times) { return juce::String::repeatedString (text, times); }

// An element with the given number of attributes a0="0" a1="1" ...
juce::String withAttributes (int count, const juce::String& tag = "r")
{
    juce::String text ("<" + tag);
    // Sixteen bytes hold the longest attribute the tests ask for, since a39999="39999" with its
    // leading space takes 15, so the loop appends without growing the string again and again.
    text.preallocateBytes ((size_t) count * 16);
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"" << i << "\"";
    return text + "/>";
}

// Ten levels of ten references each: 10^10 characters once expanded.
juce::String entityBomb()
{
    juce::String dtd = "<!DOCTYPE Root [<!ENTITY e0 \"xxxxxxxxxx\">";
    // Each entity names the one before it ten times: e0 is 10 characters, e1 expands to 100 and e9
    // to 10^10, though the text itself stays under a kilobyte.
    for (int i = 1; i < 10; ++i)
        dtd << "<!ENTITY e" << i << " \"" << repeated ("&e" + juce::String (i - 1) + ";", 10) << "\">";
    return dtd + "]><Root a=\"&e9;\"/>";
}
} // namespace

TEST (XmlReader, AcceptsWhatThePlugInWritesAndParsesItAsTheFrameworkDoes)
{
    // Two entries sit right on a limit. The one with two neighbours of maxAttributes each also
    // shows that attributes are counted per element, not over the whole document.
    const juce::String documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PluginState application=\"Morvanta\">\n  <Preset name=\"A &amp; B\" "
        "v='1'>\n"
        "    <param name=\"Layer 1 Name\" value=\"&lt;&#65;&#x42;&gt;&quot;&apos;\"/>\n  </Preset>\n</PluginState>\n",
        "<!-- a comment --><Root><?pi data?><a><![CDATA[ <not> <markup> ]]></a>text &amp; more<b/></Root> trailing",
        nested (XmlReader::maxDepth - 1),
        "<Root>" + withAttributes (XmlReader::maxAttributes, "a") + withAttributes (XmlReader::maxAttributes, "b") + "</Root>",
        juce::CharPointer_UTF8 ("<R \xc3\xa9=\"x\"/>"), // the parser's rule for names past ASCII is its own
    };
    // Only the first four must be accepted; the fifth, with a name outside ASCII, is expected to
    // be refused after the loop.
    for (int i = 0; i < 4; ++i)
    {
        auto ours = XmlReader::parse (documents[i]);
        auto theirs = juce::XmlDocument::parse (documents[i]);
        ASSERT_NE (ours, nullptr) << i;
        ASSERT_NE (theirs, nullptr) << i;
        // With false, attributes must also come in the same order, not just have the same names
        // and values.
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false)) << i;
    }
    EXPECT_EQ (XmlReader::parse (documents[4]), nullptr);
}

TEST (XmlReader, RefusesDeepNestingDeclarationsAndMarkupItCannotFollow)
{
    // Some entries put a long run of open tags inside or behind a malformed spot, so that a check
    // which lost its place there would miss the nesting that follows.
    const juce::String refused[] = {
        nested (XmlReader::maxDepth),
        nested (100000),
        "<PluginState application=\"Morvanta\">" + repeated ("<a>", 30000),
        entityBomb(),
        withAttributes (XmlReader::maxAttributes + 1),
        "<Root><a/>" + withAttributes (XmlReader::maxAttributes + 1, "b") + "</Root>",
        withAttributes (40000),
        "<!DOCTYPE r SYSTEM \"/etc/passwd\"><r>&x;</r>",
        "<r><!ENTITY x \"y\"></r>",
        "<r a=\"&unknown;\"/>",
        "<r>&#xZ;" + repeated ("<a>", 1000) + "</r>",
        "<r>&#;</r>",
        "<r><a \"" + repeated ("<b>", 1000) + "\"/></r>", // a quote where the parser expects a name
        "<r><a b=c>" + repeated ("<b>", 1000) + "</a></r>",
        "<r><a <!-- x --> b=\"1\"/></r>",
        "< r/>",
        "<1r/>", // names the parser reads but that are no XML names
        "<r><-a/></r>",
        "<r .a=\"1\"/>",
        "text<r/>",
        "<r><![CDATA[ open",
        "<r><!-- open",
        "<r>",
        "</r>",
        "",
    };
    int i = 0;
    for (auto& text : refused)
    {
        EXPECT_EQ (XmlReader::parse (text), nullptr) << i;
        // The check alone must refuse the text as well, so that a null result above cannot come
        // merely from the parser failing later.
        EXPECT_FALSE (XmlReader::isAcceptable (text.toRawUTF8(), text.getNumBytesAsUTF8())) << i;
        ++i;
    }

    // Too big, however plain.
    const auto big = "<r>" + repeated ("x", (int) XmlReader::maxBytes) + "</r>";
    // The x's alone fill maxBytes and the two tags add 7 more, so this well-formed, shallow text
    // is refused for its size.
    EXPECT_EQ (XmlReader::parse (big), nullptr);
}

TEST (XmlReader, FilesAreReadOnlyWhenRegularAndSmallEnough)
{
    testsupport::TempFolder temp;
    const auto good = temp / "good.xml";
    ASSERT_TRUE (good.replaceWithText ("<r a=\"1\"/>"));
    RegularFile::Status status;
    auto xml = XmlReader::parseFile (good, status);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (status, RegularFile::Status::read);

    EXPECT_EQ (XmlReader::parseFile (temp / "missing.xml", status), nullptr);
    EXPECT_EQ (status, RegularFile::Status::missing);

    const auto broken = temp / "broken.xml";
    ASSERT_TRUE (broken.replaceWithText ("<r>"));
    EXPECT_EQ (XmlReader::parseFile (broken, status), nullptr);
    // A file whose text does not parse also counts as refused, which keeps it apart from a missing
    // one although both give null.
    EXPECT_EQ (status, RegularFile::Status::refused);

    // A FIFO nobody writes to, a device that never ends, a folder and a huge
    // sparse file: all refused at once.
    const auto fifo = temp / "fifo.xml";
    // A plain blocking open of a FIFO for reading waits for a writer, so a reader that did that
    // would hang here instead of failing.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = temp / "huge.xml";
    ASSERT_TRUE (huge.create().wasOk());
    // The LL matters: 3 GiB is more than a 32-bit int holds.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 3LL << 30), 0);
    for (auto& file : { fifo, juce::File ("/dev/zero"), temp.get(), huge })
    {
        juce::MemoryBlock data;
        EXPECT_EQ (RegularFile::read (file, data), RegularFile::Status::refused) << file.getFullPathName();
        // A refusal must leave no partial data behind in the caller's block.
        EXPECT_EQ (data.getSize(), 0u);
        EXPECT_EQ (XmlReader::parseFile (file, status), nullptr);
    }
}

TEST (XmlReader, BytesThatAreNotUtf8AreRefusedAndTheMarksOfAFileAreRead)
{
    // In UTF-8 the byte e9 opens a three-byte sequence, but a quote follows it here; the same
    // letter is written c3 a9 below.
    const auto latin1 = std::string ("<r a=\"\xe9\"/>");
    const auto utf8 = std::string ("<r a=\"\xc3\xa9\"/>");
    EXPECT_EQ (XmlReader::parseUtf8 (latin1.data(), latin1.size()), nullptr);
    auto xml = XmlReader::parseUtf8 (utf8.data(), utf8.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));

    // The second entry puts its bad byte after the closing tag, so the whole file has to be
    // checked. The last is UTF-16, little-endian: a 2-byte mark and 10 characters of 2 bytes make
    // 22. That length must be given, because the literal holds zero bytes and would otherwise end
    // at the first.
    const struct
    {
        std::string bytes;
        bool read;
    } files[] = {
        { latin1, false },
        { "<r a=\"1\"/>\n\xff", false },
        { "\xef\xbb\xbf" + utf8, true },
        { std::string ("\xff\xfe<\0r\0 \0a\0=\0\"\0\xe9\0\"\0/\0>\0", 22), true },
    };
    testsupport::TempFolder temp;
    int i = 0;
    for (const auto& f : files)
    {
        const auto file = temp / ("f" + juce::String (i) + ".xml");
        ASSERT_TRUE (file.replaceWithData (f.bytes.data(), f.bytes.size()));
        RegularFile::Status status;
        auto parsed = XmlReader::parseFile (file, status);
        EXPECT_EQ (parsed != nullptr, f.read) << i;
        EXPECT_EQ (status, f.read ? RegularFile::Status::read : RegularFile::Status::refused) << i;
        if (parsed != nullptr)
        {
            // Both marked files must give the same letter, which shows that the mark was dropped
            // and the right encoding chosen.
            EXPECT_EQ (parsed->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"))) << i;
        }
        ++i;
    }
}
