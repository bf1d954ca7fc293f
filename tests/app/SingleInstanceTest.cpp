// One copy per display: the request a later copy sends over the socket and what the running
// copy makes of it, from the line it writes now and from what older or broken copies write.
#include "SingleInstance.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <thread>

class SingleInstanceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::optional<std::string> cameWith; // the token of the last come-forward; none yet
    std::unique_ptr<SingleInstance> running;

    QString Path() const { return folder.filePath(QStringLiteral("vellicor-test")); }

private slots:
    void init() {
        cameWith.reset();
        running = std::make_unique<SingleInstance>(Path());
        QVERIFY(running->Claim([this](const std::string& token) { cameWith = token; }));
    }

    void cleanup() { running.reset(); }

    void theTokenOfARequestIsWhatTheLaterCopySent_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("received");
        const QByteArray longest(SingleInstance::MaxTokenLength, 'k');
        QTest::newRow("none") << QByteArray() << QByteArray();
        QTest::newRow("a compositor's")
            << QByteArray("a1b2c3d4_TIME4711") << QByteArray("a1b2c3d4_TIME4711");
        QTest::newRow("the longest") << longest << longest;
        QTest::newRow("too long") << longest + 'k' << QByteArray();
        QTest::newRow("with a space") << QByteArray("one two") << QByteArray();
        QTest::newRow("with a line feed") << QByteArray("one\ntwo") << QByteArray();
        QTest::newRow("with a control character") << QByteArray("one\x01two") << QByteArray();
        QTest::newRow("not ASCII") << QByteArray("caf\xc3\xa9") << QByteArray();
    }
    void theTokenOfARequestIsWhatTheLaterCopySent() {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, received);
        const QByteArray request = SingleInstance::OpenRequest(sent.toStdString());
        QVERIFY(request.startsWith("open"));
        QVERIFY(request.endsWith('\n'));
        QCOMPARE(request.count('\n'), 1);
        QCOMPARE(QByteArray::fromStdString(SingleInstance::ActivationTokenOf(request)), received);
    }

    // A later copy blocks until the running copy answers: it runs on a thread of its own here,
    // the running copy on the test's event loop.
    void aLaterCopyHandsItsTokenOver() {
        std::optional<bool> laterIsFirst;
        std::thread later([this, &laterIsFirst] {
            SingleInstance copy(Path());
            laterIsFirst = copy.Claim([](const std::string&) {},
                                      [] { return std::string("launcher-token-17"); });
        });
        QTRY_VERIFY(cameWith.has_value());
        later.join();
        QCOMPARE(QString::fromStdString(*cameWith), QStringLiteral("launcher-token-17"));
        QCOMPARE(laterIsFirst, std::optional<bool>(false));
    }

    // Whatever a copy sends, or if it sends nothing at all, it asked to come forward, and it
    // is answered by the connection's end.
    void everyConnectionComesForward_data() {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<bool>("staysConnected");
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("an older copy's request")
            << QList<QByteArray>{"open\n"} << true << QByteArray();
        QTest::newRow("a request in pieces")
            << QList<QByteArray>{"open ab", "c-1", "\n"} << true << QByteArray("abc-1");
        QTest::newRow("a request cut short")
            << QList<QByteArray>{"open abc"} << false << QByteArray();
        QTest::newRow("nothing, then gone") << QList<QByteArray>{} << false << QByteArray();
        QTest::newRow("nothing, kept silent") << QList<QByteArray>{} << true << QByteArray();
        QTest::newRow("an endless line")
            << QList<QByteArray>{QByteArray(64 * 1024, 'x')} << true << QByteArray();
    }
    void everyConnectionComesForward() {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(bool, staysConnected);
        QFETCH(QByteArray, token);
        QLocalSocket copy;
        copy.connectToServer(Path());
        QVERIFY(copy.waitForConnected(5000));
        for (const QByteArray& piece : writes) {
            copy.write(piece);
            copy.flush();
            QTest::qWait(0);
        }
        if (!staysConnected) {
            copy.disconnectFromServer();
        }
        QTRY_VERIFY(cameWith.has_value());
        QCOMPARE(QByteArray::fromStdString(*cameWith), token);
        QTRY_COMPARE(copy.state(), QLocalSocket::UnconnectedState);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
