/*
 * Compares the loaded table with itself and with the vocabulary of parameters and events, and
 * describes each mismatch in a line of text. The checks are independent passes that only read the
 * table and append to the shared error list, so one run reports problems from all of them. Later
 * stages lean on the results: strips are drawn at the size and frame count of one user, and key
 * frames are split by the power of two confirmed here. Rectangles are compared directly, since all
 * of them use the outermost panel's coordinates.
 */
#include "SkinValidator.h"
#include "SkinFormat.h"
#include "DotMatrixFont.h"
#include <map>
#include <set>

namespace
{
// An unknown panel yields an empty rectangle, which cannot contain a box of real size, so callers
// report a misspelt panel name as lying outside without a test of their own.
juce::Rectangle<int> panelBounds (const LayoutTable& table, const juce::String& panel)
{
    if (auto* p = table.findWidget (panel))
        return p->bounds;
    return {};
}

// Action types each widget class reads; everything else would be dropped silently by the editor.
juce::StringArray actionTypesOf (const juce::String& className)
{
    if (className == "Button" || className == "MultiStateButton")
        return { "onClick", "onClickWithCtrl", "onRightClick" };
    if (className == "Rocker")
        return { "onLessClick", "onMoreClick", "onLessClickWithCtrl", "onMoreClickWithCtrl" };
    // With an empty list, any action given to another class is reported.
    return {};
}
} // namespace

// The generator draws strips with this same count, so check and picture agree. A missing or small
// states value counts as 2; a MultiStateButton with states 3 needs 3 frames, or 6 in style 3D. A
// Display needs 96 * 2 = 192. Other classes return their own frames value, so for them the
// comparison in checkImages cannot fail.
int SkinValidator::expectedStripFrames (const LayoutWidget& w)
{
    const auto style = w.attributes["style"];
    const int states = juce::jmax (2, w.attributes["states"].getIntValue());
    if (w.className == "ToggleButton")
        return style == "3D" ? 4 : 2;
    if (w.className == "MultiStateButton")
        return style == "3D" ? 2 * states : states;
    if (w.className == "Display")
        return SkinFormat::fontGlyphs * 2;
    return w.frames;
}

void SkinValidator::checkNames (juce::StringArray& errors) const
{
    // Parents and required names are looked up by widget name, so a name must be unique. insert
    // reports false in second when the name is already there.
    std::set<juce::String> seen;
    for (const auto& w : table.widgets)
    {
        if (w.name.isEmpty())
            errors.add ("a widget without a name in panel " + w.parent);
        else if (! seen.insert (w.name).second)
            errors.add ("duplicate widget name " + w.name);
        if (! SkinFormat::isWidgetTag (w.className))
            errors.add (w.name + ": unknown class " + w.className);
    }
}

void SkinValidator::checkPanels (juce::StringArray& errors) const
{
    int roots = 0;
    for (const auto& w : table.widgets)
    {
        if (w.parent.isEmpty())
        {
            ++roots;
            if (w.className != "Panel")
                errors.add (w.name + ": only a panel may stand at the root");
            // A root has no parent to be compared with, so the remaining tests do not apply.
            continue;
        }
        auto* parent = table.findWidget (w.parent);
        if (parent == nullptr || parent->className != "Panel")
        {
            errors.add (w.name + ": parent " + w.parent + " is not a panel");
            // Without a valid parent there are no bounds to test against, and parent may be null.
            continue;
        }
        if (! parent->bounds.contains (w.bounds))
            errors.add (w.name + " " + w.bounds.toString() + " lies outside its panel " + w.parent + " "
                        + parent->bounds.toString());
        if (w.bounds.isEmpty())
            errors.add (w.name + ": empty size");
    }
    if (roots != 1)
        errors.add ("the skin needs exactly one root panel, found " + juce::String (roots));
}

