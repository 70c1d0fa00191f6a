/*
 * Holds a preset as pairs of parameter index and text, with header fields and an optional extra
 * XML element, and moves it to and from XML files. Memory uses indices but the file uses names, so
 * createXml and readXml need a ParameterManager to translate; without one only the header and the
 * extra data pass. Values enter through addValue, which keeps indexSet in step with the list for
 * addMissingValues. Loading and saving go through the whole object, while rewriteAuthorAndId and
 * rewriteRating edit the parsed file and leave its other content in place.
 */
#include "parameters/Preset.h"
#include "parameters/ParameterManager.h"
#include "parameters/XmlFileWriter.h"
#include "parameters/XmlHelpers.h"
#include "platform/XmlReader.h"

namespace
{
const char* const presetTag = "Preset";
const char* const paramTag = "param";
const char* const extraDataTag = "ExtraData";

// Sets an attribute that the file may spell in another case in its place,
// or appends it; with empty text removes every spelling of it.
void replaceAttribute (juce::XmlElement& element, const juce::String& attributeName, const juce::String& text)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto existing = element.getAttributeName (i);

        if (! existing.equalsIgnoreCase (attributeName))
            continue;

        if (text.isEmpty())
        {
            element.removeAttribute (existing);
            // Removal moves the next attribute into this slot, so the index steps back or that
            // attribute would be passed over.
            --i;
            continue;
        }

        // Written under the spelling found, since setting the other spelling would add a second
        // attribute beside it.
        element.setAttribute (existing, text);
        return;
    }

    if (text.isNotEmpty())
        element.setAttribute (attributeName, text);
}

// The first child that is an element, not text.
const juce::XmlElement* firstChildElement (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            return child;

    return nullptr;
}
} // namespace

//==============================================================================
int Preset::Comparator::compareElements (const Value* a, const Value* b) const
{
    // The difference of the indices, computed wide so that no pair of
    // indices can overflow it.
    const auto difference = (juce::int64) a->index - (juce::int64) b->index;
    // Limiting keeps the sign, which is all that sorting needs: 2147483647 against -1 differs by
    // 2147483648 and gives 2147483647, where a plain cast could turn negative.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                               difference);
}

//==============================================================================
Preset::Preset() = default;
Preset::~Preset() = default;

void Preset::setRating (int newRating) noexcept
{
    rating = newRating;
    // Makes createXml write the rating, whatever its number; until then the attribute is left out.
    ratingSet = true;
}

// Takes ownership; null drops the extra data, and createXml then writes no ExtraData element.
void Preset::setExtraData (std::unique_ptr<juce::XmlElement> newExtraData) { extraData = std::move (newExtraData); }

int Preset::getValueIndex (int position) const noexcept
{
    // A position outside the list gives null here, hence the -1 below.
    if (auto* value = values[position])
        return value->index;

    return -1;
}

juce::String Preset::getValueText (int position) const
{
    if (auto* value = values[position])
        return value->text;

    return {};
}

void Preset::addParameter (const Parameter* parameter)
{
    if (parameter != nullptr)
        addValue (new Value (parameter->getIndex(), parameter->getTextValue()));
}

void Preset::addValue (Value* value)
{
    if (value == nullptr)
        return;

    values.add (value);
    // The range excludes its end, so index 5 is added as 5 to 6. A repeated index adds another
    // value to the list but leaves the set unchanged.
    indexSet.addRange ({ value->index, value->index + 1 });
}

void Preset::addValueCopy (const Value& value) { addValue (new Value (value)); }

void Preset::addMissingValues (const Preset& other)
{
    // Judged against the indices held on entry, so every pair of the other
    // preset for a missing index is copied, repeats included.
    const auto present = indexSet;
    const int count = other.values.size();

    for (int i = 0; i < count; ++i)
    {
        const auto& value = *other.values.getUnchecked (i);

        // Holding 3 and given 3, 7, 7, this copies both 7s; testing indexSet itself would stop
        // after the first.
        if (! present.contains (value.index))
            addValueCopy (value);
    }
}

void Preset::clearValues()
{
    // List and set are emptied together, or addMissingValues would take removed indices for
    // present ones.
    values.clear();
    indexSet.clear();
}

// The second argument keeps values with equal indices in the order they were added.
void Preset::sortValues (const Comparator& comparator) { values.sort (comparator, true); }

