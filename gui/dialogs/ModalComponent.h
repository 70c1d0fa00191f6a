#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

// The base of every dialog drawn inside the editor's own window. Showing moves
// the dialog into a covering component that lies over the whole host area
// (the Desktop), dims it when asked and swallows the clicks meant for the
// editor underneath. Showing and hiding never delete the dialog.
class ModalComponent : public juce::Component
{
public:
    // The component that hosts dialogs; the editor root implements it.
    class Desktop
    {
    public:
        virtual ~Desktop() = default;
        // The rectangle in which dialogs are centred.
        virtual void getModalArea (juce::Rectangle<int>& area) = 0;
    };

    // Covers the whole Desktop behind one dialog. It has no mouse handler, so
    // a press that lands on it (outside the dialog) goes nowhere.
    class CoveringWindow : public juce::Component
    {
    public:
        static constexpr juce::uint8 dimmingAlpha = 84;

        explicit CoveringWindow (ModalComponent& dialog);

        void parentHierarchyChanged() override;
        void parentSizeChanged() override;
        void resized() override;
        void paint (juce::Graphics& g) override;

    private:
        void coverParent();

        ModalComponent& dialog;
    };

    ModalComponent();
    ~ModalComponent() override;

    // Shows the dialog centred in the Desktop's modal area.
    void show();
    // Mode 1 places the dialog at a point given in relativeTo's coordinates.
    void showAt (int mode, juce::Point<int> position, juce::Component* relativeTo);
    void hide();

    virtual bool isBackgroundDimmed();
    virtual void updatePosition();

    // The dialog made to fit the Desktop's modal area, before it is centred
    // there: no dialog lies outside the editor that shows it. By default one
    // larger than the area is cut to it.
    virtual void fitInto (juce::Rectangle<int> area);

    static Desktop* findDesktop (juce::Component* start);
    // The modal area of the Desktop above the dialog, when it has one.
    std::optional<juce::Rectangle<int>> findModalArea();

    CoveringWindow& getCoveringWindow() noexcept { return coveringWindow; }

    void parentHierarchyChanged() override;
    void resized() override;

private:
    void showInternal (int mode, juce::Point<int> position, juce::Component* relativeTo);
    bool isInsideCoveringWindow() const;

    int positionMode = 0;
    bool fitting = false;
    juce::Point<int> storedPosition;
    CoveringWindow coveringWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalComponent)
};
