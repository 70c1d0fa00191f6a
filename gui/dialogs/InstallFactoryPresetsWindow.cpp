/*
 * Takes the user from Start through a background unpacking run to OK. The click copies the
 * worker's inputs on the message thread; the worker publishes its progress through atomics and one
 * locked string, which the timer polls. The outcome flags are plain members, so timerCallback
 * reads them only after the thread has ended. done stays 0 when a run is stopped early or finds no
 * archive, and then nothing is rescanned.
 */
#include "gui/dialogs/InstallFactoryPresetsWindow.h"
#include "presets/FactoryPresetArchive.h"
#include "processor/Tessaron.h"

InstallFactoryPresetsWindow::InstallFactoryPresetsWindow (Tessaron& p) : Thread ("InstallFactoryPresetsThread"), processor (p)
{
    setSize (420, 200);
    setTitle ("Presets initalization");
    getCloseButton().setVisible (false);

    for (auto* button : { &startButton, &okButton })
    {
        button->addListener (this);
        addChildComponent (button);
    }

    for (auto* label : std::initializer_list<juce::Label*> { &progressLabel, &statusLabel })
    {
        label->setFont (InterfaceFonts::text());
        label->setJustificationType (juce::Justification::centredLeft);
        addChildComponent (label);
    }
    introLabel.setFont (InterfaceFonts::title());
    introLabel.setJustificationType (juce::Justification::centredTop);
    introLabel.setText ("You're running Morvanta first time and factory presets bank\n"
                        "need to be prepared now. It will take just a while...",
                        juce::dontSendNotification);
    addAndMakeVisible (introLabel);
}

InstallFactoryPresetsWindow::~InstallFactoryPresetsWindow()
{
    // Must come first: the worker uses the members of this class, which are destroyed before the
    // Thread base is.
    stopWorker();
    stopTimer();
    startButton.removeListener (this);
    okButton.removeListener (this);
}

void InstallFactoryPresetsWindow::stopWorker()
{
    // The worker ends by itself soon after the request; a thread killed from
    // outside would take the host down with it.
    signalThreadShouldExit();
    // A negative timeout waits without limit. The wait ends because run looks at the request after
    // each entry and hands the same test to the archive reader.
    waitForThreadToExit (-1);
}

void InstallFactoryPresetsWindow::show()
{
    // Undoes what the last tick of an earlier run leaves behind, Start hidden and OK shown.
    startButton.setVisible (true);
    startButton.setEnabled (true);
    okButton.setVisible (false);
    okButton.setEnabled (false);
    ModalComponent::show();
}

void InstallFactoryPresetsWindow::buttonClicked (juce::Button* button)
{
    if (button == &startButton)
    {
        startButton.setEnabled (false);
        progressLabel.setText ("Progress: 0%", juce::dontSendNotification);
        progressLabel.setVisible (true);
        statusLabel.setText ({}, juce::dontSendNotification);
        statusLabel.setVisible (true);

        // A running worker still reads the inputs set below, so they are replaced only when there
        // is none.
        if (isThreadRunning())
        {
            setPriority (Priority::normal);
        }
        else
        {
            archive = processor.getFactoryPresetArchive();
            settingsFolder = processor.getSettingsDirectory();
            kindExtensions = Tessaron::getPresetKindExtensions();
            startThread (Priority::normal); // 5 of the old 0..10 scale
        }
        startTimer (50);
    }
    else if (button == &okButton)
    {
        hide();
    }
    else
    {
        WindowComponent::buttonClicked (button);
    }
}

