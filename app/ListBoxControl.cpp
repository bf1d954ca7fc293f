#include "ListBoxControl.h"

#include "DialogBuilder.h"

#include <QComboBox>

int ListBoxControl::GetCurSel() const {
    return list->currentIndex();
}

void ListBoxControl::SetCurSel(int index) {
    list->setCurrentIndex(index < 0 || index >= list->count() ? -1 : index);
}

void ListBoxControl::AddString(const std::string& text) {
    const QString entry = QString::fromStdString(text);
    int position = list->count();
    if (list->property(SortedListProperty).toBool()) {
        // Before the first entry that sorts after it, as a sorted list box inserts.
        for (int i = 0; i < list->count(); ++i) {
            if (QString::compare(entry, list->itemText(i), Qt::CaseInsensitive) < 0) {
                position = i;
                break;
            }
        }
    }
    list->insertItem(position, entry);
}
