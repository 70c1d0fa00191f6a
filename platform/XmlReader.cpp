#include "platform/XmlReader.h"

#include <cstring>

namespace
{
bool isBlank (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

// The ASCII characters the parser accepts in a name; other characters end
// the scan, since the parser reads names past ASCII by its own rules.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
           || c == '.';
}

// A name starts with a letter, '_' or ':'; the parser reads "1a" or "-a" as a
// name too, but the elements it makes of them are not XML (the framework warns).
bool isNameStart (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }

// The parser reads the named entities without regard to case.
bool equalsIgnoringCase (const char* text, const char* asciiName, size_t length) noexcept
{
    for (size_t i = 0; i < length; ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[i]) != (juce::juce_wchar) asciiName[i])
            return false;
    return true;
}

bool isUtf8 (const char* bytes, size_t numBytes)
{
    // Bytes that are not UTF-8 are no text the plug-in wrote: the framework
    // would guess at them (and warns), so they are refused instead.
    return numBytes <= (size_t) XmlReader::maxBytes && juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes);
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Walks the text as the parser will, tracking the nesting level. Anything
// outside the plain form the plug-in writes (an unknown entity, markup inside
// a tag, an unterminated section) is refused rather than guessed at, because
// the parser would skip text differently and could then recurse where this
// scan saw nothing.
class Scan
{
public:
    Scan (const char* text, size_t size) : p (text), end (text + size) {}

    bool run()
    {
        while (p < end && *p != 0)
        {
            if (*p != '<')
            {
                if (depth == 0 && ! isBlank (*p))
                    return false; // text outside the document element
                if (*p == '&' && ! skipEntity())
                    return false;
                ++p;
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (depth == 0 || ! skipPast ("]]>", 9))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>", 2))
                    return false;
            }
            else if (startsWith ("<!"))
            {
                return false; // DOCTYPE, ENTITY and every other declaration
            }
            else if (startsWith ("</"))
            {
                if (depth == 0 || ! skipPast (">", 2))
                    return false;
                if (--depth == 0)
                    return true; // the parser reads nothing after the document element
            }
            else
            {
                if (++depth > XmlReader::maxDepth)
                    return false;
                ++p;
                bool closed = false;
                if (! readTag (closed))
                    return false;
                if (closed && --depth == 0)
                    return true;
            }
        }

        // Ran out inside the document element: the parser refuses it too.
        return depth == 0 && sawElement;
    }

private:
    const char* p;
    const char* const end;
    int depth = 0;
    bool sawElement = false;

    bool startsWith (const char* text) const noexcept
    {
        for (auto* q = p; *text != 0; ++q, ++text)
            if (q >= end || *q != *text)
                return false;
        return true;
    }

    // Moves past the terminator, searching from `offset` bytes on.
    bool skipPast (const char* terminator, size_t offset) noexcept
    {
        const auto length = std::strlen (terminator);
        for (auto* q = p + offset; q + length <= end; ++q)
        {
            if (*q == 0)
                return false;
            if (std::memcmp (q, terminator, length) == 0)
            {
                p = q + length;
                return true;
            }
        }
        return false;
    }

    // At '&': accepts only the five named entities and character references
    // of the lengths the parser reads, leaving p on the closing ';'.
    bool skipEntity() noexcept
    {
        for (auto* name : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
        {
            const auto length = std::strlen (name);
            if ((size_t) (end - p) >= length && equalsIgnoringCase (p, name, length))
            {
                p += length - 1;
                return true;
            }
        }

        auto* q = p + 1;
        if (q >= end || *q != '#')
            return false;
        ++q;
        const bool hex = q < end && (*q == 'x' || *q == 'X');
        if (hex)
            ++q;
        int digits = 0;
        while (q < end && (hex ? isHexDigit (*q) : isDigit (*q)))
            ++q, ++digits;
        if (digits == 0 || digits > (hex ? 8 : 12) || q >= end || *q != ';')
            return false;
        p = q;
        return true;
    }

    void skipBlanks() noexcept
    {
        while (p < end && isBlank (*p))
            ++p;
    }

    // After '<': the name, attributes with quoted values, then '>' or "/>".
    bool readTag (bool& closed)
    {
        if (p >= end || ! isNameStart (*p))
            return false;
        sawElement = true;
        while (p < end && isNameChar (*p))
            ++p;

        for (int attributes = 0;; ++attributes)
        {
            skipBlanks();
            if (p >= end)
                return false;
            if (*p == '>')
            {
                ++p;
                return true;
            }
            if (*p == '/')
            {
                if (p + 1 >= end || p[1] != '>')
                    return false;
                p += 2;
                closed = true;
                return true;
            }
            if (! isNameStart (*p) || attributes == XmlReader::maxAttributes)
                return false;
            while (p < end && isNameChar (*p))
                ++p;
            skipBlanks();
            if (p >= end || *p != '=')
                return false;
            ++p;
            skipBlanks();
            if (p >= end || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            for (;; ++p)
            {
                if (p >= end || *p == 0)
                    return false;
                if (*p == quote)
                    break;
                if (*p == '&' && ! skipEntity())
                    return false;
            }
            ++p;
        }
    }
};
} // namespace

namespace XmlReader
{
bool isAcceptable (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > (size_t) maxBytes)
        return false;
    return Scan (utf8, numBytes).run();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool outerElementOnly)
{
    // The scan reads the text as the parser will: the string's own UTF-8,
    // which the framework has already made well-formed.
    const auto bytes = text.getNumBytesAsUTF8();
    if (bytes > (size_t) maxBytes || ! isAcceptable (text.toRawUTF8(), bytes))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement (outerElementOnly);
}

std::unique_ptr<juce::XmlElement> parseUtf8 (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) maxBytes)
        return nullptr;
    const auto* text = static_cast<const char*> (data);
    if (! isUtf8 (text, numBytes))
        return nullptr;
    return parse (juce::String::fromUTF8 (text, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, RegularFile::Status& status, bool outerElementOnly)
{
    juce::MemoryBlock data;
    status = RegularFile::read (file, data, maxBytes);
    if (status != RegularFile::Status::read)
        return nullptr;

    // Text as the framework reads files: UTF-8, or UTF-16 with its mark.
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = data.getSize();
    const bool utf16 = size >= 2
                       && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                           || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));
    const size_t mark = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes) ? 3 : 0;
    if (! utf16 && ! isUtf8 (bytes + mark, size - mark))
    {
        status = RegularFile::Status::refused;
        return nullptr;
    }
    auto result = parse (juce::String::createStringFromData (bytes, (int) size), outerElementOnly);
    if (result == nullptr)
        status = RegularFile::Status::refused;
    return result;
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool outerElementOnly)
{
    RegularFile::Status status;
    return parseFile (file, status, outerElementOnly);
}
} // namespace XmlReader
