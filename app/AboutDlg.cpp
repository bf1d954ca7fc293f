#include "AboutDlg.h"

#include "ControlIds.h"
#include "DialogBuilder.h"
#include "DialogTemplate.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    BuildDialog(*this, *FindDialogTemplate(DialogAbout));
    connect(FindControl<QPushButton>(*this, IdOk), &QPushButton::clicked, this, &QDialog::accept);
}

int CAboutDlg::DoModal() {
    return exec();
}
