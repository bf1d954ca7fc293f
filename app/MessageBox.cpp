#include "MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

MessageAnswer ApplicationMessageBox(QWidget& owner, const std::string& text,
                                    MessageButtons buttons) {
    QMessageBox box(
        QMessageBox::Warning, QCoreApplication::applicationName(), QString::fromStdString(text),
        buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
        &owner);
    box.setTextFormat(Qt::PlainText);
    const int answer = box.exec();
    if (buttons == MessageButtons::Ok) {
        return MessageAnswer::Ok;
    }
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}
