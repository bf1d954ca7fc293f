#pragma once

#include "DialogTemplate.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>

// What one dialog unit is in pixels for a dialog font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
struct DialogBaseUnits {
    int averageCharWidth; // over "A" to "Z" and "a" to "z", rounded
    int charHeight;
};

DialogBaseUnits BaseUnitsOf(const QFont& font);
// A rectangle in dialog units as pixels.
QRect DialogUnitsToPixels(int x, int y, int width, int height, DialogBaseUnits units);
// The font a template names, as this desktop provides it.
QFont DialogFont(const DialogTemplate& dialogTemplate);

// The property of a drop-down list that keeps its entries sorted by text.
inline constexpr const char* SortedListProperty = "sortedList";

// The object name under which a control can be found by its id.
QString ControlName(int id);

// Gives `dialog` the caption, window style, font and size of `dialogTemplate` (fixed, or the
// smallest for a template with a thick frame) and
// creates its controls as direct children, named by id (see FindControl), in template order,
// which is also the tab order. The radio buttons of a group form one exclusive QButtonGroup
// named after the group's first button. The push button with id 1 is the default button.
void BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate);

template <class Widget> Widget* FindControl(const QWidget& dialog, int id) {
    return dialog.findChild<Widget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

// The radio group that starts with button `firstId`.
QButtonGroup* FindRadioGroup(const QWidget& dialog, int firstId);
