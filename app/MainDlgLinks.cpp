#include "ControlIds.h"
#include "DialogBuilder.h"
#include "MainDlg.h"
#include "Menus.h"
#include "PublicAddress.h"
#include "StatusLogFile.h"
#include "TrayIcon.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

// What the main dialog opens in the desktop's own programs: the published page, the last
// picture and the status log, and the public address copied for pasting elsewhere.

namespace {

constexpr const char* Opener = "xdg-open";
constexpr const char* AddressMenuTip = "Open published page, or copy its link";
constexpr const char* NoStatusLogYet = "There is no status log yet: ";
constexpr const char* LogViewerFailed = "Unable to open the status log with xdg-open: ";
constexpr const char* PageOpenFailed = "Unable to open the published page with xdg-open: ";
constexpr const char* PictureOpenFailed = "Unable to open the last picture with xdg-open: ";

} // namespace

void CMainDlg::ConnectPublicAddress() {
    auto* button = FindControl<QPushButton>(*this, IdPublicAddressMenu);
    button->setToolTip(QString::fromUtf8(AddressMenuTip));
    button->setAccessibleName(QString::fromUtf8(AddressMenuTip));
    auto* menu = new QMenu(button);
    for (const MenuItemResource& item : FindMenuResource(MenuPublicAddress)->items) {
        const int command = item.command;
        // Posted, as the icon's menu posts its commands: the menu has closed when it is handled.
        connect(menu->addAction(QString::fromUtf8(item.text)), &QAction::triggered, this,
                [this, command] { QCoreApplication::postEvent(this, new CommandEvent(command)); });
    }
    // Not QPushButton::setMenu, whose menu runs an event loop of its own: it opens as the icon's
    // menu does, and the dialog goes on meanwhile.
    connect(button, &QPushButton::clicked, menu,
            [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    const auto follow = [button, this] { button->setEnabled(!PublicAddress().isEmpty()); };
    connect(FindControl<QLineEdit>(*this, IdPublicAddress), &QLineEdit::textChanged, this, follow);
    follow();
}

QString CMainDlg::PublicAddress() const {
    const QString typed = FindControl<QLineEdit>(*this, IdPublicAddress)->text();
    return IsPublicAddress(typed.toStdString()) ? typed : QString();
}

QString CMainDlg::LastPicture() const {
    const QString image = FindControl<QLineEdit>(*this, IdImageFile)->text();
    if (image.isEmpty()) {
        return {};
    }
    // Absolute, so that the opener never reads it as an option.
    const QFileInfo file(image);
    return file.isFile() ? file.absoluteFilePath() : QString();
}

void CMainDlg::UpdateLinkItems(CTrayIcon& icon) {
    const bool hasAddress = !PublicAddress().isEmpty();
    icon.SetMenuItem(CommandOpenPublishedPage, hasAddress, hasAddress);
    icon.SetMenuItem(CommandCopyLink, hasAddress, hasAddress);
    const bool hasPicture = !LastPicture().isEmpty();
    icon.SetMenuItem(CommandShowLastPicture, hasPicture, hasPicture);
}

void CMainDlg::OpenWithDesktop(const QString& target, const char* failure) {
    // Detached: the program the desktop picks outlives this one, which never waits for it. The
    // target is one argument: no shell ever reads it.
    if (!QProcess::startDetached(QString::fromUtf8(Opener), {target})) {
        MessageBox(failure + target.toStdString());
    }
}

void CMainDlg::OnOpenPublishedPage() {
    if (const QString address = PublicAddress(); !address.isEmpty()) {
        OpenWithDesktop(address, PageOpenFailed);
    }
}

void CMainDlg::OnCopyLink() {
    if (const QString address = PublicAddress(); !address.isEmpty()) {
        QGuiApplication::clipboard()->setText(address);
    }
}

void CMainDlg::OnShowLastPicture() {
    if (const QString picture = LastPicture(); !picture.isEmpty()) {
        OpenWithDesktop(picture, PictureOpenFailed);
    }
}

void CMainDlg::OnTrayOpenLog() {
    const QString path = QString::fromStdString(StatusLogFile::DefaultPath());
    if (!QFileInfo::exists(path)) {
        MessageBox(NoStatusLogYet + path.toStdString());
        return;
    }
    OpenWithDesktop(path, LogViewerFailed);
}
