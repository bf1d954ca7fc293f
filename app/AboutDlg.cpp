#include "AboutDlg.h"

#include "DialogBuilder.h"
#include "DialogTemplate.h"

#include <QPushButton>

namespace {

constexpr int IdOk = 1;

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    BuildDialog(*this, *FindDialogTemplate(DialogAbout));
    connect(FindControl<QPushButton>(*this, IdOk), &QPushButton::clicked, this, &QDialog::accept);
}

int CAboutDlg::DoModal() {
    return exec();
}
