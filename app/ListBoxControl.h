#pragma once

#include "MainDlgSettings.h"

#include <string>

class QListWidget;

// A single-selection list box of a dialog, attached to its widget once the dialog's controls
// exist.
class ListBoxControl : public ListSelection {
public:
    void Attach(QListWidget& widget) { list = &widget; }

    int GetCurSel() const override;
    void SetCurSel(int index) override;
    void AddString(const std::string& text);

private:
    QListWidget* list = nullptr;
};
