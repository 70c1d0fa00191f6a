#pragma once

#include "parameters/IntParameter.h"

// An integer that selects one item of a list; its text is the item.
class EnumParameter : public IntParameter
{
public:
    // Starts with the range 0..1 and the value 0, without items.
    EnumParameter (int index, const juce::String& name);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    // An item name selects that item; other text is read as a number and set
    // as a normalised value.
    juce::String getTextValue() const override;
    void setTextValue (const juce::String& text, bool notify) override;

    // Replaces the items with the ";"-separated pieces of the text (empty
    // pieces kept, nothing trimmed) and makes the range 0..(items - 1); a
    // value moved by the new range is stored and notified. Used only while
    // parameters are built, before other threads see them.
    void setItems (const juce::String& itemText);
    // Takes over the item text and list of another enumeration.
    void copyItemsFrom (const EnumParameter& other);

    const juce::StringArray& getItems() const noexcept { return items; }
    const juce::String& getItemText() const noexcept { return itemText; }
    int getNumItems() const noexcept { return items.size(); }

private:
    void clampAfterRangeChange();

    juce::StringArray items;
    juce::String itemText;
};
