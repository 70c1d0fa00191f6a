/*
 * Shows a path beside a button and lets the user replace it through a file chooser. A click
 * launches the chooser and returns at once; the answer arrives later in chosen, which drops
 * unusable files and hands the others to setPath, where listeners are told. Text widths are
 * measured when the path or font changes, and paint compares them with the text area laid out by
 * resized. The component's height follows the button's.
 */
#include "gui/dialogs/PathComponent.h"
#include "gui/dialogs/FileChooserLauncher.h"
#include "gui/widgets/DefaultLookAndFeel.h"
#include "gui/widgets/RoundedDrawing.h"
#include "platform/SafePath.h"

PathComponent::PathComponent()
{
    browseButton.addListener (this);
    addAndMakeVisible (browseButton);
    // Named with its class, since a virtual call made during construction reaches no override
    // further down anyway.
    PathComponent::lookAndFeelChanged();
    setSize (getWidth(), browseButton.getHeight());
    updateTextWidths();
}

PathComponent::~PathComponent() { browseButton.removeListener (this); }

void PathComponent::setPath (const juce::String& newPath, bool notify)
{
    if (newPath.equalsIgnoreCase (path))
        return;
    path = newPath;
    updateTextWidths();
    if (notify)
        listeners.call ([this] (Listener& l) { l.pathChanged (this); });
}

juce::String PathComponent::checkPath (const juce::File& file, bool wantFolder)
{
    // Existence is tested first: isDirectory is false for a missing path too, which would give the
    // wrong reason.
    if (! file.exists())
        return "The path does not exist.";
    if (wantFolder != file.isDirectory())
        return wantFolder ? "The path is not a folder." : "The path is not a file.";
    if (! file.hasReadAccess())
        return "The path cannot be read.";
    return {};
}

void PathComponent::buttonClicked (juce::Button* button)
{
    if (button != &browseButton)
        return;

    FileChooserLauncher::Request request;
    request.title = chooserTitle;
    // Nothing sets a start: the dialog opens where the path shown lies.
    request.initialFile = SafePath::fromText (chooserStart.isNotEmpty() ? chooserStart : path);
    request.pattern = filePattern;
    request.owner = this;
    // The dialog may answer after this component is gone.
    juce::WeakReference<PathComponent> self (this);
    FileChooserLauncher::get().launch (request, [self] (const juce::File& file) {
        if (auto* component = self.get())
            component->chosen (file);
    });
}

void PathComponent::chosen (const juce::File& file)
{
    // Cancelled, or a name typed into the dialog that names no readable file.
    if (file == juce::File() || checkPath (file, false).isNotEmpty())
        return;
    // Choosing the path already shown tells nobody, as setPath returns early.
    setPath (file.getFullPathName(), true);
}

void PathComponent::updateTextWidths()
{
    pathWidth = juce::roundToInt (font.getStringWidthFloat (path));
    markerWidth = juce::roundToInt (font.getStringWidthFloat (marker));
    repaint();
}

void PathComponent::lookAndFeelChanged()
{
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
        font = lf->getDefaultFont();
    updateTextWidths();
}

void PathComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int b = browseButton.getWidth();
    // At 300 by 24 with a button 60 wide and no gap, the box is 240 by 16 and the text area 232
    // wide. The lower limits of 0 matter while the component is narrower than its button, as in
    // the constructor.
    boxArea = { 0, 4, juce::jmax (0, w - b - gap), juce::jmax (0, h - 8) };
    textArea = { 4, 4, juce::jmax (0, boxArea.getWidth() - 8), boxArea.getHeight() };
    browseButton.setTopLeftPosition (w - b, 0);
    repaint();
}

void PathComponent::paint (juce::Graphics& g)
{
    const float a = isEnabled() ? 1.0f : 0.5f; // isEnabled answers false under a disabled parent too
    // A transparent outline colour turns off the whole box, its fill included.
    const auto outline = findColour (outlineColourId);
    if (! outline.isTransparent())
        drawFilledRoundedBox (g, boxArea, findColour (boxColourId).withAlpha (a), outline.withAlpha (a), 4.0f, 1.0f);

    g.setColour (findColour (textColourId).withAlpha (a));
    g.setFont (font);
    if (pathWidth > textArea.getWidth())
    {
        // A path 300 wide in an area of 232 with a marker of 30 gets the first 202, and the marker
        // the last 30.
        g.drawText (path, textArea.withTrimmedRight (markerWidth), juce::Justification::centredLeft, false);
        g.setOpacity (0.5f);
        g.drawText (marker, textArea.withLeft (textArea.getRight() - markerWidth), juce::Justification::centredLeft, false);
    }
    else
    {
        g.drawText (path, textArea, juce::Justification::centredLeft, false);
    }
}

void PathComponent::enablementChanged()
{
    browseButton.setEnabled (isEnabled());
    repaint();
}

void PathComponent::childBoundsChanged (juce::Component* child)
{
    // The resize moves the button and so comes back here; the heights then agree, which ends the
    // round.
    if (child == &browseButton && getHeight() != browseButton.getHeight())
        setSize (getWidth(), browseButton.getHeight());
}
