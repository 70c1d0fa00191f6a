/*
 * Shows a note number in four cells that are built from the skin's XML. A new number from the
 * parameter or a caller is clamped in setPatternNumber, and updateDigits turns it into one frame
 * index per cell. Each cell then shows that frame of its strip or, without a strip, the text its
 * own getFrameText gives for it. The cells exist only after a load with a gfx element, so
 * updateDigits does nothing before that.
 */
#include "gui/widgets/PatternNumberDisplay.h"
#include "gui/widgets/FallbackLook.h"
#include "parameters/NoteNames.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"

namespace
{
// Frames 1 to 10 read 0 to 9, so frame 4 is "3"; anything else gives an empty text.
juce::String digitText (int frame) { return frame >= 1 && frame <= 10 ? juce::String (frame - 1) : juce::String(); }
} // namespace

class PatternNumberDisplay::PatternNumberDisplayFirstDigit : public PatternNumberDisplayDigit
{
public:
    using PatternNumberDisplayDigit::PatternNumberDisplayDigit;
    juce::String getFrameText (int frameIndex) const override
    {
        return frameIndex == 11 ? juce::String ("P.") : digitText (frameIndex);
    }
};

class PatternNumberDisplay::PatternNumberDisplaySecondDigit : public PatternNumberDisplayDigit
{
public:
    using PatternNumberDisplayDigit::PatternNumberDisplayDigit;
    juce::String getFrameText (int frameIndex) const override
    {
        // Frame 11 is C, frame 17 is B and frame 18 the dash. The order must match the white key
        // index, to which updateDigits adds 11.
        static const char* const letters[] = { "C", "D", "E", "F", "G", "A", "B", "-" };
        return frameIndex >= 11 && frameIndex <= 18 ? juce::String (letters[frameIndex - 11]) : digitText (frameIndex);
    }
};

class PatternNumberDisplay::PatternNumberDisplayThirdDigit : public PatternNumberDisplayDigit
{
public:
    using PatternNumberDisplayDigit::PatternNumberDisplayDigit;
    juce::String getFrameText (int frameIndex) const override
    {
        return frameIndex == 11 ? juce::String ("#") : frameIndex == 12 ? juce::String ("-") : digitText (frameIndex);
    }
};

class PatternNumberDisplay::PatternNumberDisplayFourthDigit : public PatternNumberDisplayDigit
{
public:
    using PatternNumberDisplayDigit::PatternNumberDisplayDigit;
    juce::String getFrameText (int frameIndex) const override
    {
        return frameIndex >= 1 ? juce::String (frameIndex - 1) : juce::String();
    }
};

PatternNumberDisplay::PatternNumberDisplayDigit::PatternNumberDisplayDigit (int frames, int x, const juce::Image& strip,
                                                                            int fallbackWidth, int fallbackHeight)
    : GFXAnimation ({})
{
    // The cell needs its final width by the end of this constructor, because loadFromXml reads it
    // at once to place the next cell.
    setTopLeftPosition (x, 0);
    if (strip.isValid())
        setImage (strip, frames);
    else
        setSize (fallbackWidth, fallbackHeight);
}

void PatternNumberDisplay::PatternNumberDisplayDigit::paintFallback (juce::Graphics& g)
{
    g.fillAll (FallbackLook::grey (0.9f));
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);
    g.drawText (getFrameText (getFrame()), getLocalBounds(), juce::Justification::centred, false);
}

PatternNumberDisplay::PatternNumberDisplay (const juce::String& name) : juce::Component (name) {}

// Deletes the cells while the component that is their parent is still whole, as each one detaches
// itself from it.
PatternNumberDisplay::~PatternNumberDisplay() { digits.clear(); }

