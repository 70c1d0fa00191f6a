/*
 * Wires a preset browser, its file buttons and the bottom strip into one window and keeps them in
 * step with the processor and the collection. Clicks turn into calls on the browser, the
 * collection or the processor. News comes back through the two listener callbacks, which make the
 * browser reveal a path. Several handlers compare with the path the browser was last told to
 * reveal, so that they do not ask for it twice. The title and the button states are worked out
 * from the browser's columns, so they go stale until updated after a column change.
 */
#include "gui/browsers/PresetBrowserWindow.h"
#include "gui/browsers/PresetInfoColumn.h"
#include "gui/widgets/DefaultLookAndFeel.h"

PresetBrowserWindow::PresetBrowserWindow (BasePlugin* p, PresetCollection* c)
    : processor (p), collection (c), browser (this, p, c)
{
    setTitleBarVisible (true);
    addAndMakeVisible (browser);
    addAndMakeVisible (fileButtonRow);
    addAndMakeVisible (okRow);

    for (auto* button : { (juce::Button*) &newFolderButton, (juce::Button*) &copyButton, (juce::Button*) &deleteButton,
                          (juce::Button*) &rescanButton, (juce::Button*) &okButton, (juce::Button*) &restoreDefaultButton })
        button->addListener (this);

    PresetBrowserWindow::lookAndFeelChanged();

    for (auto* button : { &newFolderButton, &copyButton, &deleteButton, &rescanButton })
        fileButtonRow.addAndMakeVisible (button);
    okRow.addAndMakeVisible (okButton);
    addAndMakeVisible (restoreDefaultButton);

    processor->addListener (this);
    collection->addListener (this);
}

PresetBrowserWindow::~PresetBrowserWindow()
{
    follower.cancelPendingUpdate();
    processor->removeListener (this);
    collection->removeListener (this);
}

void PresetBrowserWindow::resetBrowser() { browser.reset(); }

void PresetBrowserWindow::open()
{
    // While the default preset is current there is no file to point at, so the open folder is
    // revealed instead. The call is forced because the path may be the same as last time, while
    // the user has since browsed elsewhere.
    const bool fileShown = ! processor->isDefaultPresetCurrent (collection);
    browser.setPathToReveal (fileShown ? processor->getPresetFile (collection) : browser.getCurrentFolder(), true);
    show();
}

void PresetBrowserWindow::setCurrentPresetPath (const juce::String& path)
{
    // A path that differs only in case counts as the one already shown.
    if (! path.equalsIgnoreCase (browser.getPathToReveal()))
        browser.setPathToReveal (path, true);
}

void PresetBrowserWindow::updateTitle()
{
    // The cast gives null for a folder column and for no column at all, and the title is then the
    // collection's name alone. With a preset "Lead" chosen in a collection "Main" it reads "Main -
    // Lead".
    auto* info = dynamic_cast<PresetBrowser::PresetInfoColumn*> (browser.getLastColumn());
    if (info != nullptr && info->getPresetPath().isNotEmpty())
        setTitle (collection->getName() + " - " + juce::File (info->getPresetPath()).getFileNameWithoutExtension());
    else
        setTitle (collection->getName());
}

void PresetBrowserWindow::updateButtons()
{
    // A button is touched only when its state flips, so this can be called after each column
    // change.
    const auto update = [] (juce::Button& button, bool enabled) {
        if (button.isEnabled() != enabled)
            button.setEnabled (enabled);
    };
    update (newFolderButton, browser.getCurrentFolder().isNotEmpty());
    update (copyButton, browser.canCopy());
    update (deleteButton, browser.canDelete());
}

void PresetBrowserWindow::revealCurrentFolder()
{
    // Leads from a preset back to the folder holding it: with "/p/Bass/Lead.x" revealed, "/p/Bass"
    // differs and is asked for. If the folder is the revealed path already, nothing is posted.
    const auto folder = browser.getCurrentFolder();
    if (! browser.getPathToReveal().equalsIgnoreCase (folder))
        browser.setPathToReveal (folder, true);
}

