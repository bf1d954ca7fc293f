// Where the framed main dialog lies on a small screen, at the scale factor the session sets
// (QT_SCALE_FACTOR): inside the available area, title bar included, or, where it cannot fit,
// with its top-left corner on the screen, also when the window manager frames it late. The
// frame is read from the X server.
#include "MainDlgFixture.h"
#include "XSessionProbes.h"

#include <QProcess>
#include <QScreen>
#include <QtTest>

namespace {

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window manager's frame around `window`, in the X server's pixels; empty until the
// window is framed.
QRect FrameOnScreen(const QWidget& window) {
    const QString id = QString::number(window.winId());
    const QString extents = Run("/usr/bin/xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
    const QStringList sizes = extents.section('=', 1).split(',');
    if (sizes.size() != 4) {
        return {};
    }
    const QRect client = XWindowRect(id);
    return client.adjusted(-sizes[0].trimmed().toInt(), -sizes[2].trimmed().toInt(),
                           sizes[1].trimmed().toInt(), sizes[3].trimmed().toInt());
}

QString Text(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

class MainDlgPlacementXTest : public QObject {
    Q_OBJECT

    // The frame ends inside the screen's available area, or with its top-left corner there
    // where it cannot fit.
    static void ExpectFrameOnScreen(const QWidget& dialog) {
        const QScreen* screen = dialog.screen();
        const qreal scale = screen->devicePixelRatio();
        const QRect area = screen->availableGeometry();
        const QRect areaOnScreen(area.topLeft() * scale, area.size() * scale);
        QRect frame;
        QTRY_VERIFY(!(frame = FrameOnScreen(dialog)).isEmpty());
        const bool fits =
            frame.width() <= areaOnScreen.width() && frame.height() <= areaOnScreen.height();
        qInfo("scale %g, area %s, frame %s", scale, qPrintable(Text(areaOnScreen)),
              qPrintable(Text(frame)));
        if (fits) {
            QTRY_VERIFY2(areaOnScreen.contains(frame = FrameOnScreen(dialog)),
                         qPrintable(Text(frame)));
        } else {
            QTRY_VERIFY2(areaOnScreen.contains((frame = FrameOnScreen(dialog)).topLeft()),
                         qPrintable(Text(frame)));
        }
    }

private slots:
    void theFramedDialogLiesOnTheScreen() {
        MemoryRegistry registry;
        CMainDlg dialog({registry, FakeRoutine{}.Function()});
        dialog.show();
        // A busy window manager may take seconds to put the dialog on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, 30000));
        ExpectFrameOnScreen(dialog);
    }

    // The window manager frames the dialog only once it is on screen, as a busy one does
    // seconds late: here it starts then (in a session that has none until that moment) and
    // frames the window where it lies.
    void aFrameThatComesLateEndsOnTheScreen() {
        if (!qEnvironmentVariableIsSet("VELLICOR_TEST_LATE_WINDOW_MANAGER")) {
            QSKIP("for a session without a window manager of its own (x-session.sh --no-wm)");
        }
        MemoryRegistry registry;
        CMainDlg dialog({registry, FakeRoutine{}.Function()});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, 30000));
        QVERIFY(FrameOnScreen(dialog).isEmpty());

        QProcess windowManager;
        windowManager.start("/usr/bin/openbox", {});
        QVERIFY(windowManager.waitForStarted(30000));
        ExpectFrameOnScreen(dialog);
        windowManager.terminate();
        QVERIFY(windowManager.waitForFinished(30000));
    }
};

QTEST_MAIN(MainDlgPlacementXTest)
#include "MainDlgPlacementXTest.moc"
