#pragma once

#include "MainDlgSettings.h"

#include <string>

class QComboBox;

// A single-selection drop-down list of a dialog, attached to its widget once the dialog's
// controls exist; a list made sorted keeps its entries sorted by text.
class ListBoxControl : public ListSelection {
public:
    void Attach(QComboBox& widget) { list = &widget; }

    int GetCurSel() const override;
    void SetCurSel(int index) override;
    void AddString(const std::string& text);

private:
    QComboBox* list = nullptr;
};