void SkinValidator::checkLinksAndActions (juce::StringArray& errors) const
{
    for (const auto& w : table.widgets)
    {
        if (w.link.isNotEmpty())
        {
            // The parameter must exist before its choices are counted. A Switch needs one frame
            // per choice: 3 frames linked to a parameter with 4 choices is an error.
            if (vocabulary.findParameter (w.link) == nullptr)
                errors.add (w.name + ": link names no parameter: " + w.link);
            else if (w.className == "Switch" && vocabulary.numChoices (w.link) != w.frames)
                errors.add (w.name + ": " + juce::String (w.frames) + " frames for "
                            + juce::String (vocabulary.numChoices (w.link)) + " choices of " + w.link);
        }
        const auto types = actionTypesOf (w.className);
        for (const auto& [type, event] : w.actions)
        {
            // The event and the type are tested separately, so one bad action can add two lines.
            if (! vocabulary.hasEvent (event))
                errors.add (w.name + ": action names no event: " + event);
            if (! types.contains (type))
                errors.add (w.name + ": a " + w.className + " does not read actions of type " + type);
        }
    }
}

void SkinValidator::checkImages (juce::StringArray& errors) const
{
    // The first widget using a picture records its size and frame count, and later users are
    // compared with that record. If one knob uses a picture at 30 x 30 and the next at 32 x 32,
    // the second is reported.
    std::map<juce::String, juce::Rectangle<int>> frameSizes;
    std::map<juce::String, int> frameCounts;
    for (const auto& w : table.widgets)
    {
        if (w.image.isEmpty())
        {
            if (SkinFormat::needsImage (w.className))
                errors.add (w.name + ": no image");
            continue;
        }
        if (table.findImage (w.image) == nullptr)
        {
            errors.add (w.name + ": image " + w.image + " is not in images.csv");
            continue;
        }
        if (w.className == "Display" || w.className == "NumericDisplay" || w.className == "NoteDisplay")
            continue; // cell strips: their size is the cell's, not the widget's
        const auto size = juce::Rectangle<int> (w.bounds.getWidth(), w.bounds.getHeight());
        const int frames = expectedStripFrames (w);
        // insert leaves an existing entry alone and returns it, so it->second is the first user's
        // size whenever fresh is false.
        auto [it, fresh] = frameSizes.insert ({ w.image, size });
        if (! fresh && it->second != size)
            errors.add (w.name + ": " + w.image + " is used at two sizes");
        auto [jt, freshCount] = frameCounts.insert ({ w.image, frames });
        if (! freshCount && jt->second != frames)
            errors.add (w.name + ": " + w.image + " is used with two frame counts");
        if (w.frames != frames)
            errors.add (w.name + ": frames " + juce::String (w.frames) + ", its class and style need " + juce::String (frames));
    }
    // Key pictures are named by key rows and the cell strips are shared by the displays, so
    // neither has to appear as a widget's image.
    for (const auto& image : table.images)
        if (image.look != "key" && image.look != "font" && table.usersOf (image.name).empty()
            && ! SkinFormat::isCellStrip (image.name))
            errors.add ("image " + image.name + " is used by no widget");
}