void PatternNumberDisplay::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                        BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);
    // The base class has read the element by now; with another tag, the range, bounds and cells
    // stay as they were.
    if (! hasTagName (element, "PatternNumberDisplay"))
        return;

    noteMin = getIntAttribute (element, "notePatternMin", 0);
    noteMax = getIntAttribute (element, "notePatternMax", 127);
    // A reversed range would make the clamp below meaningless.
    if (noteMax < noteMin)
        std::swap (noteMin, noteMax);
    // Brings the current value into the new range: a value of 0 with a minimum of 36 becomes 36.
    setPatternNumber (value);

    int left = 0, top = 0, width = 100, height = 40;
    if (auto* pos = getChildByName (element, "pos"))
    {
        left = getIntAttribute (*pos, "left");
        top = getIntAttribute (*pos, "top");
    }
    if (auto* size = getChildByName (element, "size"))
    {
        width = juce::jmax (0, getIntAttribute (*size, "width"));
        height = juce::jmax (0, getIntAttribute (*size, "height"));
    }

    if (auto* gfx = getChildByName (element, "gfx"))
    {
        // A reload replaces the cells, detaching them before the array deletes them. Without a gfx
        // element the old ones stay.
        removeAllChildren();
        digits.clear();
        int x = 0;
        // Without a child of that tag the image stays null, and the cell takes the fallback size.
        auto strip = [gfx] (const char* tag) {
            juce::Image image;
            if (auto* child = getChildByName (*gfx, tag))
                loadResourceImage (getAttribute (*child, "resource"), image);
            return image;
        };
        // Used only by cells without a strip. The division drops the remainder: a width of 102
        // gives cells of 25 and leaves 2 pixels free at the right.
        const int cellWidth = width / 4;
        // The array takes ownership. Since x is captured by reference, each call below builds its
        // cell at the summed width of those before it: 0, 25, 50 and 75 for cells of 25. The order
        // of the calls is also the index order updateDigits relies on.
        auto add = [&] (PatternNumberDisplayDigit* cell) {
            digits.add (cell);
            addAndMakeVisible (cell);
            x += cell->getWidth();
        };
        // Each frame count is one more than the last frame with a meaning: the blank, ten digits
        // and "P." make 12, and the eight letter frames instead of "P." make 19.
        add (new PatternNumberDisplayFirstDigit (12, x, strip ("firstDigit"), cellWidth, height));
        add (new PatternNumberDisplaySecondDigit (19, x, strip ("secondDigit"), cellWidth, height));
        add (new PatternNumberDisplayThirdDigit (13, x, strip ("thirdDigit"), cellWidth, height));
        add (new PatternNumberDisplayFourthDigit (11, x, strip ("fourthDigit"), cellWidth, height));
    }

    setBounds (left, top, width, height);
    // Needed even though the value was set above: the cells were created after that, and setting
    // an equal value again would return early.
    updateDigits();
}

void PatternNumberDisplay::updateFromParameter (Parameter* p)
{
    if (p != nullptr)
        setPatternNumber (p->getIntValue());
}

void PatternNumberDisplay::setPatternNumber (int newValue)
{
    newValue = juce::jlimit (noteMin, noteMax, newValue);
    if (newValue == value)
        return;
    value = newValue;
    updateDigits();
}

void PatternNumberDisplay::updateDigits()
{
    // Enablement or value changes can arrive before the cells are built.
    if (digits.size() < 4)
        return;
    const bool on = isEnabled();
    // A skin may give a negative minimum; the cells then show note 0 while getValue still returns
    // the negative number.
    const int v = juce::jmax (0, value);
    digits[0]->setDigit (on ? 11 : 0);
    digits[1]->setDigit (on ? whiteKeyIndex (v) + 11 : 0);
    digits[2]->setDigit (on ? (isWhiteKey (v) ? 12 : 11) : 0);
    // Note 60 gives 60 / 12 + 1 = 6, the frame that reads "5". A disabled display sends frame 0 to
    // all four cells.
    digits[3]->setDigit (on ? v / 12 + 1 : 0);
}
