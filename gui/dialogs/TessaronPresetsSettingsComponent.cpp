/*
 * Edits the author name kept in the processor and runs the rewriting of existing presets in a
 * child window. The button calls start, which launches the worker and a timer; run walks the
 * presets and publishes its progress, and timerCallback turns that into label text on the message
 * thread. The two threads share only fileText, guarded by fileLock, the atomics percent and done,
 * and the thread's exit flag. The labels and buttons are left to the message thread.
 */
#include "gui/dialogs/TessaronPresetsSettingsComponent.h"
#include "gui/widgets/InterfaceFonts.h"
#include "platform/SafePath.h"
#include "processor/Tessaron.h"

//==============================================================================
TessaronPresetsSettingsComponent::TessaronPresetsSettingsComponent (Tessaron& p) : processor (p), window (p)
{
    authorField.setText (processor.presetAuthor);
    authorField.addModalListener (this);
    authorField.setEditOnSingleClick (false);
    authorField.setEditOnDoubleClick (true);
    authorField.setSize (200, 20);

    updateButton.addListener (this);

    row.setVertical (false);
    row.setAlignment (ComponentRow::alignCentre);
    addAndMakeVisible (panel);
    row.addAndMakeVisible (authorField);
    row.addAndMakeVisible (updateButton);
    panel.setContent (&row);

    directoryLabel.setFont (InterfaceFonts::text());
    directoryLabel.setText ("Presets directory: " + processor.getSettingsDirectory().getFullPathName(),
                            juce::dontSendNotification);
    addAndMakeVisible (directoryLabel);

    // Added without being made visible; it stays hidden until start shows it.
    addChildComponent (window);
}

TessaronPresetsSettingsComponent::~TessaronPresetsSettingsComponent()
{
    updateButton.removeListener (this);
    if (auto* editor = authorField.getEditor())
        editor->removeModalListener (this);
}

void TessaronPresetsSettingsComponent::modalTextCommitted (ModalTextEditor* editor)
{
    if (editor != nullptr)
        processor.presetAuthor = editor->getText();
}

void TessaronPresetsSettingsComponent::buttonClicked (juce::Button* button)
{
    // While the window is up, a further click must not reset its labels and buttons in the middle
    // of a walk.
    if (button == &updateButton && ! window.isVisible())
        window.start();
}

void TessaronPresetsSettingsComponent::resized()
{
    // The panel's borders are alike on the left and the right of its content.
    const int borders = 2 * row.getX();
    // The field takes what the button and borders leave: a page 500 wide with a button of 100 and
    // a row at x = 10 gives 500 - 100 - 20 = 380. A very narrow page gives 0, not a negative
    // width.
    authorField.setSize (juce::jmax (0, getWidth() - updateButton.getWidth() - borders), authorField.getHeight());
    panel.setTopLeftPosition (0, 0);
    panel.setFixedWidth (getWidth());
    directoryLabel.setBounds (0, panel.getBottom(), getWidth(), 50);
    repaint();
}

// The directory label hangs from the panel's bottom, so it has to move when the panel changes
// height. resized moves children itself and so re-enters here; this ends because JUCE reports only
// bounds that really changed.
void TessaronPresetsSettingsComponent::childBoundsChanged (juce::Component*) { resized(); }

//==============================================================================
TessaronPresetsSettingsComponent::UpdateAuthorWindow::UpdateAuthorWindow (Tessaron& p)
    : Thread ("UpdateAuthorThread"), processor (p)
{
    setSize (400, 300);
    setTitle ("Updating own presets");

    for (auto* button : { &cancelButton, &okButton })
    {
        button->addListener (this);
        buttons.addAndMakeVisible (button);
    }
    addAndMakeVisible (buttons);

    for (auto* label : { &messageLine, &progressLine, &fileLine })
    {
        label->setFont (InterfaceFonts::text());
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }
}

TessaronPresetsSettingsComponent::UpdateAuthorWindow::~UpdateAuthorWindow()
{
    // Must come first: run uses the lock, the atomics and fileText, which are destroyed after this
    // body.
    stopWalk();
    stopTimer();
    cancelButton.removeListener (this);
    okButton.removeListener (this);
}

void TessaronPresetsSettingsComponent::UpdateAuthorWindow::stopWalk()
{
    // A file in progress is rewritten in one step; the walk ends after it.
    signalThreadShouldExit();
    // Blocks the caller until run has returned, for at most five seconds; if no thread is running
    // it returns at once.
    stopThread (5000);
}