void PresetBrowserWindow::buttonClicked (juce::Button* button)
{
    WindowComponent::buttonClicked (button);

    if (button == &newFolderButton)
    {
        if (collection->createFolder (juce::File (browser.getCurrentFolder())).isNotEmpty())
            revealCurrentFolder();
        else
            browser.showError (PresetBrowser::noNewFolderError);
    }
    else if (button == &copyButton)
    {
        browser.copySelected();
    }
    else if (button == &deleteButton)
    {
        browser.deleteSelected();
    }
    else if (button == &rescanButton)
    {
        collection->rescan();
    }
    else if (button == &restoreDefaultButton)
    {
        // followCurrentPreset() does nothing while the default preset is current, so the step back
        // to the folder has to be made here.
        processor->loadDefaultPreset (collection);
        revealCurrentFolder();
    }
    else if (button == &okButton)
    {
        hide();
    }
}

void PresetBrowserWindow::presetLoaded (PresetCollection* c)
{
    if (c != collection)
        return;
    // A host thread never takes the message-manager lock: the check is posted.
    if (juce::MessageManager::existsAndIsCurrentThread())
        followCurrentPreset();
    else
        follower.triggerAsyncUpdate();
}

// Reads the processor's state at the time it runs, not the load that triggered it. Several loads
// posted from another thread before the message loop gets here therefore end in one reveal, of the
// latest preset.
void PresetBrowserWindow::followCurrentPreset()
{
    if (processor->isDefaultPresetCurrent (collection))
        return;
    const auto current = processor->getPresetFile (collection);
    if (! current.equalsIgnoreCase (browser.getPathToReveal()))
        browser.setPathToReveal (current, true);
}

void PresetBrowserWindow::presetCollectionChanged (PresetCollection* c)
{
    if (c == collection)
        browser.revealAgain();
}

void PresetBrowserWindow::lookAndFeelChanged()
{
    WindowComponent::lookAndFeelChanged();
    // Under a look and feel of another class the buttons keep the images they have and the layout
    // is left alone.
    auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel());
    if (lf == nullptr)
        return;

    lf->setImageButtonImages (newFolderButton, DefaultLookAndFeel::iconNewFolder, 0);
    lf->setImageButtonImages (copyButton, DefaultLookAndFeel::iconCopy, 0);
    lf->setImageButtonImages (deleteButton, DefaultLookAndFeel::iconDelete, 0);
    lf->setImageButtonImages (rescanButton, DefaultLookAndFeel::iconRefresh, 0);
    resized();
}

void PresetBrowserWindow::resized()
{
    WindowComponent::resized();
    juce::Rectangle<int> c;
    getContentBounds (c);

    fileButtonRow.setTopLeftPosition (c.getX(), c.getY());
    // The strip is the row's height plus 5 pixels above and 5 below: a row 24 high takes 34.
    const auto strip = c.removeFromBottom (okRow.getHeight() + 10);
    browser.setBounds (getBrowserArea());
    okRow.setTopLeftPosition (strip.getRight() - okRow.getWidth(), strip.getY() + 5);
    restoreDefaultButton.setTopLeftPosition (c.getX(), strip.getY() + 5);
}

juce::Rectangle<int> PresetBrowserWindow::getBrowserArea() const
{
    juce::Rectangle<int> c;
    getContentBounds (c);
    c.removeFromBottom (okRow.getHeight() + 10);
    c.removeFromTop (fileButtonRow.getHeight() + 4);
    return c;
}

// Both rows' sizes feed the layout, so a change in either repeats it. resized() moves the rows and
// so comes back here, but this settles: setting a position a component already has sends no
// callback.
void PresetBrowserWindow::childBoundsChanged (juce::Component* child)
{
    if (child == &fileButtonRow || child == &okRow)
        resized();
}

void PresetBrowserWindow::paint (juce::Graphics& g)
{
    WindowComponent::paint (g);
    if (! browser.isVisible())
    {
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.drawText ("...LOADING...", juce::Rectangle<int> (0, getHeight() / 2, getWidth(), 30), juce::Justification::centred);
    }
}
