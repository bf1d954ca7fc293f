#include "ListBoxControl.h"

#include <QListWidget>

int ListBoxControl::GetCurSel() const {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

void ListBoxControl::SetCurSel(int index) {
    if (index < 0 || index >= list->count()) {
        list->setCurrentRow(-1);
        list->clearSelection();
        return;
    }
    list->setCurrentRow(index);
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
}

void ListBoxControl::AddString(const std::string& text) {
    list->addItem(QString::fromStdString(text));
}
