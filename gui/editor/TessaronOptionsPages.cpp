#include "gui/editor/TessaronOptionsPages.h"
#include "gui/dialogs/OptionsWindow.h"
#include "gui/editor/BasePluginEditor.h"

TessaronOptionsPages::TessaronOptionsPages (Tessaron& processor)
    : synthesis (processor), presets (processor), inputOutput (processor), gui (processor)
{}

void TessaronOptionsPages::insertInto (BasePluginEditor& editor)
{
    // In tab order, so the order holds also where the base pages are missing.
    editor.insertOptionsPage ("Synthesis", &synthesis, 1);
    editor.insertOptionsPage ("Presets", &presets, 2);
    editor.insertOptionsPage ("In/Out", &inputOutput, 4);
    editor.insertOptionsPage ("GUI", &gui, 5);
    auto& window = editor.getOptionsWindow();
    window.setSize (window.getWidth() + 100, window.getHeight());
}