void TessaronPresetsSettingsComponent::UpdateAuthorWindow::start()
{
    cancelButton.setEnabled (true);
    okButton.setEnabled (false);
    progressLine.setVisible (true);
    fileLine.setVisible (true);
    messageLine.setText ("Operation can take a while. Please wait...", juce::dontSendNotification);
    progressLine.setText ("Progress: 0%", juce::dontSendNotification);
    fileLine.setText ({}, juce::dontSendNotification);
    show();

    if (isThreadRunning())
        setPriority (Priority::low);
    else
        startThread (Priority::low); // 4 of the old 0..10 scale
    // Started after the thread, because a tick that finds no running thread takes the walk as
    // ended.
    startTimer (50);
}

void TessaronPresetsSettingsComponent::UpdateAuthorWindow::run()
{
    // Cleared first, so that every early return below leaves 0, which the timer reports as
    // cancelled.
    done = 0;
    percent = 0;
    {
        const juce::ScopedLock sl (fileLock);
        fileText.clear();
    }

    int total = 0;
    // A first pass only counts, since the percentage needs the total before the first file is
    // handled.
    for (auto kind : allPresetKinds)
        if (auto* collection = processor.getPresetCollection (kind))
            total += collection->getNumPresets();
    if (threadShouldExit())
        return;

    int processed = 0;
    for (auto kind : allPresetKinds)
    {
        auto* collection = processor.getPresetCollection (kind);
        // A missing collection counts as empty, so the loop below never uses the null pointer.
        const int count = collection != nullptr ? collection->getNumPresets() : 0;
        for (int i = 0; i < count; ++i)
        {
            const auto path = collection->getPresetPath (i);
            processor.updatePresetAuthor (path);
            if (const auto file = SafePath::fromText (path); file.existsAsFile())
            {
                const auto display = collection->getDisplayPath (file);
                // Only the last extension is cut: "Bass/Deep.v2.abc" shows as "Bass/Deep.v2". A
                // name without a dot shows as empty text.
                const int dot = display.lastIndexOfChar ('.');
                const juce::ScopedLock sl (fileLock);
                fileText = dot < 0 ? juce::String() : display.substring (0, dot);
            }
            ++processed;
            // The fraction is dropped: 3 of 8 is 37.5 and shows as 37. The limit holds the figure
            // at 100 if a collection has grown since the count.
            percent = juce::jlimit (0, 100, (int) ((float) processed / (float) total * 100.0f));
            if (threadShouldExit())
                return;
        }
    }
    done = 1;
}

void TessaronPresetsSettingsComponent::UpdateAuthorWindow::timerCallback()
{
    if (isThreadRunning())
    {
        progressLine.setText ("Progress: " + juce::String (percent.load()) + "%", juce::dontSendNotification);
        const juce::ScopedLock sl (fileLock);
        fileLine.setText (fileText, juce::dontSendNotification);
        return;
    }
    // The thread has ended, either after the last preset or by an early return; done tells the two
    // apart.
    okButton.setEnabled (true);
    cancelButton.setEnabled (false);
    progressLine.setVisible (false);
    fileLine.setVisible (false);
    messageLine.setText (done.load() == 1 ? "Operation completed." : "Operation has been cancelled.", juce::dontSendNotification);
}

void TessaronPresetsSettingsComponent::UpdateAuthorWindow::buttonClicked (juce::Button* button)
{
    // Cancel only raises the flag and does not wait, so the window stays responsive; a later tick
    // sees the thread gone and enables OK. OK and the close button do wait, so the worker has
    // stopped before the window hides.
    if (button == &cancelButton)
    {
        signalThreadShouldExit();
    }
    else if (button == &okButton || button == &getCloseButton())
    {
        stopWalk();
        stopTimer();
        hide();
    }
}

void TessaronPresetsSettingsComponent::UpdateAuthorWindow::resized()
{
    WindowComponent::resized();
    juce::Rectangle<int> content;
    getContentBounds (content);
    auto area = content;
    messageLine.setBounds (area.removeFromTop (50));
    progressLine.setBounds (area.removeFromTop (50));
    fileLine.setBounds (area.removeFromTop (50));
    buttons.setTopLeftPosition (content.getRight() - buttons.getWidth(), content.getBottom() - buttons.getHeight());
    repaint();
}

// The button row is placed by its own size from the bottom right corner, so it must be placed
// again when that size changes.
void TessaronPresetsSettingsComponent::UpdateAuthorWindow::childBoundsChanged (juce::Component*) { resized(); }
