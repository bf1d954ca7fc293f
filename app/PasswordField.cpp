#include "PasswordField.h"

#include "DialogBuilder.h"
#include "MainDlg.h"
#include "QtSecretStore.h"

#include <QLineEdit>

namespace {

// The "Password:" edit of the main dialog's template.
constexpr int PasswordFieldId = 1007;

} // namespace

void FillPasswordFieldWhenRead(CMainDlg& dialog, QtSecretStore& secrets) {
    // The settings store has put the answer into the dialog's member by now.
    secrets.SetBackgroundReadNotice([&dialog] {
        auto* field = FindControl<QLineEdit>(dialog, PasswordFieldId);
        if (field->text().isEmpty() && !dialog.Settings().ftpPassword.empty()) {
            field->setText(QString::fromStdString(dialog.Settings().ftpPassword));
        }
    });
}
