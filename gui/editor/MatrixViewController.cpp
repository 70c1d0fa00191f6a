/*
 * Ties each layer's modulation matrix to its widget and shows the widget of the selected layer.
 * The constructor builds one set of destination menus, which the fillers read through a raw
 * pointer, so the destructor must clear the fillers before the set is freed. Without a processor
 * neither matrices nor menus are attached.
 */
#include "gui/editor/MatrixViewController.h"
#include "gui/browsers/ModulationMatrixComponent.h"
#include "gui/editor/SkinWidgetIndex.h"
#include "gui/editor/TessaronEditor.h"
#include "parameters/ParameterIds.h"

MatrixViewController::MatrixViewController (TessaronEditor& owner, Tessaron* synthesizer, SkinWidgetIndex& widgets)
    : ViewController (owner, synthesizer, TessaronEditor::matrixView)
{
    widgets.findNumbered (modulationMatrices, "ModulationMatrixLayer", "");
    if (processor == nullptr)
        return;
    for (int layer = 0; layer < numLayers; ++layer)
        if (auto* view = modulationMatrices[(size_t) layer])
            view->setModulationMatrix (&processor->getMatrix (layer));
    destinationMenus = ParameterChoiceMenus::createModulationDestinationMenus (processor->parameterManager);
    // A view copies the menus (ten per view) only once it has a row.
    for (auto* view : modulationMatrices)
        if (view != nullptr)
            view->setDestinationMenuFiller ([menus = destinationMenus.get()] (ModulationMatrixComponent& v) {
                ParameterChoiceMenus::assignDestinationMenus (v, *menus);
            });
}

MatrixViewController::~MatrixViewController()
{
    // The views outlive the menus their fillers read.
    for (auto* view : modulationMatrices)
        if (view != nullptr)
            view->setDestinationMenuFiller (nullptr);
}

void MatrixViewController::parameterChanged (Parameter& p)
{
    if (p.getIndex() != ParameterId::selectedLayer)
        return;
    // The parameter counts layers from 1 and the array from 0: a value of 3 shows
    // modulationMatrices[2] and hides the others.
    for (int n = 1; n <= numLayers; ++n)
        setVisibleIf (modulationMatrices[(size_t) n - 1], n == p.getIntValue());
}
