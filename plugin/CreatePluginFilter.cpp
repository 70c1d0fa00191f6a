// The synthesizer as the plug-in module makes it. The processor gets the
// editor's factory here, so the processor's own library never names the editor.
#include "gui/editor/TessaronEditor.h"
#include "processor/Tessaron.h"

#include <new>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new (std::nothrow) Tessaron();
    if (processor != nullptr)
        processor->setEditorFactory (TessaronEditor::create);
    return processor;
}