//==============================================================================
std::unique_ptr<juce::XmlElement> Preset::createXml (ParameterManager* parameters) const
{
    auto element = std::make_unique<juce::XmlElement> (presetTag);

    if (name.isNotEmpty())
        element->setAttribute ("name", name);
    if (author.isNotEmpty())
        element->setAttribute ("author", author);
    if (id.isNotEmpty())
        element->setAttribute ("id", id);
    if (version.isNotEmpty())
        element->setAttribute ("version", version);
    if (ratingSet)
        element->setAttribute ("rating", juce::String (rating));

    if (parameters != nullptr)
    {
        for (auto* value : values)
        {
            // Values for indices the system does not have are not written.
            if (auto* parameter = parameters->getParameter (value->index))
            {
                auto* param = element->createNewChildElement (paramTag);
                param->setAttribute ("name", parameter->getName());
                param->setAttribute ("value", value->text);
            }
        }
    }

    // The new tree owns and deletes its children, so it gets a deep copy and the preset keeps its
    // own element.
    if (extraData != nullptr)
        element->createNewChildElement (extraDataTag)->addChildElement (new juce::XmlElement (*extraData));

    return element;
}

void Preset::readXml (const juce::XmlElement* element, ParameterManager* parameters, bool headersOnly)
{
    // Comes before the tag check, so an element with another tag still empties the values, while
    // header fields, rating and extra data stay as they were.
    clearValues();

    if (! XmlHelpers::hasTagName (element, presetTag))
        return;

    version = XmlHelpers::getAttribute (*element, "version");
    name = XmlHelpers::getAttribute (*element, "name");
    author = XmlHelpers::getAttribute (*element, "author");
    id = XmlHelpers::getAttribute (*element, "id");

    if (XmlHelpers::hasAttribute (*element, "rating"))
    {
        const int stored = XmlHelpers::getIntAttribute (*element, "rating");

        // A stored 0 or 6 is passed over and leaves the rating and its flag as they were.
        if (stored >= 1 && stored <= 5)
            setRating (stored);
    }

    // A headers-only read ends with no values and does not touch the extra data.
    if (headersOnly)
        return;

    for (auto* child : element->getChildIterator())
    {
        if (! XmlHelpers::hasTagName (*child, paramTag) || parameters == nullptr)
            continue;

        // Names are matched exactly; a file naming parameters this system
        // lacks still gives the values of the others.
        if (auto* parameter = parameters->findParameterByName (XmlHelpers::getAttribute (*child, "name")))
            addValue (new Value (parameter->getIndex(), XmlHelpers::getAttribute (*child, "value")));
    }

    // Without an ExtraData element the current extra data stays; only an element that is present
    // replaces or drops it.
    if (auto* extra = XmlHelpers::getChildByName (*element, extraDataTag))
    {
        // An empty ExtraData says the file has no extra data, so nothing of
        // an earlier one is kept.
        if (auto* first = firstChildElement (*extra))
            extraData = std::make_unique<juce::XmlElement> (*first);
        else
            extraData.reset();
    }
}

//==============================================================================
void Preset::load (const juce::File& file, ParameterManager* parameters, bool headersOnly)
{
    // When parsing yields no element, readXml is not reached and the preset keeps even its values.
    if (auto root = XmlReader::parseFile (file, headersOnly))
        readXml (root.get(), parameters, headersOnly);
}

bool Preset::save (const juce::File& file, ParameterManager* parameters) { return writeXmlFile (*createXml (parameters), file); }

bool Preset::rewriteAuthorAndId (const juce::File& file) const
{
    // Works on the whole parsed document instead of createXml, which would lose the params whose
    // names this system does not know.
    auto root = XmlReader::parseFile (file);

    if (! XmlHelpers::hasTagName (root.get(), presetTag))
        return false;

    replaceAttribute (*root, "author", author);
    replaceAttribute (*root, "id", id);

    return writeXmlFile (*root, file);
}

bool Preset::rewriteRating (const juce::File& file, int newRating)
{
    auto root = XmlReader::parseFile (file);

    if (! XmlHelpers::hasTagName (root.get(), presetTag))
        return false;

    const auto text = juce::String (newRating);
    // An unchanged rating counts as success without writing the file.
    if (XmlHelpers::getAttribute (*root, "rating") == text)
        return true;

    replaceAttribute (*root, "rating", text);
    return writeXmlFile (*root, file);
}

//==============================================================================
// Defined here rather than with the rest of the manager: it fills a Preset.
void ParameterManager::captureValues (Preset* preset, const juce::SparseSet<int>& indices) const
{
    if (preset == nullptr)
        return;

    // Only the values are replaced; name, author, rating and extra data of the preset remain.
    preset->clearValues();

    for (int r = 0; r < indices.getNumRanges(); ++r)
    {
        // The end is exclusive: a range from 4 to 7 visits 4, 5 and 6.
        const auto range = indices.getRange (r);

        for (int index = range.getStart(); index < range.getEnd(); ++index)
            preset->addParameter (getParameter (index)); // passes over indices without a parameter
    }

    preset->sortValues (Preset::Comparator());
}
