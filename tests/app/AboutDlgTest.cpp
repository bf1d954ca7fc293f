// The About box: what it shows and how it closes.
#include "AboutDlg.h"

#include "ControlIds.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class AboutDlgTest : public QObject {
    Q_OBJECT

private slots:
    void showsIconNameVersionAndOk() {
        CAboutDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Vellicor for Korvane"));
        QStringList texts;
        bool hasIcon = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->pixmap().isNull()) {
                hasIcon = label->pixmap().size() == QSize(32, 32);
            } else {
                texts << label->text();
            }
        }
        QVERIFY(hasIcon);
        QCOMPARE(texts, (QStringList{"Vellicor for Korvane", "Version 1.6.1"}));
        // The version follows the build's, not a copy of it.
        QCOMPARE(texts.value(1), QStringLiteral("Version " VELLICOR_VERSION));
        const QPushButton* ok = dialog.findChild<QPushButton*>(QString::number(IdOk));
        QVERIFY(ok != nullptr);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());
    }

    void closesWithOkEnterAndEscape_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "ok";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Escape") << "escape";
    }

    void closesWithOkEnterAndEscape() {
        QFETCH(QString, how);
        CAboutDlg dialog;
        QTimer::singleShot(0, &dialog, [&] {
            const auto end = qScopeGuard([&] {
                if (dialog.isVisible()) {
                    dialog.done(-1);
                }
            });
            QTRY_VERIFY(dialog.isVisible());
            if (how == "ok") {
                dialog.findChild<QPushButton*>(QString::number(IdOk))->click();
            } else {
                QTest::keyClick(&dialog, how == "enter" ? Qt::Key_Return : Qt::Key_Escape);
            }
        });
        QCOMPARE(dialog.DoModal(),
                 how == "ok" || how == "enter" ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
};

QTEST_MAIN(AboutDlgTest)
#include "AboutDlgTest.moc"
