#include "PasswordField.h"

#include "ControlIds.h"
#include "DialogBuilder.h"
#include "MainDlg.h"
#include "QtSecretStore.h"

#include <QLineEdit>

void FillPasswordFieldWhenRead(CMainDlg& dialog, QtSecretStore& secrets) {
    // The settings store has put the answer into the dialog's member by now.
    secrets.SetBackgroundReadNotice([&dialog] {
        auto* field = FindControl<QLineEdit>(dialog, IdFtpPassword);
        if (field->text().isEmpty() && !dialog.Settings().ftpPassword.empty()) {
            field->setText(QString::fromStdString(dialog.Settings().ftpPassword));
            dialog.KeepFieldAsSaved(IdFtpPassword);
        }
    });
}
