#include "SelectWindowDlg.h"

#include "DialogBuilder.h"
#include "DialogTemplate.h"
#include "SessionDesktop.h"

#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>

CSelectWindowDlg::CSelectWindowDlg(DesktopSession& session, QWidget* parent)
    : QDialog(parent), session(session) {
    BuildDialog(*this, *FindDialogTemplate(DialogSelectWindow));
    windowListCtrl = FindControl<QListWidget>(*this, IdWindowList);
    connect(FindControl<QPushButton>(*this, IdOk), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(FindControl<QPushButton>(*this, IdCancel), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(windowListCtrl, &QListWidget::itemSelectionChanged, this, [this] { OnSelChange(); });
    // Double-clicks on the list's empty area count as well, so they are taken from its
    // viewport rather than from its items.
    windowListCtrl->viewport()->installEventFilter(this);
}

CSelectWindowDlg::~CSelectWindowDlg() = default;

int CSelectWindowDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CSelectWindowDlg::OnInitDialog() {
    windowListCtrl->clear();
    for (const std::string& title : titles) {
        windowListCtrl->addItem(QString::fromStdString(title));
    }
}

void CSelectWindowDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OnShowWindow();
}

void CSelectWindowDlg::OnShowWindow() {
    // The pre-selection is no choice of the user's: it flashes nothing.
    const QSignalBlocker quiet(windowListCtrl);
    windowListCtrl->clearSelection();
    if (selectedIndex >= 0 && selectedIndex < windowListCtrl->count()) {
        windowListCtrl->setCurrentRow(selectedIndex);
    }
}

void CSelectWindowDlg::OnSelChange() {
    const QList<QListWidgetItem*> selected = windowListCtrl->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const int row = windowListCtrl->row(selected.first());
    if (row >= static_cast<int>(handles.size())) {
        return;
    }
    if (!desktop) {
        desktop = session.OpenSessionDesktop();
    }
    if (desktop) {
        desktop->FlashWindow(handles[static_cast<std::size_t>(row)]);
    }
}

void CSelectWindowDlg::OnOK() {
    const QList<QListWidgetItem*> selected = windowListCtrl->selectedItems();
    selectedIndex = selected.isEmpty() ? -1 : windowListCtrl->row(selected.first());
    accept();
}

bool CSelectWindowDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowListCtrl->viewport()) {
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        OnOK();
        return true;
    }
    // A click below the last line leaves the selection as it is.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        return windowListCtrl->itemAt(press->position().toPoint()) == nullptr;
    }
    return false;
}
