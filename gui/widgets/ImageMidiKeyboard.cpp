/*
 * Draws a MIDI keyboard from one image strip per key and falls back to the framework's drawing for
 * keys without an image. Loading fills one record per note with its image, place and the number of
 * neighbours that influence its look. Presses on the keyboard mark a record down at once; other
 * changes of the keyboard state are picked up by the timer, which compares the state with the
 * records. Both ways end in repaintKey, which recomputes the frames and repaints the keys that
 * changed.
 */
#include "gui/widgets/ImageMidiKeyboard.h"
#include "gui/widgets/ImageStrip.h"
#include "parameters/NoteNames.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"

ImageMidiKeyboard::ImageMidiKeyboard (juce::MidiKeyboardState& stateToPlay, Orientation keyboardOrientation,
                                      const juce::String& name)
    : juce::MidiKeyboardComponent (stateToPlay, keyboardOrientation), keyboardState (stateToPlay)
{
    setName (name);
    // The index of a record is its note number, which the lookups below rely on.
    for (int i = 0; i < 128; ++i)
        records[(size_t) i].note = i;
    // No computer keys play it, so it leaves the keyboard to the host.
    clearKeyMappings();
    setWantsKeyboardFocus (false);
    keyboardState.addListener (&watcher);
}

// The keyboard state is only referenced and may live on, so it must not keep a pointer to the
// watcher.
ImageMidiKeyboard::~ImageMidiKeyboard() { keyboardState.removeListener (&watcher); }

void ImageMidiKeyboard::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                     BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);
    if (! hasTagName (element, "MidiKeyboard"))
        return;

    int width = 0, height = 0;
    if (auto* size = getChildByName (element, "size"))
    {
        width = juce::jmax (0, getIntAttribute (*size, "width"));
        height = juce::jmax (0, getIntAttribute (*size, "height"));
    }
    // The position has to be set before the keys are read, because their places are computed from
    // getX() and getY().
    if (auto* pos = getChildByName (element, "pos"))
        setTopLeftPosition (getIntAttribute (*pos, "left"), getIntAttribute (*pos, "top"));

    if (hasAttribute (element, "firstKey") && hasAttribute (element, "lastKey"))
    {
        const int first = juce::jlimit (0, 127, getIntAttribute (element, "firstKey"));
        const int last = juce::jlimit (0, 127, getIntAttribute (element, "lastKey"));
        // Both ends are limited to 0..127 first; a range that is then still reversed is ignored
        // and the current one stays.
        if (first <= last)
            setAvailableRange (first, last);
    }

    if (auto* keys = getChildByName (element, "Keys"))
    {
        // Key elements carry no note number: they are assigned in order from the start of the
        // range. With firstKey 36, the third Key describes note 38. Those that would pass note 127
        // are dropped.
        int note = getRangeStart();
        for (auto* key : keys->getChildIterator())
        {
            if (! hasTagName (*key, "Key"))
                continue;
            if (note > 127)
                break;
            auto& r = records[(size_t) note++];
            r.left = juce::jmax (0, getIntAttribute (*key, "left"));
            r.right = juce::jmax (0, getIntAttribute (*key, "right"));
            if (auto* gfx = getChildByName (*key, "gfx"))
            {
                juce::Image loaded;
                if (loadResourceImage (getAttribute (*gfx, "resource"), loaded))
                {
                    r.image = loaded;
                    r.frames = juce::jmax (1, getIntAttribute (*gfx, "framesNum", 1));
                    // The second half of the strip holds the frames for the key itself being down:
                    // with 8 frames these start at 4.
                    r.downOffset = r.frames / 2;
                }
            }
            if (auto* keySize = getChildByName (*key, "size"))
            {
                r.width = juce::jmax (0, getIntAttribute (*keySize, "width"));
                r.height = juce::jmax (0, getIntAttribute (*keySize, "height"));
            }
            if (auto* keyPos = getChildByName (*key, "pos"))
            {
                // The skin places keys in the same coordinates as the keyboard, while drawing is
                // local to it. A key at left 110 in a keyboard at left 100 gets x 10.
                r.x = getIntAttribute (*keyPos, "left") - getX();
                r.y = getIntAttribute (*keyPos, "top") - getY();
            }
        }
    }
    setSize (width, height);
}

void ImageMidiKeyboard::updateKeyWidth()
{
    const int first = getRangeStart();
    const int last = getRangeEnd();
    // Counts the white keys from first to last, both included, with seven per octave. For 36 to 48
    // the octave terms give 28 - 21 = 7, and the + 1 adds the starting key.
    const int whiteKeys = whiteKeyIndex (last) + (last / 12) * 7 - (first / 12) * 7 - whiteKeyIndex (first) + 1;
    if (whiteKeys <= 0)
        return;
    const float width = (float) (getWidth() - 1) / (float) whiteKeys;
    // setKeyWidth makes the framework lay the keyboard out again, so an unchanged width is not
    // passed on.
    if (width > 0.0f && width != getKeyWidth())
        setKeyWidth (width);
}

juce::Range<float> ImageMidiKeyboard::getKeyPosition (int note, float widthOfKey) const
{
    if (note >= 0 && note <= 127 && records[(size_t) note].image.isValid())
    {
        // A key with an image takes its extent from the skin and ignores widthOfKey, so the
        // framework's layout follows the pictures.
        const auto& r = records[(size_t) note];
        return { (float) r.x, (float) (r.x + r.width) };
    }
    return juce::MidiKeyboardComponent::getKeyPosition (note, widthOfKey);
}

