#pragma once

#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/WrappedLabel.h"
#include "gui/widgets/TextButtonEx.h"
#include "gui/dialogs/WindowComponent.h"

namespace Trelvik
{
// The program's message box: a title, a message and a row of text buttons,
// each with a result code. The owner shows it and returns; the pressed
// button's code reaches the owner's Caller later, on the message loop, after
// the alert has hidden itself. It is as wide as its message in one line, up
// to what its editor holds: a longer message wraps, so the whole alert and
// its buttons always lie inside the editor.
class AlertWindow : public WindowComponent
{
public:
    enum Result
    {
        cancel = 0,
        no = 1,
        yes = 2,
        ok = 3,
        overwrite = 4,
        saveAs = 5,
        discard = 6,
        replace = 7
    };

    class Caller
    {
    public:
        virtual ~Caller() = default;
        // The user pressed the button with that code. The owner may delete or
        // replace the alert here: no button of it is on the call stack.
        virtual void alertWindowResult (AlertWindow* alert, int resultCode) = 0;
    };

    static juce::String getButtonText (int resultCode);

    // Each returns a new alert that the calling code owns.
    static std::unique_ptr<AlertWindow> createOkAlert (const juce::String& title, const juce::String& message, Caller* caller);
    static std::unique_ptr<AlertWindow> createYesNoAlert (const juce::String& title, const juce::String& message, Caller* caller);
    static std::unique_ptr<AlertWindow> createYesCancelAlert (const juce::String& title, const juce::String& message,
                                                              Caller* caller);
    static std::unique_ptr<AlertWindow> createSaveOverwriteDiscardAlert (const juce::String& title, const juce::String& message,
                                                                         Caller* caller);
    static std::unique_ptr<AlertWindow> createReplaceCancelAlert (const juce::String& title, const juce::String& message,
                                                                  Caller* caller);

    AlertWindow();
    ~AlertWindow() override;

    void addButton (const juce::String& text, int resultCode);
    void addValue (const juce::var& value) { values.add (value); }
    juce::var getValue (int index) const
    {
        return juce::isPositiveAndBelow (index, values.size()) ? values.getReference (index) : juce::var();
    }

    int getNumButtons() const noexcept { return buttons.size(); }
    TextButtonEx* getButton (int index) const noexcept { return buttons[index]; }
    int getResultCode (int index) const noexcept { return resultCodes[index]; }
    const juce::Label& getMessageLabel() const noexcept { return label; }

    // Kept clear between the alert and the edges of its editor's modal area.
    static constexpr int marginInEditor = 10;

    bool isBackgroundDimmed() override { return true; }
    void fitInto (juce::Rectangle<int> area) override { measureWithin (area); }
    void buttonClicked (juce::Button* button) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    static std::unique_ptr<AlertWindow> create (const juce::String& title, const juce::String& message, Caller* caller,
                                                std::initializer_list<int> results);
    void measure() { measureWithin (findModalArea()); }
    void measureWithin (std::optional<juce::Rectangle<int>> area);

    ComponentRow row;
    juce::OwnedArray<TextButtonEx> buttons;
    juce::Array<int> resultCodes;
    WrappedLabel label;
    juce::Array<juce::var> values;
    Caller* caller = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWindow)
};
} // namespace Trelvik
