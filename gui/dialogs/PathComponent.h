#pragma once

#include "gui/widgets/TextButtonEx.h"
#include "gui/widgets/InterfaceFonts.h"
#include "parameters/ListenerArray.h"

// A file path in a rounded box, cut short with a marker when it does not fit,
// and a "Browse" button that opens the system's file chooser without
// blocking the message thread.
class PathComponent : public juce::Component, public juce::Button::Listener
{
public:
    enum ColourIds
    {
        boxColourId = 0x0F002200,
        textColourId = 0x0F002201,
        outlineColourId = 0x0F002202
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The path was set with notification: the user chose a file.
        virtual void pathChanged (PathComponent* path) = 0;
    };

    static constexpr const char* marker = "[...]";

    PathComponent();
    ~PathComponent() override;

    void setPath (const juce::String& newPath, bool notify);
    const juce::String& getPath() const noexcept { return path; }
    void setFilePattern (const juce::String& pattern) { filePattern = pattern; }
    // What the Browse chooser's window says it chooses.
    void setChooserTitle (const juce::String& title) { chooserTitle = title; }
    const juce::String& getChooserTitle() const noexcept { return chooserTitle; }
    const juce::String& getFilePattern() const noexcept { return filePattern; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    TextButtonEx& getBrowseButton() noexcept { return browseButton; }
    const juce::Rectangle<int>& getTextArea() const noexcept { return textArea; }
    bool isPathCutShort() const noexcept { return pathWidth > textArea.getWidth(); }

    // Why a chosen path cannot be used (missing, the wrong kind, unreadable),
    // or an empty text when it can.
    static juce::String checkPath (const juce::File& file, bool wantFolder);

    void updateTextWidths();
    void buttonClicked (juce::Button* button) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void enablementChanged() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    void chosen (const juce::File& file);

    juce::String path;
    juce::Rectangle<int> boxArea, textArea;
    TextButtonEx browseButton { "Browse", 1 };
    juce::Font font { InterfaceFonts::text() };
    int gap = 0;
    int pathWidth = 0;
    int markerWidth = 0;
    juce::String chooserTitle;
    juce::String chooserStart;
    juce::String filePattern;
    ListenerArray<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PathComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathComponent)
};
