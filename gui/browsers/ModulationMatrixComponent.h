#pragma once

#include "gui/browsers/ModulationSlider.h"
#include "gui/dialogs/ComboBoxEx.h"
#include "gui/dialogs/ComponentRow.h"
#include "gui/dialogs/PopupMenuEx.h"
#include "gui/dialogs/TextInput.h"
#include "gui/widgets/GUIController.h"
#include "parameters/ParameterModulationMatrix.h"
#include <functional>

// Shows and edits one layer's modulation matrix: a table with one row per
// assign (source, destination, amount) and four buttons that add, delete and
// move rows. It keeps no copy of the matrix: every edit goes through the
// matrix's own operations, and a cleared or loaded matrix rebuilds the rows.
// Each row's red bar shows live how far its source moves the destination.
class ModulationMatrixComponent : public GUIController,
                                  public juce::Component,
                                  public juce::Button::Listener,
                                  public juce::ChangeListener
{
public:
    using Assign = ParameterModulationMatrix::Assign;

    static constexpr int rowHeight = 37;
    static constexpr int headerHeight = 19;
    // Menus 0..8 serve the sources of those ids, the last any other source.
    static constexpr int numDestinationMenus = ParameterModulationMatrix::numSources + 1;
    static constexpr int otherSourceMenu = numDestinationMenus - 1;

    enum ButtonId
    {
        addRowButton,
        deleteRowButton,
        moveUpButton,
        moveDownButton,
        numButtons
    };

    explicit ModulationMatrixComponent (const juce::String& name);
    ~ModulationMatrixComponent() override;

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;

    // Attaches the layer's matrix for the view's whole life (the matrices
    // outlive the editor) and shows its assigns.
    void setModulationMatrix (ParameterModulationMatrix* newMatrix);
    ParameterModulationMatrix* getModulationMatrix() const noexcept { return matrix; }

    // The destination menu of a row with this source id. The owner fills the
    // menus (their item ids are layer-template parameter indices); each row
    // works on a copy.
    static int getDestinationMenuIndex (int source) noexcept;
    PopupMenuEx destinationMenus[numDestinationMenus];
    // Rows already shown take copies of newly assigned menus.
    void destinationMenusChanged();
    // Or the owner leaves a filler, called once just before a row first
    // needs the menus: most layers' matrices stay empty, so most views never
    // copy them. Null drops a filler not yet called.
    void setDestinationMenuFiller (std::function<void (ModulationMatrixComponent&)> fill);

    class Row;
    class Table;

    int getNumRows() const noexcept { return rows.size(); }
    Row* getRow (int index) const noexcept { return rows[index]; }
    int getSelectedRow() const noexcept { return selectedRow; }
    juce::ImageButton& getButton (ButtonId id) noexcept { return *buttons[id]; }
    Table& getTable() noexcept { return *table; }
    const PopupMenuEx& getSourceMenu() const noexcept { return sourceMenu; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    friend class Row;

    void fillPendingDestinationMenus();
    void rebuildRows();
    void clearRows();
    Row* addRow (const Assign& assign);
    void deleteSelectedRow();
    void moveSelectedRowUp (bool inMatrix);
    void moveSelectedRowDown (bool inMatrix);
    void moveSelectedRow (int to);
    void rowChanged (Row* row);
    void selectRow (Row* row);
    void layoutRows();
    void updateRowSelection();
    void updateRowMenus (Row& row);
    void updateLiveValues();

    ParameterModulationMatrix* matrix = nullptr;
    int selectedRow = -1;
    ComponentRow buttonRow;
    std::unique_ptr<juce::ImageButton> buttons[numButtons];
    juce::OwnedArray<Row> rows;
    std::unique_ptr<Table> table;
    PopupMenuEx sourceMenu { "controllerChoiceMenu" };
    std::function<void (ModulationMatrixComponent&)> pendingDestinationMenus;
    juce::LookAndFeel* appliedLookAndFeel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationMatrixComponent)
};

// One assign: source and destination boxes, the amount slider and its text.
// A press anywhere in the row selects it.
class ModulationMatrixComponent::Row : public juce::Component, public ComboBoxEx::Listener, public juce::Slider::Listener
{
public:
    explicit Row (ModulationMatrixComponent& owner);
    ~Row() override;

    // Shows an assign without telling anybody.
    void setSlot (const Assign& assign);
    Assign getSlot() const;
    void updateAmountText();

    void setRowIndex (int index);
    int getRowIndex() const noexcept { return rowIndex; }
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    ComboBoxEx& getSourceBox() noexcept { return sourceBox; }
    ComboBoxEx& getDestinationBox() noexcept { return destinationBox; }
    ModulationSlider& getSlider() noexcept { return slider; }
    TextInput& getAmountText() noexcept { return amountText; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void comboBoxChanged (ComboBoxEx* box) override;
    void sliderValueChanged (juce::Slider* s) override;

    // "+0.2500", "-1.0000", "0.0000": four places, a plus sign above zero.
    static juce::String formatAmount (float amount);

    static constexpr int amountTextWidth = 51;
    static constexpr int amountTextIndent = 2;

private:
    ModulationMatrixComponent& owner;
    bool selected = false;
    int rowIndex = 0;
    ComboBoxEx sourceBox;
    ComboBoxEx destinationBox;
    ModulationSlider slider;
    TextInput amountText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};

// The framed, titled, scrolling area that holds the rows.
class ModulationMatrixComponent::Table : public juce::Component
{
public:
    Table();
    ~Table() override;

    // The parent of all rows, scrolled by the viewport.
    class ViewportComponent : public juce::Component
    {
    public:
        void resized() override;
        void paint (juce::Graphics& g) override;
    };

    // Rounds and rims the table; transparent to the mouse.
    class Shape : public juce::Component
    {
    public:
        Shape();
        void paint (juce::Graphics& g) override;
    };

    class Header : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    juce::Viewport& getViewport() noexcept { return viewport; }
    ViewportComponent& getViewedComponent() noexcept { return viewed; }

    void resized() override;
    void lookAndFeelChanged() override;

private:
    juce::Viewport viewport;
    ViewportComponent viewed;
    Shape shape;
    Header header;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Table)
};
