/*
 * Stores a choice as an index into a list of items split from one text. setItems rebuilds the list
 * and fits the integer range to it; the text getter and setter translate between index and item.
 */
#include "parameters/EnumParameter.h"
#include "parameters/NumberText.h"

EnumParameter::EnumParameter (int index, const juce::String& name) : IntParameter (index, name, 0, 1, 0) {}

Parameter* EnumParameter::clone (int newIndex, const juce::String& newName) const
{
    auto* copy = new EnumParameter (newIndex, newName);
    copy->copyItemsFrom (*this);
    copyStateTo (*copy);
    return copy;
}

juce::String EnumParameter::getTextValue() const
{
    const int v = value.load();
    return juce::isPositiveAndBelow (v, items.size()) ? items[v] : juce::String();
}

void EnumParameter::setTextValue (const juce::String& text, bool notify)
{
    // Case matters, and of duplicate items the first wins. Items are tried before numbers, so an
    // item named "1" is chosen by name.
    const int position = items.indexOf (text, false);

    if (position >= 0)
        setIntValue (position, notify);
    else
        setNormalisedValue (NumberText::readFloat (text), notify);
}

void EnumParameter::setItems (const juce::String& newItemText)
{
    if (newItemText == itemText)
        return;

    itemText = newItemText;
    items.clear();

    // Split at every ";", keeping empty pieces and blanks exactly as written.
    if (itemText.isNotEmpty())
    {
        // For example, "a;;b" gives three items, the middle one empty, and "a;" gives two.
        int start = 0;

        for (;;)
        {
            const int separator = itemText.indexOfChar (start, ';');

            if (separator < 0)
            {
                items.add (itemText.substring (start));
                break;
            }

            items.add (itemText.substring (start, separator));
            start = separator + 1;
        }
    }

    if (maximum >= 0 && minimum != 0)
    {
        minimum = 0;
        clampAfterRangeChange();
    }

    // With a minimum of 0, an empty list gives -1 and the old maximum stays; getTextValue then
    // returns an empty string.
    const int last = items.size() - 1;

    if (last >= minimum && last != maximum)
    {
        maximum = last;
        clampAfterRangeChange();
    }
}

void EnumParameter::clampAfterRangeChange() { store (clamp (value.load()), true); }

void EnumParameter::copyItemsFrom (const EnumParameter& other)
{
    itemText = other.itemText;
    items = other.items;
}
