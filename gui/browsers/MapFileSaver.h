#pragma once

#include "gui/dialogs/AlertWindow.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// Saves a map file through the save dialog: the chosen name, as typed, gets
// the map's extension in place of any other, and a file the dialog did not
// warn about (the name typed differed) is overwritten only after the user
// says yes. A map that could not be written (a name too long for a file, a
// folder that is gone) is reported, never dropped without a word.
class MapFileSaver : public Trelvik::AlertWindow::Caller
{
public:
    // Whether the map was written.
    using Writer = std::function<bool (const juce::File&)>;

    // The question and the report, titled questionTitle, are shown inside
    // owner; writer writes the map.
    MapFileSaver (juce::Component& owner, const juce::String& questionTitle, Writer writer);
    ~MapFileSaver() override;

    // The dialog opens in the folder of currentMap (the map's own file, or
    // File() for none).
    void launch (const juce::String& title, const juce::String& extension, const juce::File& currentMap);

    Trelvik::AlertWindow* getAlert() const noexcept { return alert.get(); }
    void alertWindowResult (Trelvik::AlertWindow* alert, int result) override;

private:
    void write (const juce::File& target, const juce::File& chosen);
    void show (std::unique_ptr<Trelvik::AlertWindow> next);

    juce::Component& owner;
    const juce::String questionTitle;
    Writer writer;
    std::unique_ptr<Trelvik::AlertWindow> alert;
    juce::File pending;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (MapFileSaver)
};