void ImageMidiKeyboard::drawKey (const KeyRecord& record, juce::Graphics& g) const
{
    ImageStrip::drawFrame (g, record.image, record.frame, record.width, record.height, record.x, record.y);
}

void ImageMidiKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                       juce::Colour lineColour, juce::Colour textColour)
{
    // An image key ignores area, isDown and isOver: its record already holds the place and the
    // frame to draw.
    if (note >= 0 && note <= 127 && records[(size_t) note].image.isValid())
    {
        drawKey (records[(size_t) note], g);
        return;
    }
    if (getOrientation() != horizontalKeyboard)
    {
        juce::MidiKeyboardComponent::drawWhiteNote (note, g, area, isDown, isOver, lineColour, textColour);
        return;
    }
    // The framework drops the glyphs that do not fit the key ("C-"); its label
    // goes unseen here and is drawn again in a font that fits.
    juce::MidiKeyboardComponent::drawWhiteNote (note, g, area, isDown, isOver, lineColour, juce::Colours::transparentBlack);
    const auto label = getWhiteNoteText (note);
    if (label.isEmpty())
        return;
    g.setColour (textColour);
    g.setFont (getKeyLabelFont (label));
    g.drawText (label, area.withTrimmedLeft (1.0f).withTrimmedBottom (2.0f), juce::Justification::centredBottom, false);
}

// Only notes divisible by 12, the Cs, carry a label.
juce::String ImageMidiKeyboard::getWhiteNoteText (int note) { return note % 12 == 0 ? noteNumberToName (note) : juce::String(); }

juce::Font ImageMidiKeyboard::getKeyLabelFont (const juce::String& label) const
{
    juce::Font font (juce::jmin (12.0f, getKeyWidth() * 0.9f));
    font.setHorizontalScale (0.8f);
    const float room = getKeyWidth() - 2.0f;
    // Shrinks the font in steps of 0.25 until the label fits or the height is down to 4. A key 10
    // wide starts at height 9 and has 8 pixels of room; a label still too wide at height 4 is
    // drawn as it is.
    while (font.getHeight() > 4.0f && font.getStringWidthFloat (label) > room)
        font.setHeight (font.getHeight() - 0.25f);
    return font;
}

void ImageMidiKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                       juce::Colour noteFillColour)
{
    if (note >= 0 && note <= 127 && records[(size_t) note].image.isValid())
        drawKey (records[(size_t) note], g);
    else
        juce::MidiKeyboardComponent::drawBlackNote (note, g, area, isDown, isOver, noteFillColour);
}

void ImageMidiKeyboard::markDown (int note)
{
    if (note < 0 || note > 127)
        return;
    auto& r = records[(size_t) note];
    if (r.down)
        return;
    // Set without waiting for the timer, so the key reacts on the press itself. Nothing here
    // clears it again: that happens in timerCallback, once the state reports the note as off.
    r.down = true;
    repaintKey (note);
}

bool ImageMidiKeyboard::mouseDownOnKey (int note, const juce::MouseEvent&)
{
    markDown (note);
    // True lets the framework go on and play the note.
    return true;
}

bool ImageMidiKeyboard::mouseDraggedToKey (int note, const juce::MouseEvent&)
{
    markDown (note);
    return true;
}

void ImageMidiKeyboard::timerCallback()
{
    // The flag is cleared before the scan, not after it, so that one raised during the scan
    // survives and causes another scan on the next tick.
    if (watcher.changed.exchange (false))
    {
        const int mask = getMidiChannelsToDisplay();
        for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        {
            const bool down = keyboardState.isNoteOnForChannels (mask, note);
            auto& r = records[(size_t) note];
            if (down != r.down)
            {
                r.down = down;
                repaintKey (note);
            }
        }
    }
    // The base class does work of its own on this timer, so its callback must still run.
    juce::MidiKeyboardComponent::timerCallback();
}

void ImageMidiKeyboard::repaintKey (int changedNote)
{
    // All records are visited because a key's frame can depend on its neighbours, not only on the
    // note that changed.
    for (auto& r : records)
    {
        // The frame is updated before the range check, so keys outside the visible range keep a
        // correct frame too.
        if (! updateKeyFrame (r, changedNote))
            continue;
        if (r.note < getRangeStart() || r.note > getRangeEnd())
            continue;
        const auto area = getRectangleForKey (r.note).getSmallestIntegerContainer().getIntersection (getLocalBounds());
        if (! area.isEmpty())
            repaint (area);
    }
}

bool ImageMidiKeyboard::updateKeyFrame (KeyRecord& r, int changedNote)
{
    if (! r.image.isValid())
        return false;
    // A note beyond the neighbours that this key looks at cannot alter its frame.
    if (changedNote < r.note - r.left || changedNote > r.note + r.right)
        return false;
    // Neighbours past either end of the 128 notes count as up, which also keeps the index valid.
    const auto isDown = [this] (int n) { return n >= 0 && n <= 127 && records[(size_t) n].down; };
    // Each neighbour gives one binary digit, from the farthest right key as the highest to the
    // farthest left as the lowest. With left 1, right 1 and 8 frames, a pressed right neighbour
    // gives 1, the released left one makes it 2, and the key itself being down adds 4: frame 6.
    int d = 0;
    for (int n = r.note + r.right; n >= r.note + 1; --n)
        d = 2 * d + (isDown (n) ? 1 : 0);
    for (int n = r.note - 1; n >= r.note - r.left; --n)
        d = 2 * d + (isDown (n) ? 1 : 0);
    if (r.down)
        d += r.downOffset;
    if (d == r.frame)
        return false;
    r.frame = d;
    return true;
}