void InstallFactoryPresetsWindow::run()
{
    // The window can be used for more than one run; results of the last one must not show up in
    // the next one's outcome.
    done = 0;
    percent = 0;
    unpackedBytes = 0;
    archiveMissing = archiveEmpty = archiveDamaged = false;
    failedEntries = 0;

    if (! archive.existsAsFile() || ! settingsFolder.isDirectory())
    {
        // getOutcomeText tests this flag before done, so this early return is not taken for an
        // interruption.
        archiveMissing = true;
        return;
    }

    FactoryPresetArchive zip (archive, kindExtensions, [this] { return threadShouldExit(); });
    if (threadShouldExit())
        return;
    if (zip.getStatus() == FactoryPresetArchive::Status::missing)
    {
        archiveMissing = true;
        return;
    }
    const int n = zip.getNumEntries();
    archiveEmpty = n == 0;
    archiveDamaged = zip.getStatus() != FactoryPresetArchive::Status::ok;
    // An empty File means there is no staging folder, and both the loop and the final move are
    // skipped. With a sound archive of 40 entries it means the folder could not be made, so all 40
    // count as failed.
    const auto staging = archiveDamaged ? juce::File() : FactoryPresetArchive::beginStaging (settingsFolder);
    if (! archiveDamaged && staging == juce::File())
        failedEntries = n;

    for (int i = 0; i < n && staging != juce::File(); ++i)
    {
        {
            // The lock covers only the change of the string, not the unpacking, so the timer on
            // the message thread does not wait for an entry to be written.
            const juce::ScopedLock sl (lock);
            currentEntry = FactoryPresetArchive::getDisplayName (zip.getEntryName (i));
        }
        const auto outcome = zip.unpackEntry (i, staging);
        unpackedBytes = zip.getUnpackedBytes();
        if (outcome == FactoryPresetArchive::Outcome::failed)
            ++failedEntries;
        // A damaged entry is left out and the archive reported damaged; an
        // archive that unpacks to more than the bound installs nothing.
        archiveDamaged = archiveDamaged || outcome == FactoryPresetArchive::Outcome::damaged;
        if (outcome == FactoryPresetArchive::Outcome::overLimit)
        {
            archiveDamaged = true;
            FactoryPresetArchive::discardStaging (settingsFolder);
            done = 1;
            return;
        }
        percent = getPercent (i + 1, n);
        entryFinished (i);

        // Looked at after the last entry too: a stop requested by then still discards the staged
        // files instead of installing them.
        if (threadShouldExit())
        {
            FactoryPresetArchive::discardStaging (settingsFolder);
            return;
        }
    }
    // Also reached when single entries were damaged: the rest is installed, though the outcome
    // reports the damage. Failures while moving add to those from unpacking.
    if (staging != juce::File())
        failedEntries += zip.finishStaging (settingsFolder);
    done = 1;
}

int InstallFactoryPresetsWindow::getPercent (int unpacked, int total)
{
    // Divides as doubles, since whole numbers would give 0 until the last entry: 2 of 3 gives 66.
    // A total of 0 gives 0 instead of a division by zero.
    return total > 0 ? juce::jlimit (0, 100, (int) ((double) unpacked / (double) total * 100.0)) : 0;
}

juce::String InstallFactoryPresetsWindow::getOutcomeText() const
{
    // The order of the tests matters. A missing archive also leaves done at 0, so it is tested
    // first; a run stopped after meeting a damaged entry is reported as damaged, not as
    // interrupted.
    if (archiveMissing)
        return "Error: Factory presets bank installation file not found.\n" + archive.getFullPathName();
    if (done.load() == 0 && ! archiveDamaged)
        return "Operation has been interrupted.";
    // An archive that holds nothing installed nothing: no success to report.
    if (archiveEmpty || archiveDamaged)
        return "Error: Factory presets bank installation file is damaged.\n" + archive.getFullPathName();
    if (failedEntries > 0)
        return "Error: " + juce::String (failedEntries) + " factory presets could not be written.";
    return "Operation completed.";
}

void InstallFactoryPresetsWindow::timerCallback()
{
    if (isThreadRunning())
    {
        progressLabel.setText ("Progress: " + juce::String (percent.load()) + "%", juce::dontSendNotification);
        const juce::ScopedLock sl (lock);
        statusLabel.setText (currentEntry, juce::dontSendNotification);
        return;
    }

    // The first tick after the worker has ended; stopping the timer makes the rest happen once per
    // run.
    stopTimer();
    // The collections have no lock: they are rescanned here, on the message
    // thread, once the worker has let go of the folders.
    if (done.load() != 0)
        for (auto kind : allPresetKinds)
            if (auto* collection = processor.getPresetCollection (kind))
                collection->rescan();

    startButton.setVisible (false);
    okButton.setVisible (true);
    okButton.setEnabled (true);
    progressLabel.setVisible (false);
    statusLabel.setText (getOutcomeText(), juce::dontSendNotification);
}

void InstallFactoryPresetsWindow::resized()
{
    WindowComponent::resized();
    juce::Rectangle<int> content;
    getContentBounds (content);

    auto area = content;
    // Both buttons share this strip, as at most one is visible. area was copied before the cut and
    // still includes the strip, so the status label's height is measured to the strip's top: from
    // 100 to 160 gives 60.
    const auto strip = content.removeFromBottom (startButton.getHeight());
    introLabel.setBounds (area.removeFromTop (50));
    progressLabel.setBounds (area.removeFromTop (20));
    // An error names the archive on a second line: the status takes the
    // room down to the buttons.
    statusLabel.setBounds (area.removeFromTop (juce::jmax (20, strip.getY() - area.getY())));

    for (auto* button : { &startButton, &okButton })
        button->setTopLeftPosition (strip.getCentreX() - button->getWidth() / 2, strip.getY());
}
