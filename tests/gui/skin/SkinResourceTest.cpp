/*
 * Walks the embedded skin.xml once per test and checks what the walk gathered. The fixture loads
 * the document and hands its single top element to a recursive walker, which descends through
 * panels while it counts widgets, maps names to tags, lists image strips with their frame counts
 * and notes layout errors. The tests then compare those results with fixed totals, with the
 * decoded images and with a table of required names read from disk.
 */
#include "platform/ResourceLoader.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>

#ifndef MORVANTA_SKIN_TABLES
#error "the test needs the folder of the skin's layout tables"
#endif

namespace
{
// Accumulates over the whole recursion and never asserts itself. Layout errors are gathered as
// text, so one run can report them all together.
struct SkinWalk
{
    // Counts widgets by XML tag. Helper elements such as "pos" or "gfx" are not counted, because
    // only the top element and the children of a panel's "controls" are passed to widget().
    std::map<juce::String, int> tags;
    int nestedPanels = 0, links = 0, actions = 0;
    std::map<juce::String, juce::String> classOfName;
    std::vector<std::pair<juce::String, int>> strips; // (resource, frames) as the readers use them
    juce::StringArray problems;

    // The panel argument holds the bounds of the enclosing panel and is empty for the top element,
    // which turns off the containment check there.
    void widget (const juce::XmlElement& e, juce::Rectangle<int> panel, bool nested)
    {
        const auto tag = e.getTagName();
        ++tags[tag];
        const auto name = e.getStringAttribute ("name");
        // A duplicate is noted but does not stop the walk; the later widget's tag replaces the
        // earlier one in the map.
        if (classOfName.count (name) != 0)
            problems.add ("duplicate name " + name);
        classOfName[name] = tag;

        if (auto* l = e.getChildByName ("links"))
            links += l->getNumChildElements();
        if (auto* a = e.getChildByName ("actions"))
            actions += a->getNumChildElements();

        // A missing "pos" or "size" reads as zeros instead of failing.
        const auto* pos = e.getChildByName ("pos");
        const auto* size = e.getChildByName ("size");
        const juce::Rectangle<int> bounds (
            pos != nullptr ? pos->getIntAttribute ("left") : 0, pos != nullptr ? pos->getIntAttribute ("top") : 0,
            size != nullptr ? size->getIntAttribute ("width") : 0, size != nullptr ? size->getIntAttribute ("height") : 0);
        // Child and panel positions share the same outermost coordinates, so the two rectangles
        // are compared without any translation.
        if (! panel.isEmpty() && ! panel.contains (bounds))
            problems.add (name + " lies outside its panel");

        // Must run before the panel branch, which can return early, so that a panel without
        // controls still contributes its own strips.
        collectStrips (e);

        if (tag == "Panel")
        {
            if (nested)
                ++nestedPanels;
            // A panel at left 40, top 100 needs ofsX -40 and ofsY -100. Without a "controls"
            // element there is nothing to descend into.
            auto* controls = e.getChildByName ("controls");
            if (controls == nullptr)
                return;
            // Positions are outermost coordinates; the offset takes them back into the panel.
            if (controls->getIntAttribute ("ofsX") != -bounds.getX() || controls->getIntAttribute ("ofsY") != -bounds.getY())
                problems.add (name + ": offset is not the negated panel position");
            for (auto* child : controls->getChildIterator())
                widget (*child, bounds, true);
        }
    }

