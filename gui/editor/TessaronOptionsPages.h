#pragma once

#include "gui/dialogs/TessaronGUISettingsComponent.h"
#include "gui/dialogs/TessaronInputOutputSettingsComponent.h"
#include "gui/dialogs/TessaronPresetsSettingsComponent.h"
#include "gui/dialogs/TessaronSynthesisSettingsComponent.h"

class BasePluginEditor;

// The synthesizer's four pages of the options window, made together for the
// editor that owns them. insertInto places them among the base editor's
// "Parameters" and "Midi Control": Parameters, Synthesis, Presets, Midi
// Control, In/Out, GUI; the window grows 100 pixels wider for them.
class TessaronOptionsPages
{
public:
    explicit TessaronOptionsPages (Tessaron& processor);

    void insertInto (BasePluginEditor& editor);

    TessaronSynthesisSettingsComponent synthesis;
    TessaronPresetsSettingsComponent presets;
    TessaronInputOutputSettingsComponent inputOutput;
    TessaronGUISettingsComponent gui;

private:
    JUCE_DECLARE_NON_COPYABLE (TessaronOptionsPages)
};
