#pragma once

// The editor as the plug-in makes it: tests that need a processor's editor
// give the processor the same factory the plug-in's entry hands it.
#include "gui/editor/TessaronEditor.h"
#include "processor/Tessaron.h"

namespace testsupport
{
// The processor's kept editor, made by the plug-in's factory on the first call.
inline TessaronEditor* editorOf (Tessaron& processor)
{
    if (! processor.hasEditor())
        processor.setEditorFactory (TessaronEditor::create);
    return dynamic_cast<TessaronEditor*> (processor.getEditorComponent());
}
} // namespace testsupport
