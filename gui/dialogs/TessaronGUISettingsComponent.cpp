/*
 * Ties one check box to the processor's keyboardVisible flag: the constructor reads the flag into
 * the box, and a change of the box is written straight back.
 */
#include "gui/dialogs/TessaronGUISettingsComponent.h"
#include "gui/widgets/InterfaceFonts.h"
#include "processor/Tessaron.h"

TessaronGUISettingsComponent::TessaronGUISettingsComponent (Tessaron& p) : processor (p)
{
    row.setVertical (true);
    row.setSpacing (6);
    addAndMakeVisible (panel);
    panel.setContent (&row);

    keyboardVisible.setText ("Keyboard visible");
    // The tick is set before the page listens to the box, so this first fill cannot come back as a
    // change to store.
    keyboardVisible.setTicked (processor.keyboardVisible);
    keyboardVisible.addListener (this);

    note.setText ("Reopen the plugin window to affect changes.", juce::dontSendNotification);
    note.setFont (InterfaceFonts::text().withStyle (juce::Font::underlined));
    note.setSize (500, 13);

    row.addAndMakeVisible (keyboardVisible);
    row.addAndMakeVisible (note);
}

TessaronGUISettingsComponent::~TessaronGUISettingsComponent() { keyboardVisible.removeListener (this); }

void TessaronGUISettingsComponent::resized()
{
    panel.setTopLeftPosition (0, 0);
    panel.setFixedWidth (getWidth());
}

void TessaronGUISettingsComponent::checkBoxChanged (CheckBox* box)
{
    if (box == &keyboardVisible)
        processor.keyboardVisible = box->isTicked();
}
