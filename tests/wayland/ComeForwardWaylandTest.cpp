// The dialog coming forward on a Wayland desktop, as the compositor sees it (sway's tree): at a
// second start of the program, with the launcher's activation token or with none, and at Open
// from the notification-area icon (waybar's StatusNotifierItem host, driven over D-Bus).
#include "WaylandTestSupport.h"
#include "XdgActivation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <wayland-client.h>

namespace {

const QString MainTitle = QStringLiteral("Vellicor for Korvane");
const QString OtherTitle = QStringLiteral("Another program");
const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");

bool DialogFocused() {
    return SwayWindow(MainTitle).value(QStringLiteral("focused")).toBool();
}

bool OtherFocused() {
    return SwayWindow(OtherTitle).value(QStringLiteral("focused")).toBool();
}

// A token as a launcher gets one for a program it starts.
std::string LauncherToken() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return {};
    }
    std::string token;
    if (const std::unique_ptr<XdgActivation> activation = XdgActivation::Bind(display)) {
        token = activation->RequestToken(nullptr, 0, "vellicor");
    }
    wl_display_disconnect(display);
    return token;
}

// The program's StatusNotifierItem, as the watcher lists it ("service/path"); empty while it
// has none.
QString RegisteredItem() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        Watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Watcher << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    const QStringList items =
        reply.arguments().first().value<QDBusVariant>().variant().toStringList();
    return items.isEmpty() ? QString() : items.first();
}

class ComeForwardWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath("config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.filePath("state"));
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        // A window handed a token is focused: sway's own default only marks it urgent.
        ASSERT_TRUE(SwayCommand({QStringLiteral("focus_on_window_activation focus")}));
    }

    void TearDown() override {
        if (running.state() != QProcess::NotRunning) {
            running.terminate();
            running.waitForFinished(30000);
        }
    }

    void StartRunning(const QStringList& arguments = {}) {
        running.setProcessEnvironment(environment);
        running.start(QStringLiteral(VELLICOR_EXECUTABLE), arguments);
        ASSERT_TRUE(running.waitForStarted(30000));
    }

    // A second start, which asks the running copy to come forward and ends; its standard error.
    QByteArray StartAgain(const std::string& launcherToken) {
        QProcess later;
        QProcessEnvironment laterEnvironment = environment;
        if (!launcherToken.empty()) {
            laterEnvironment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"),
                                    QString::fromStdString(launcherToken));
        }
        later.setProcessEnvironment(laterEnvironment);
        later.start(QStringLiteral(VELLICOR_EXECUTABLE), {});
        EXPECT_TRUE(WaitUntil([&later] { return later.state() == QProcess::NotRunning; }));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0);
        return later.readAllStandardError();
    }

    // Another program in front on one workspace, the dialog out of sight on another (sway has
    // no minimised windows).
    static void PutDialogOutOfSight() {
        ASSERT_TRUE(WaitUntil([] { return !SwayWindow(OtherTitle).isEmpty(); }));
        ASSERT_TRUE(SwayCommand({Criteria(OtherTitle) + " move container to workspace 1"}));
        ASSERT_TRUE(SwayCommand({Criteria(MainTitle) + " move container to workspace 2"}));
        ASSERT_TRUE(SwayCommand({Criteria(OtherTitle) + " focus"}));
        ASSERT_TRUE(WaitUntil([] { return OtherFocused() && !DialogFocused(); }));
        ASSERT_FALSE(SwayWindow(MainTitle).value(QStringLiteral("visible")).toBool());
    }

    static QString Criteria(const QString& title) {
        return QStringLiteral("[title=\"^%1$\"]").arg(title);
    }

    QTemporaryDir folder;
    QProcessEnvironment environment;
    QProcess running;
};

TEST_F(ComeForwardWaylandTest, SecondStartBringsTheDialogForwardFromOutOfSight) {
    struct Case {
        const char* name;
        bool launcherToken;
    };
    StartRunning();
    ASSERT_TRUE(WaitUntil([] { return !SwayWindow(MainTitle).isEmpty(); }));
    for (const Case& start : {Case{"with the launcher's token", true},
                              Case{"without a token of the launcher", false}}) {
        SCOPED_TRACE(start.name);
        TestWindow other(OtherTitle, QStringLiteral("336699"), QStringLiteral("wayland"));
        PutDialogOutOfSight();
        const std::string token = start.launcherToken ? LauncherToken() : std::string();
        ASSERT_EQ(token.empty(), !start.launcherToken);
        const QByteArray laterErrors = StartAgain(token);
        EXPECT_TRUE(WaitUntil(DialogFocused));
        EXPECT_TRUE(SwayWindow(MainTitle).value(QStringLiteral("visible")).toBool());
        if (!token.empty()) {
            EXPECT_FALSE(laterErrors.contains(QByteArray::fromStdString(token)));
            EXPECT_FALSE(running.readAllStandardError().contains(QByteArray::fromStdString(token)));
        }
    }
    EXPECT_EQ(running.state(), QProcess::Running);
}

// Hidden behind the icon, the dialog has no window at all until it is shown again.
TEST_F(ComeForwardWaylandTest, OpenFromTheIconAndSecondStartBringTheHiddenDialogForward) {
    StartRunning({QStringLiteral("--minimized")});
    QString item;
    ASSERT_TRUE(WaitUntil([&item] { return !(item = RegisteredItem()).isEmpty(); }));
    ASSERT_TRUE(WaitUntil([] { return SwayWindow(MainTitle).isEmpty(); }));
    TestWindow other(OtherTitle, QStringLiteral("336699"), QStringLiteral("wayland"));
    ASSERT_TRUE(WaitUntil(OtherFocused));

    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    QDBusMessage activate = QDBusMessage::createMethodCall(
        slash < 0 ? item : item.left(slash),
        slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    activate << 0 << 0;
    QDBusConnection::sessionBus().asyncCall(activate);
    EXPECT_TRUE(WaitUntil(DialogFocused));
    EXPECT_TRUE(WaitUntil([] { return RegisteredItem().isEmpty(); }));

    // Back behind the icon, then a second start.
    ASSERT_TRUE(SwayCommand({Criteria(OtherTitle) + " focus"}));
    ASSERT_TRUE(WaitUntil(OtherFocused));
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(30000));
    StartRunning({QStringLiteral("--minimized")});
    ASSERT_TRUE(WaitUntil([] { return !RegisteredItem().isEmpty(); }));
    ASSERT_TRUE(WaitUntil([] { return SwayWindow(MainTitle).isEmpty(); }));
    StartAgain(LauncherToken());
    EXPECT_TRUE(WaitUntil(DialogFocused));
}

} // namespace
