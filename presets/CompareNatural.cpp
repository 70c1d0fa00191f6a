/*
 * Orders preset paths by file name, taking digit runs in the names as numbers. sortName cuts a
 * path down to its decoded name, compareNames walks two such names to the first place that
 * decides, and isBefore asks it in both directions, turning to the full path when the answers do
 * not oppose each other. sortNatural and isNaturallyBefore share that test, so they agree on a
 * pair; compareNatural gives the raw one-way answer.
 */
#include "presets/CompareNatural.h"
#include <algorithm>
#include <cwctype>
#include <vector>

namespace
{
// The file name without its extension, as UTF-32 code points. Both kinds of
// separator end a folder part, so paths written either way compare alike.
std::vector<juce::juce_wchar> sortName (const juce::String& path)
{
    // Without a separator this is -1, so the substring starts at 0 and keeps the whole text.
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    auto name = path.substring (slash + 1);
    const int dot = name.lastIndexOfChar ('.');
    if (dot >= 0)
        name = name.substring (0, dot);

    std::vector<juce::juce_wchar> chars;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        chars.push_back (p.getAndAdvance());
    return chars;
}

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
// Plain ASCII answers without the locale's tables; the rest asks them.
bool isAlphanumeric (juce::juce_wchar c) noexcept
{
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61).
    if (c < 0x80)
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return std::iswalnum ((wint_t) c) != 0;
}

juce::juce_wchar upper (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 0x20 : c;
    return (juce::juce_wchar) std::towupper ((wint_t) c);
}

using SortName = std::vector<juce::juce_wchar>;

int compareNames (const SortName& na, const SortName& nb)
{
    if (na.empty())
        return -1;

    // Reading past the end yields 0, like the terminator of a C string.
    auto at = [] (const std::vector<juce::juce_wchar>& s, size_t i) -> juce::juce_wchar { return i < s.size() ? s[i] : 0; };
    size_t i = 0, j = 0;

    // Stops at a digit even when both sides match, so that runs are compared whole: with the
    // shared 1 skipped, "100" against "12" would become "00" against "2".
    while (j < nb.size() && ! isDigit (at (na, i)) && ! isDigit (at (nb, j)) && at (na, i) == at (nb, j))
    {
        ++i;
        ++j;
        if (i >= na.size())
            return -1;
    }

    if (j >= nb.size())
        return 1;

    // Both indices are in range here, as a name that ran out has already returned.
    const auto ca = at (na, i);
    const auto cb = at (nb, j);

    if (! isAlphanumeric (ca))
        return isAlphanumeric (cb) ? -1 : (int) ca - (int) cb;
    if (! isAlphanumeric (cb))
        return 1;

    if (isDigit (ca) && ! isDigit (cb))
        return -1;
    if (! isDigit (ca) && isDigit (cb))
        return 1;
    if (! isDigit (ca))
        return (int) upper (ca) - (int) upper (cb);

    int zerosA = 0, zerosB = 0;
    while (at (na, i) == '0')
    {
        ++i;
        ++zerosA;
    }
    while (at (nb, j) == '0')
    {
        ++j;
        ++zerosB;
    }

    if (! isDigit (at (na, i)) || ! isDigit (at (nb, j)))
        return zerosB - zerosA;

    // The longer run wins, and the first differing digit counts only at equal length: "12" against
    // "9" notes 1 - 9 = -8, yet returns 1. No number is built, so long runs cannot overflow.
    int difference = 0;
    while (isDigit (at (na, i)) && isDigit (at (nb, j)))
    {
        if (difference == 0)
            difference = (int) at (na, i) - (int) at (nb, j);
        ++i;
        ++j;
    }

    if (isDigit (at (na, i)))
        return 1;
    if (isDigit (at (nb, j)))
        return -1;
    return difference;
}

bool isBefore (const SortName& na, const SortName& nb, const juce::String& a, const juce::String& b)
{
    // "Pad" against itself gives -1 both ways and "bass" against "Bass" gives 0 both ways; both go
    // to the path comparison, where identical paths answer false.
    const int forward = compareNames (na, nb);
    const int backward = compareNames (nb, na);
    if (forward < 0 && backward > 0)
        return true;
    if (forward > 0 && backward < 0)
        return false;
    return a.compare (b) < 0;
}
} // namespace

int compareNatural (const juce::String& a, const juce::String& b) { return compareNames (sortName (a), sortName (b)); }

bool isNaturallyBefore (const juce::String& a, const juce::String& b) { return isBefore (sortName (a), sortName (b), a, b); }

void sortNatural (juce::StringArray& paths)
{
    // Every name is decoded once, not at each of the n log n comparisons; a
    // merge sort stays within bounds whatever the comparison answers.
    struct Entry
    {
        SortName name;
        juce::String path;
    };
    std::vector<Entry> entries;
    entries.reserve ((size_t) paths.size());
    for (auto& path : paths)
        entries.push_back ({ sortName (path), path });

    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return isBefore (a.name, b.name, a.path, b.path); });

    for (size_t i = 0; i < entries.size(); ++i)
        paths.getReference ((int) i) = std::move (entries[i].path);
}
