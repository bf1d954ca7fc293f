#include "StatusLogLayout.h"

#include "ControlIds.h"
#include "DialogBuilder.h"

#include <QGroupBox>
#include <QWidget>
#include <algorithm>

namespace {

constexpr const char* StatusGroupTitle = "Status";
// Between the separator's end and the group box below it.
constexpr int SeparatorGap = 4;

} // namespace

StatusLogLayout::StatusLogLayout(QWidget& dialog) : templateSize(dialog.size()) {
    log.widget = FindControl<QWidget>(dialog, IdStatusLog);
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        if (box->title() == QLatin1String(StatusGroupTitle)) {
            group.widget = box;
        }
    }
    // The grey rectangle is the dialog's one plain frame.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qstrcmp(child->metaObject()->className(), "QFrame") == 0) {
            separator.widget = child;
        }
    }
    for (Placed* placed : {&log, &group, &separator}) {
        if (placed->widget != nullptr) {
            placed->rect = placed->widget->geometry();
        }
    }
}

void StatusLogLayout::Apply(QSize size) {
    const int addedWidth = std::max(0, size.width() - templateSize.width());
    const int addedHeight = std::max(0, size.height() - templateSize.height());
    for (Placed* placed : {&log, &group}) {
        if (placed->widget != nullptr) {
            placed->widget->setGeometry(placed->rect.adjusted(0, 0, addedWidth, addedHeight));
        }
    }
    if (separator.widget == nullptr) {
        return;
    }
    QRect rect = separator.rect.adjusted(0, 0, 0, addedHeight);
    if (group.widget != nullptr && group.widget->geometry().right() >= rect.left()) {
        rect.setBottom(group.rect.top() - SeparatorGap);
    }
    separator.widget->setGeometry(rect);
}
