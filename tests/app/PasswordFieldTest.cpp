// The main dialog with the password in the desktop's secret store, read in the background:
// on the offscreen platform, in a private session of tests/support/secret-session.sh with an
// unlocked keyring (keyring cases) or one that never answers (frozen cases).
#include "PasswordField.h"

#include "ControlIds.h"
#include "DialogBuilder.h"
#include "MainDlgFixture.h"
#include "QtSecretStore.h"
#include "SettingsFileFixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QtTest>
#include <chrono>

namespace {

using namespace std::chrono_literals;

} // namespace

class PasswordFieldTest : public QObject {
    Q_OBJECT

private:
    SettingsFileFixture file;
    MessageScript messages;
    FakeRoutine routine;

    // Settings saved as Exit saves them, the password into the session's keyring; the empty
    // one (the field cleared) stored empty as for a password kept there.
    void SaveSettings(const std::string& password) {
        MainDlgSettings settings = SettingsStore::FirstRunSettings();
        settings.ftpLogin = "writer";
        settings.remoteLocation = "127.0.0.1:2121/pub";
        settings.ftpPassword = password;
        QtSecretStore secrets(2s);
        file.Save(settings, &secrets);
    }

    std::unique_ptr<CMainDlg> Open(QtSecretStore& secrets) {
        auto dialog = std::make_unique<CMainDlg>(
            MainDlgServices{file.registry, routine.Function(),
                            [this](QWidget&, const std::string& text, MessageButtons buttons) {
                                return messages.Answer(text, buttons);
                            },
                            &secrets});
        FillPasswordFieldWhenRead(*dialog, secrets);
        return dialog;
    }

    static QLineEdit& PasswordField(CMainDlg& dialog) {
        return *FindControl<QLineEdit>(dialog, IdFtpPassword);
    }

private slots:
    void init() { QVERIFY(file.SetUp()); }

    void keyringPasswordArrivesInTheEmptyField() {
        SaveSettings("s3cret");
        QtSecretStore secrets(QtSecretStore::DefaultTimeout, QtSecretStore::Reading::InBackground);
        const std::unique_ptr<CMainDlg> dialog = Open(secrets);
        QCOMPARE(dialog->Settings().ftpPassword, std::string());
        dialog->show();
        QTRY_COMPARE_WITH_TIMEOUT(PasswordField(*dialog).text(), QStringLiteral("s3cret"), 30000);
        QCOMPARE(dialog->Settings().ftpPassword, std::string("s3cret"));
    }

    void keyringPasswordLeavesWhatWasTypedMeanwhile() {
        SaveSettings("s3cret");
        QtSecretStore secrets(QtSecretStore::DefaultTimeout, QtSecretStore::Reading::InBackground);
        const std::unique_ptr<CMainDlg> dialog = Open(secrets);
        dialog->show();
        PasswordField(*dialog).setText("typed");
        QTRY_COMPARE_WITH_TIMEOUT(dialog->Settings().ftpPassword, std::string("s3cret"), 30000);
        QCOMPARE(PasswordField(*dialog).text(), QStringLiteral("typed"));
        QVERIFY(dialog->UpdateData(true));
        QCOMPARE(dialog->Settings().ftpPassword, std::string("typed"));
    }

    // A store that waited would hold the window up for the whole time-out.
    void frozenKeyringDoesNotHoldTheWindowUp() {
        SaveSettings("");
        QtSecretStore secrets(60s, QtSecretStore::Reading::InBackground);
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<CMainDlg> dialog = Open(secrets);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(clock.elapsed() < 30000);
        QCOMPARE(PasswordField(*dialog).text(), QString());
    }
};

QTEST_MAIN(PasswordFieldTest)
#include "PasswordFieldTest.moc"
