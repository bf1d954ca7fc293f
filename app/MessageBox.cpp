#include "MessageBox.h"

#include "DialogTemplate.h"

#include <QMessageBox>

namespace {

QMessageBox::StandardButtons StandardButtonsOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::SaveDiscardCancel:
        return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

MessageAnswer AnswerOf(int button, MessageButtons buttons) {
    switch (button) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::Save:
        return MessageAnswer::Save;
    case QMessageBox::Discard:
        return MessageAnswer::Discard;
    default:
        break;
    }
    switch (buttons) {
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::SaveDiscardCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
}

} // namespace

MessageAnswer ApplicationMessageBox(QWidget& owner, const std::string& text,
                                    MessageButtons buttons) {
    // The main window's caption names the program whatever the executable is called.
    QMessageBox box(QMessageBox::Warning,
                    QString::fromUtf8(FindDialogTemplate(DialogMain)->caption),
                    QString::fromStdString(text), StandardButtonsOf(buttons), &owner);
    box.setTextFormat(Qt::PlainText);
    if (buttons == MessageButtons::SaveDiscardCancel) {
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    return AnswerOf(box.exec(), buttons);
}