    // Records each image with the number of equal frames stacked in it. That number depends on the
    // tag and style; only the remaining tags with a "gfx" element and the keyboard keys take it
    // from "framesNum".
    void collectStrips (const juce::XmlElement& e)
    {
        const auto tag = e.getTagName();
        const auto style = e.getStringAttribute ("style");
        // A missing or smaller "states" value counts as 2. A MultiStateButton with 3 states has 3
        // frames, or 6 in the "3D" style.
        const int states = juce::jmax (2, e.getIntAttribute ("states"));
        if (auto* gfx = e.getChildByName ("gfx"))
        {
            if (tag == "NoteDisplay")
            {
                // All three children have to be present under "gfx", as they are dereferenced
                // directly.
                strips.push_back ({ gfx->getChildByName ("notes")->getStringAttribute ("resource"), 9 });
                strips.push_back ({ gfx->getChildByName ("tones")->getStringAttribute ("resource"), 3 });
                strips.push_back ({ gfx->getChildByName ("octaves")->getStringAttribute ("resource"), 13 });
            }
            else if (tag == "Display")
                strips.push_back ({ gfx->getStringAttribute ("resource"), 2 * 96 });
            else if (tag == "ToggleButton")
                strips.push_back ({ gfx->getStringAttribute ("resource"), style == "3D" ? 4 : 2 });
            else if (tag == "MultiStateButton")
                strips.push_back ({ gfx->getStringAttribute ("resource"), style == "3D" ? 2 * states : states });
            else
                strips.push_back ({ gfx->getStringAttribute ("resource"), gfx->getIntAttribute ("framesNum", 1) });
        }
        // Not part of the chain above, because a numeric display may have a "gfx" background as
        // well as its digits. The sign strip is optional.
        if (tag == "NumericDisplay")
        {
            strips.push_back ({ e.getChildByName ("digits")->getStringAttribute ("resource"), 11 });
            if (auto* sign = e.getChildByName ("sign"))
                strips.push_back ({ sign->getChildByName ("gfx")->getStringAttribute ("resource"), 2 });
        }
        if (auto* keys = e.getChildByName ("Keys"))
            for (auto* key : keys->getChildIterator())
            {
                auto* gfx = key->getChildByName ("gfx");
                const int frames = gfx->getIntAttribute ("framesNum");
                // The frame count doubles for the key itself and once more for each unit in "left"
                // and "right": 1 and 1 give 1 << 3 = 8 frames, 0 and 1 give 4.
                if (frames != 1 << (key->getIntAttribute ("left") + key->getIntAttribute ("right") + 1))
                    problems.add (key->getStringAttribute ("name") + ": frames do not match its neighbours");
                strips.push_back ({ gfx->getStringAttribute ("resource"), frames });
            }
    }
};

class EmbeddedSkin : public ::testing::Test
{
protected:
    // Runs before each test on a fresh fixture, so the walk's totals start from zero every time. A
    // fatal failure here keeps the test body from running on a missing or wrong document.
    void SetUp() override
    {
        skin = loadResourceXml ("skin.xml");
        ASSERT_NE (skin, nullptr);
        ASSERT_EQ (skin->getTagName(), "PluginEditor");
        ASSERT_EQ (skin->getNumChildElements(), 1);
        for (auto* child : skin->getChildIterator())
            walk.widget (*child, {}, false);
    }

