#pragma once

#include <juce_core/juce_core.h>
#include <memory>

class Parameter;
class ParameterManager;

// An ordered list of parameter values, each stored as the parameter's index
// and its value text, with a small header and one optional extra element.
// Every preset file, the host state and the default presets use this form.
// A preset has no lock of its own: its owner keeps it to one thread at a time.
class Preset
{
public:
    // One stored value: the parameter's index and the text its
    // Parameter::getTextValue gave.
    struct Value
    {
        Value() = default;
        Value (int parameterIndex, const juce::String& valueText) : index (parameterIndex), text (valueText) {}

        int index = -1;
        juce::String text;
    };

    // Orders values by parameter index. Derived comparators may order
    // differently; sortValues calls through this interface.
    class Comparator
    {
    public:
        virtual ~Comparator() = default;
        virtual int compareElements (const Value* a, const Value* b) const;
    };

    Preset();
    virtual ~Preset();

    // Reads a preset file. With headersOnly only the root's attributes are
    // read. A missing or malformed file leaves the preset unchanged.
    virtual void load (const juce::File& file, ParameterManager* parameters, bool headersOnly);

    // Writes the preset file (UTF-8, lines wrapped at 60) through a temporary
    // file, so a failed write keeps the old file. Answers whether it was written.
    virtual bool save (const juce::File& file, ParameterManager* parameters);

    // Sets the author and id attributes of an existing preset file from this
    // preset, leaving everything else in the file as it was. Answers true only
    // when the file was rewritten.
    bool rewriteAuthorAndId (const juce::File& file) const;
    // Sets the rating attribute of an existing preset file alone, in one step.
    // A file that does not read as a preset is left alone (false); one that
    // already carries the rating is not written again (true).
    static bool rewriteRating (const juce::File& file, int rating);

    // The XML element form. createXml's element is owned by the caller.
    void readXml (const juce::XmlElement* element, ParameterManager* parameters, bool headersOnly);
    std::unique_ptr<juce::XmlElement> createXml (ParameterManager* parameters) const;

    //==============================================================================
    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }
    const juce::String& getAuthor() const noexcept { return author; }
    void setAuthor (const juce::String& newAuthor) { author = newAuthor; }
    const juce::String& getId() const noexcept { return id; }
    void setId (const juce::String& newId) { id = newId; }
    const juce::String& getVersion() const noexcept { return version; }
    void setVersion (const juce::String& newVersion) { version = newVersion; }

    int getRating() const noexcept { return rating; }
    bool isRatingSet() const noexcept { return ratingSet; }
    void setRating (int newRating) noexcept;

    // The extra element (null when absent); the preset owns it.
    const juce::XmlElement* getExtraData() const noexcept { return extraData.get(); }
    void setExtraData (std::unique_ptr<juce::XmlElement> newExtraData);

    //==============================================================================
    int getNumValues() const noexcept { return values.size(); }
    const Value* getValue (int position) const noexcept { return values[position]; }
    int getValueIndex (int position) const noexcept; // -1 past the end
    juce::String getValueText (int position) const; // empty past the end
    bool containsIndex (int parameterIndex) const noexcept { return indexSet.contains (parameterIndex); }
    const juce::SparseSet<int>& getIndexSet() const noexcept { return indexSet; }

    // Appends (index, current value text) of the parameter; null is ignored.
    void addParameter (const Parameter* parameter);
    // Appends a value built by the caller and takes ownership; null is ignored.
    void addValue (Value* value);
    void addValue (std::unique_ptr<Value> value) { addValue (value.release()); }
    void addValueCopy (const Value& value);

    // Appends a copy of every value of the other preset whose index this
    // preset lacked on entry, in the other preset's order.
    void addMissingValues (const Preset& other);

    // Empties the values and the index set; the header stays.
    void clearValues();
    // Stable sort of the values.
    void sortValues (const Comparator& comparator);

private:
    juce::OwnedArray<Value> values;
    juce::SparseSet<int> indexSet;
    juce::String name;
    juce::String author;
    juce::String id { "0" };
    int rating = 3;
    bool ratingSet = false;
    juce::String version;
    std::unique_ptr<juce::XmlElement> extraData;

    JUCE_LEAK_DETECTOR (Preset)
};
