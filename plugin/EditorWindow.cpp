#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/EditorWindow.h"
#include <juce_gui_basics/juce_gui_basics.h>

EditorWindow::EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> ed)
    : editor (std::move (ed))
{
    setOpaque (true);
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
        setSize (juce::jmax (1, editor->getWidth()), juce::jmax (1, editor->getHeight()));
        editor->addComponentListener (this);
    }
}

EditorWindow::~EditorWindow()
{
    if (editor != nullptr)
        editor->removeComponentListener (this);
    // The editor goes first, while its peer (our window) still exists.
    editor.reset();
    if (isOnDesktop())
        removeFromDesktop();
}

void EditorWindow::attachTo (void* hostWindowHandle)
{
    setVisible (false);
    addToDesktop (0, hostWindowHandle);

    // The framework creates our window as a child of the host's; reparenting
    // again and flushing makes sure the X server knows before the host starts
    // to move or resize it right after the open call returns.
    if (auto* peer = getPeer())
    {
        auto* x = juce::XWindowSystem::getInstance();
        if (auto* display = x->getDisplay())
        {
            auto* symbols = juce::X11Symbols::getInstance();
            symbols->xReparentWindow (display, (::Window) peer->getNativeHandle(), (::Window) (juce::pointer_sized_uint) hostWindowHandle, 0, 0);
            symbols->xFlush (display);
        }
    }
    setTopLeftPosition (0, 0);
    setVisible (true);
    attached = true;
}

void EditorWindow::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (! wasResized || &c != editor.get())
        return;
    setSize (juce::jmax (1, editor->getWidth()), juce::jmax (1, editor->getHeight()));
    if (attached && onEditorResized)
        onEditorResized (getWidth(), getHeight());
}