    std::unique_ptr<juce::XmlElement> skin;
    SkinWalk walk;
};

TEST_F (EmbeddedSkin, HoldsEveryWidgetOfTheEditor)
{
    // Whole maps are compared, so an unexpected tag fails just like a wrong count. The 16 panels
    // are the top one plus the 15 nested ones checked below.
    const std::map<juce::String, int> expected = {
        { "Panel", 16 },   { "Knob", 188 },           { "ToggleButton", 101 },    { "MultiStateButton", 76 },
        { "Switch", 52 },  { "Animation", 41 },       { "Button", 30 },           { "NumericDisplay", 19 },
        { "Display", 13 }, { "ModulationMatrix", 8 }, { "NoteDisplay", 2 },       { "PitchBender", 1 },
        { "ModWheel", 1 }, { "MidiKeyboard", 1 },     { "MidiChannelDisplay", 1 }
    };
    EXPECT_EQ (walk.tags, expected);
    EXPECT_EQ (walk.nestedPanels, 15);
    EXPECT_EQ (walk.links, 400);
    EXPECT_EQ (walk.actions, 111);
    EXPECT_TRUE (walk.problems.isEmpty()) << walk.problems.joinIntoString ("\n");
}

TEST_F (EmbeddedSkin, MainPanelAndBackgroundSizeTheEditor)
{
    // Looks only among the direct children of the root, where SetUp has already made sure there is
    // exactly one.
    auto* main = skin->getChildByName ("Panel");
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (main->getStringAttribute ("name"), "MainPanel");
    juce::Image background;
    ASSERT_TRUE (loadResourceImage (skin->getStringAttribute ("background"), background));
    EXPECT_EQ (background.getWidth(), 1087);
    EXPECT_EQ (background.getHeight(), 675);
}

TEST_F (EmbeddedSkin, EveryStripDecodesIntoWholeFrames)
{
    // Keeps the loop from passing with little or nothing to check if the walk collected too few
    // strips.
    ASSERT_GT (walk.strips.size(), 500u);
    // Serves as a set of finished checks; the stored values are not read. The key joins resource
    // and frame count, so an image used with two different counts is checked for both.
    std::map<juce::String, int> checked;
    for (const auto& [resource, frames] : walk.strips)
    {
        if (checked.count (resource + juce::String (frames)) != 0)
            continue;
        checked[resource + juce::String (frames)] = frames;
        juce::Image image;
        ASSERT_TRUE (loadResourceImage (resource, image)) << resource;
        // Has to precede the modulo, because a missing "framesNum" on a key is recorded as 0
        // frames.
        ASSERT_GT (frames, 0) << resource;
        EXPECT_EQ (image.getHeight() % frames, 0) << resource << " with " << frames << " frames";

        // The loader decodes on first use; what it then holds is what the
        // framework's decoder makes of the bytes at once, pixel for pixel.
        const auto bytes = loadResourceData (resource);
        const auto decoded = juce::ImageFileFormat::loadFrom (bytes->getData(), bytes->getSize());
        ASSERT_TRUE (decoded.isValid()) << resource;
        ASSERT_EQ (image.getFormat(), decoded.getFormat()) << resource;
        ASSERT_EQ (image.getBounds(), decoded.getBounds()) << resource;
        // Rows are compared one at a time over the pixel bytes only, leaving out any padding at
        // the end of a row. Using one pixel stride for both images relies on the format check
        // above, and the shared loop limits rely on equal bounds.
        const juce::Image::BitmapData a (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (decoded, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (image.getWidth() * b.pixelStride)), 0)
                << resource << " row " << y;
    }
    // The text displays read 96 characters from the blank, each 7 x 9 twice.
    juce::Image font;
    ASSERT_TRUE (loadResourceImage ("Fonts.png", font));
    EXPECT_EQ (font.getWidth(), 7);
    // 1728 rows are 2 * 96 * 9, which leaves 9 rows for each of the 192 frames recorded for a
    // "Display".
    EXPECT_EQ (font.getHeight(), 1728);
}

TEST_F (EmbeddedSkin, EveryNameTheEditorLooksUpHasItsClass)
{
    const auto table = juce::File (MORVANTA_SKIN_TABLES).getChildFile ("required-names.csv");
    juce::StringArray lines;
    table.readLines (lines);
    lines.removeEmptyStrings();
    // Also catches a table that could not be read, which would leave no lines and an empty loop.
    ASSERT_GT (lines.size(), 170);
    // Starts at 1 to skip the first line of the table. Each further line splits at its first comma
    // into a widget name and the tag expected for it.
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto name = lines[i].upToFirstOccurrenceOf (",", false, false);
        const auto className = lines[i].fromFirstOccurrenceOf (",", false, false).trim();
        // The count is asserted first because operator[] would insert an empty entry for an
        // unknown name. Names in the skin that the table does not list are not reported.
        ASSERT_EQ (walk.classOfName.count (name), 1u) << name;
        EXPECT_EQ (walk.classOfName[name], className) << name;
    }
}
} // namespace
