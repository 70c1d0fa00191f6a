/*
 * Loads the skin's layout from six CSV files and answers lookups on it. For each file, load calls
 * readTable, which splits the text with readCsv and pairs every cell with its column name; load
 * then converts the cells and appends an entry to the matching list. Problems are collected as
 * messages rather than stopping the load, so one run can report several. The lookups return
 * pointers into those lists, so they must not be kept across another load.
 */
#include "LayoutTable.h"

// Commas and line breaks inside quotes belong to the cell, and a doubled quote there stands for
// one quote: "A ""B"", C",5 gives the cells A "B", C and 5. Carriage returns outside quotes are
// dropped, so both kinds of line ending work.
std::vector<juce::StringArray> LayoutTable::readCsv (const juce::String& text)
{
    std::vector<juce::StringArray> rows;
    juce::StringArray row;
    juce::String cell;
    bool quoted = false;
    auto endCell = [&] {
        row.add (cell);
        cell.clear();
    };
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (quoted)
        {
            // Must be tested before the closing quote, as only the next character tells the two
            // apart.
            if (c == '"' && *p == '"')
                cell += (juce::juce_wchar) p.getAndAdvance();
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        }
        else if (c == '"')
            quoted = true;
        else if (c == ',')
            endCell();
        else if (c == '\n')
        {
            endCell();
            rows.push_back (row);
            row.clear();
        }
        else if (c != '\r')
            cell += c;
    }
    // Saves a last row that has no line break after it. After a final line break both are empty,
    // so no extra row appears.
    if (cell.isNotEmpty() || ! row.isEmpty())
    {
        endCell();
        rows.push_back (row);
    }
    return rows;
}

namespace
{
// Rows of one table as header name -> cell; an error names a row whose cell count is wrong.
std::vector<juce::StringPairArray> readTable (const juce::File& file, juce::StringArray& errors)
{
    std::vector<juce::StringPairArray> out;
    if (! file.existsAsFile())
    {
        errors.add ("missing table " + file.getFileName());
        return out;
    }
    const auto rows = LayoutTable::readCsv (file.loadFileAsString());
    // An empty file yields no rows and no error, unlike a missing one.
    if (rows.empty())
        return out;
    const auto& header = rows[0];
    for (size_t r = 1; r < rows.size(); ++r)
    {
        if (rows[r].size() != header.size())
        {
            // Rows are counted from 1 with the header included, so the first data row is reported
            // as row 2.
            errors.add (file.getFileName() + " row " + juce::String ((int) r + 1) + ": " + juce::String (rows[r].size())
                        + " cells, header has " + juce::String (header.size()));
            continue;
        }
        juce::StringPairArray cells;
        for (int c = 0; c < header.size(); ++c)
            cells.set (header[c], rows[r][c]);
        out.push_back (cells);
    }
    return out;
}

juce::Rectangle<int> rectOf (const juce::StringPairArray& row)
{
    // A missing column or a cell without a number reads as 0.
    return { row["x"].getIntValue(), row["y"].getIntValue(), row["width"].getIntValue(), row["height"].getIntValue() };
}

// "style=2D states=2 label=\"A B\"" -> ordered pairs.
void parseAttributes (const juce::String& text, LayoutWidget& w)
{
    auto p = text.trim();
    while (p.isNotEmpty())
    {
        const int eq = p.indexOfChar ('=');
        // Text without "=" or without a key before it ends the parsing, and the rest is not read.
        if (eq <= 0)
            break;
        const auto key = p.substring (0, eq).trim();
        p = p.substring (eq + 1);
        juce::String value;
        if (p.startsWithChar ('"'))
        {
            // Searches from index 1 to skip the opening quote. If no closing quote follows, the
            // value takes all the remaining text.
            const int close = p.indexOfChar (1, '"');
            value = p.substring (1, close < 0 ? p.length() : close);
            p = close < 0 ? juce::String() : p.substring (close + 1);
        }
        else
        {
            const int space = p.indexOfChar (' ');
            value = space < 0 ? p : p.substring (0, space);
            p = space < 0 ? juce::String() : p.substring (space);
        }
        w.attributes.set (key, value);
        // Records the keys in the order they were read, including repeats.
        w.attributeOrder.add (key);
        p = p.trim();
    }
}
} // namespace

bool LayoutTable::load (const juce::File& folder, juce::StringArray& errors)
{
    // The caller's list may already hold errors, so success means that none were added here.
    const int errorsBefore = errors.size();

    for (const auto& row : readTable (folder.getChildFile ("widgets.csv"), errors))
    {
        LayoutWidget w;
        w.name = row["name"];
        w.className = row["class"];
        w.parent = row["parent"];
        w.bounds = rectOf (row);
        w.frames = row["frames"].getIntValue();
        w.image = row["image"];
        w.link = row["link"];
        for (auto action : juce::StringArray::fromTokens (row["actions"], ";", ""))
        {
            action = action.trim();
            if (action.isEmpty())
                continue;
            // Only the first colon splits, so the value may contain more: "a:b:c" becomes "a" and
            // "b:c".
            const int colon = action.indexOfChar (':');
            if (colon < 0)
                errors.add (w.name + ": action without a type: " + action);
            else
                w.actions.push_back ({ action.substring (0, colon).trim(), action.substring (colon + 1).trim() });
        }
        parseAttributes (row["attributes"], w);
        widgets.push_back (w);
    }

    for (const auto& row : readTable (folder.getChildFile ("images.csv"), errors))
        images.push_back ({ row["image"], row["look"], juce::StringArray::fromTokens (row["texts"], "|", "") });
    // Drops the blanks left by doubled or trailing separators, so "A||B" gives two texts.
    for (auto& image : images)
        image.texts.removeEmptyStrings();

    for (const auto& row : readTable (folder.getChildFile ("captions.csv"), errors))
        captions.push_back ({ row["panel"], row["text"], { row["x"].getIntValue(), row["y"].getIntValue() } });

    for (const auto& row : readTable (folder.getChildFile ("sections.csv"), errors))
        sections.push_back ({ row["panel"], rectOf (row) });

    for (const auto& row : readTable (folder.getChildFile ("keys.csv"), errors))
        keys.push_back ({ row["note"].getIntValue(), rectOf (row), row["left"].getIntValue(), row["right"].getIntValue(),
                          row["frames"].getIntValue(), row["image"] });

    for (const auto& row : readTable (folder.getChildFile ("required-names.csv"), errors))
        requiredNames.push_back ({ row["name"], row["class"] });

    return errors.size() == errorsBefore;
}

// The first match in table order wins if a name is repeated; nullptr means there is none.
const LayoutWidget* LayoutTable::findWidget (const juce::String& name) const
{
    for (const auto& w : widgets)
        if (w.name == name)
            return &w;
    return nullptr;
}

const LayoutImage* LayoutTable::findImage (const juce::String& name) const
{
    for (const auto& i : images)
        if (i.name == name)
            return &i;
    return nullptr;
}

// The result keeps the row order of widgets.csv and is empty when nothing matches.
std::vector<const LayoutWidget*> LayoutTable::childrenOf (const juce::String& panel) const
{
    std::vector<const LayoutWidget*> out;
    for (const auto& w : widgets)
        if (w.parent == panel)
            out.push_back (&w);
    return out;
}

std::vector<const LayoutWidget*> LayoutTable::usersOf (const juce::String& image) const
{
    std::vector<const LayoutWidget*> out;
    for (const auto& w : widgets)
        if (w.image == image)
            out.push_back (&w);
    return out;
}
