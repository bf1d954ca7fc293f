#include "MainDlg.h"
#include "StartChecks.h"

#include <QCoreApplication>
#include <cstdio>

// Leaving the main dialog without Exit, and the changes in its fields that this would lose.

namespace {

constexpr const char* EscapeNotSavedNote = "left with Escape; the settings were not saved.";
constexpr const char* SaveChangesQuestion = "Save the changes to the settings?";

// Said where a terminal or the session's log keeps it.
void NoteNotSaved() {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 EscapeNotSavedNote);
}

} // namespace

bool CMainDlg::FieldsChanged() {
    return controls.States() != savedFields;
}

void CMainDlg::KeepFieldAsSaved(int id) {
    savedFields[id] = controls.States()[id];
}

void CMainDlg::OnCancel() {
    // While a routine runs, Escape is Exit: its question first, then the settings saved.
    if (runControl.Job().routineState != RoutineIdle) {
        OnOK();
        return;
    }
    if (!FieldsChanged()) {
        NoteNotSaved();
        QDialog::reject();
        return;
    }
    LeaveWithChanges();
}

void CMainDlg::LeaveWithChanges() {
    switch (MessageBox(SaveChangesQuestion, MessageButtons::SaveDiscardCancel)) {
    case MessageAnswer::Save:
        if (!UpdateData(true)) {
            return;
        }
        if (const char* message = SettingsCheckMessage(*this)) {
            MessageBox(message);
            return;
        }
        SaveAsExit();
        QDialog::accept();
        return;
    case MessageAnswer::Discard:
        NoteNotSaved();
        QDialog::reject();
        return;
    default:
        return; // back to the dialog
    }
}