void SkinValidator::checkKeys (juce::StringArray& errors) const
{
    // Only the first MidiKeyboard in the table is considered; the key rows name no keyboard of
    // their own.
    auto* keyboard = [this]() -> const LayoutWidget* {
        for (const auto& w : table.widgets)
            if (w.className == "MidiKeyboard")
                return &w;
        return nullptr;
    }();
    if (keyboard == nullptr)
    {
        if (! table.keys.empty())
            errors.add ("keys without a MidiKeyboard");
        return;
    }
    const int first = keyboard->attributes["firstKey"].getIntValue();
    const int last = keyboard->attributes["lastKey"].getIntValue();
    // Both ends are included: firstKey 36 and lastKey 96 need 61 rows. A wrong count does not stop
    // the row checks below.
    if ((int) table.keys.size() != last - first + 1)
        errors.add ("keyboard " + juce::String (first) + ".." + juce::String (last) + " has "
                    + juce::String ((int) table.keys.size()) + " keys");
    for (size_t i = 0; i < table.keys.size(); ++i)
    {
        const auto& k = table.keys[i];
        // Together with the count, this proves that each note occurs exactly once and in rising
        // order. With first = 36, the row at index 2 must be note 38; the message counts rows from
        // 1.
        if (k.note != first + (int) i)
            errors.add ("key rows must run from the first key up: row " + juce::String ((int) i + 1) + " is note "
                        + juce::String (k.note));
        // One bit for the key itself and one for each neighbour: left 1 and right 2 give 1 << 4 =
        // 16 frames. KeyPainter splits the frame number by this layout.
        if (k.frames != 1 << (k.left + k.right + 1))
            errors.add ("key " + juce::String (k.note) + ": " + juce::String (k.frames) + " frames, needs 2^(left+right+1)");
        if (! keyboard->bounds.contains (k.bounds))
            errors.add ("key " + juce::String (k.note) + " lies outside the keyboard");
        if (table.findImage (k.image) == nullptr)
            errors.add ("key " + juce::String (k.note) + ": image " + k.image + " is not in images.csv");
    }
}

void SkinValidator::checkRequiredNames (juce::StringArray& errors) const
{
    for (const auto& r : table.requiredNames)
    {
        auto* w = table.findWidget (r.name);
        // The class name must match exactly, as well as the widget name.
        if (w == nullptr)
            errors.add ("the editor looks up " + r.name + " (" + r.className + "), which the skin lacks");
        else if (w->className != r.className)
            errors.add ("the editor expects " + r.name + " to be a " + r.className + ", the skin has a " + w->className);
    }
}

void SkinValidator::checkCaptions (juce::StringArray& errors) const
{
    for (const auto& c : table.captions)
    {
        const auto area =
            juce::Rectangle<int> (c.position.x, c.position.y, DotMatrixFont::textWidth (c.text), DotMatrixFont::glyphHeight);
        if (! panelBounds (table, c.panel).contains (area))
            errors.add ("caption \"" + c.text + "\" lies outside its panel " + c.panel);
    }
    // Captions must read as separate words and must not hide under a control.
    for (size_t i = 0; i < table.captions.size(); ++i)
    {
        const auto& c = table.captions[i];
        const auto area =
            juce::Rectangle<int> (c.position.x, c.position.y, DotMatrixFont::textWidth (c.text), DotMatrixFont::glyphHeight);
        // Starting at i + 1 compares each pair once and never a caption with itself.
        for (size_t j = i + 1; j < table.captions.size(); ++j)
        {
            const auto& d = table.captions[j];
            const auto other =
                juce::Rectangle<int> (d.position.x, d.position.y, DotMatrixFont::textWidth (d.text), DotMatrixFont::glyphHeight);
            // The margin is sideways only: after a caption whose right edge is 40, one starting at
            // 44 on the same row is reported and one at 45 passes. Captions stacked directly above
            // each other are allowed.
            if (d.panel == c.panel && area.expanded (5, 0).intersects (other))
                errors.add ("captions \"" + c.text + "\" and \"" + d.text + "\" touch");
        }
        // Captions are part of the panel's picture, so a child widget over that area would cover
        // them.
        for (const auto* w : table.childrenOf (c.panel))
            if (w->bounds.intersects (area))
                errors.add ("caption \"" + c.text + "\" lies under " + w->name);
    }
    for (const auto& s : table.sections)
        if (! panelBounds (table, s.panel).contains (s.bounds))
            errors.add ("a section box lies outside its panel " + s.panel);
}

bool SkinValidator::validate (juce::StringArray& errors) const
{
    // Comparing with the count on entry makes the result depend on these checks alone, even if the
    // caller's list already holds lines.
    const int before = errors.size();
    checkNames (errors);
    checkPanels (errors);
    checkLinksAndActions (errors);
    checkImages (errors);
    checkKeys (errors);
    checkRequiredNames (errors);
    checkCaptions (errors);
    return errors.size() == before;
}
