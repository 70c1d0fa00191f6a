// The skin widgets read from the embedded skin the program ships: every tag
// builds its widget, links bind, strips cut into whole frames, and the
// keyboard's shading follows a pressed key.
#include "gui/widgets/GFXKnob.h"
#include "gui/widgets/GFXPanel.h"
#include "gui/widgets/ImageMidiKeyboard.h"
#include "gui/widgets/NoteDisplay.h"
#include "gui/widgets/NumericDisplay.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"
#include "processor/Tessaron.h"
#include "support/EditorSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <map>
#include <typeinfo>

namespace
{
// Walks the panels depth first and lists each controller before the ones inside it. The list holds
// plain pointers, so the panel must outlive its use.
void collect (GFXPanel& panel, std::vector<GUIController*>& out)
{
    for (int i = 0; i < panel.getNumControllers(); ++i)
    {
        auto* c = panel.getController (i);
        out.push_back (c);
        if (auto* inner = dynamic_cast<GFXPanel*> (c))
            collect (*inner, out);
    }
}

template <class T>
int countOf (const std::vector<GUIController*>& all)
{
    // Counts controllers that are exactly of type T. The cast alone would also accept classes
    // derived from T, so typeid is compared as well.
    int n = 0;
    for (auto* c : all)
        n += dynamic_cast<T*> (c) != nullptr && typeid (*c) == typeid (T) ? 1 : 0;
    return n;
}
} // namespace

TEST (ShippedSkinWidgets, MainPanelBuildsEveryWidgetBoundAndSized)
{
    auto skin = loadResourceXml ("skin.xml");
    if (skin == nullptr)
        GTEST_SKIP() << "no embedded skin";
    auto* mainElement = XmlHelpers::getChildByName (*skin, "Panel");
    ASSERT_NE (mainElement, nullptr);

    // Declared before the panel, so it is destroyed after it. The panel is handed the processor's
    // parameter manager and events map and must not outlast them.
    auto processor = std::make_unique<Tessaron>();
    GFXPanel main ("MainPanel");
    main.loadFromXml (*mainElement, processor->parameterManager, processor->eventsMap, testsupport::editorOf (*processor));
    EXPECT_EQ (main.getBounds(), juce::Rectangle<int> (0, 0, 1087, 675));

    std::vector<GUIController*> all;
    collect (main, all);
    EXPECT_EQ (countOf<GFXKnob> (all), 188);
    EXPECT_EQ (countOf<NumericDisplay> (all), 19);
    EXPECT_EQ (countOf<NoteDisplay> (all), 2);
    EXPECT_EQ (countOf<ImageMidiKeyboard> (all), 1);

    // A knob counts when its image is valid, is cut into 61 frames and has a frame height above 0.
    // The total must match the 188 knobs found above, so one bad strip is enough to fail.
    int knobsWithStrips = 0;
    for (auto* c : all)
        if (auto* knob = dynamic_cast<GFXKnob*> (c); knob != nullptr && typeid (*c) == typeid (GFXKnob))
        {
            EXPECT_NE (knob->getParameter(), nullptr) << knob->getName();
            knobsWithStrips += knob->getImage().isValid() && knob->getFramesNum() == 61 && knob->getFrameHeight() > 0 ? 1 : 0;
        }
    EXPECT_EQ (knobsWithStrips, 188);
}

TEST (ShippedSkinWidgets, PressingFSharpShadesOnlyItsNeighbours)
{
    auto skin = loadResourceXml ("skin.xml");
    if (skin == nullptr)
        GTEST_SKIP() << "no embedded skin";
    auto processor = std::make_unique<Tessaron>();
    GFXPanel main ("MainPanel");
    main.loadFromXml (*XmlHelpers::getChildByName (*skin, "Panel"), processor->parameterManager, processor->eventsMap,
                      testsupport::editorOf (*processor));
    std::vector<GUIController*> all;
    collect (main, all);
    // If there were several keyboards, the last one found would be kept. The test above checks
    // that the skin has exactly one.
    ImageMidiKeyboard* keyboard = nullptr;
    for (auto* c : all)
        if (auto* k = dynamic_cast<ImageMidiKeyboard*> (c))
            keyboard = k;
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->getRangeStart(), 41);
    EXPECT_EQ (keyboard->getRangeEnd(), 83);

    // Remembers the frame of each note at rest, so the check after the key press can tell which
    // ones changed.
    int before[128];
    for (int n = 0; n < 128; ++n)
        before[n] = keyboard->getRecord (n).frame;
    processor->keyboardState.noteOn (1, 42, 1.0f);
    // The timer callback is called by hand, so the keyboard picks up the new state without a
    // running message loop or a wait.
    keyboard->timerCallback();
    // Note 42 is the F sharp. It and its neighbours 41 and 43 must change their frame, and the
    // notes from 44 to 83 must keep theirs.
    for (int n = 41; n <= 83; ++n)
        EXPECT_EQ (keyboard->getRecord (n).frame != before[n], n >= 41 && n <= 43) << n;
    processor->keyboardState.noteOff (1, 42, 0.0f);
    keyboard->timerCallback();
    // After the release each key in the range must be back at frame 0, not merely at some
    // unpressed frame.
    for (int n = 41; n <= 83; ++n)
        EXPECT_EQ (keyboard->getRecord (n).frame, 0) << n;
}
