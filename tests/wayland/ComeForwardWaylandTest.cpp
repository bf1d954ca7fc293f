// The dialog coming forward on a Wayland desktop, as the compositor reports it: at a second
// start of the program with a launcher's activation token, from where the program minimised it
// or another program hid it, and at Open from the notification-area icon, driven over D-Bus as
// the desktop's StatusNotifierItem host does. Another program (the focus probe) is active
// before and tells when it no longer is; sway's tree and KWin's scripting say where the dialog
// stands.
#include "WaylandTestSupport.h"
#include "XdgActivation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <optional>
#include <wayland-client.h>

namespace {

const QString MainTitle = QStringLiteral("Vellicor for Korvane");
const QString ProbeTitle = QStringLiteral("Another program");
const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");

QString Desktop() {
    return qEnvironmentVariable("VELLICOR_SESSION_DESKTOP", QStringLiteral("sway"));
}

bool SwayFocused(const QString& title) {
    return SwayWindow(title).value(QStringLiteral("focused")).toBool();
}

QString Criteria(const QString& title) {
    return QStringLiteral("[title=\"^%1$\"]").arg(title);
}

// KWin's view of the window titled `title`, as one of its scripts prints it to KWin's log:
// "minimized=<bool> active=<bool>"; empty while KWin has no such window.
QString KWinWindow(const QString& title) {
    QTemporaryDir folder;
    const QString marker = QUuid::createUuid().toString(QUuid::Id128);
    QFile script(folder.filePath(QStringLiteral("window.js")));
    if (!script.open(QIODevice::WriteOnly)) {
        return {};
    }
    script.write(QStringLiteral("var list = workspace.clientList();\n"
                                "for (var i = 0; i < list.length; ++i)\n"
                                "  if (list[i].caption == '%1')\n"
                                "    print('%2 minimized=' + list[i].minimized + ' active=' + "
                                "list[i].active);\n"
                                "print('%2 end');\n")
                     .arg(title, marker)
                     .toUtf8());
    script.close();
    const auto call = [](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    };
    call(QStringLiteral("loadScript"), {script.fileName(), marker});
    call(QStringLiteral("start"), {});
    QString state;
    const QString log = qEnvironmentVariable("VELLICOR_SESSION_LOGS") + QStringLiteral("/kwin.log");
    WaitUntil([&] {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QString text = QString::fromUtf8(file.readAll());
        const qsizetype at = text.indexOf(marker + QStringLiteral(" minimized="));
        state =
            at < 0 ? QString() : text.mid(at + marker.size() + 1).section(QLatin1Char('\n'), 0, 0);
        return text.contains(marker + QStringLiteral(" end"));
    });
    call(QStringLiteral("unloadScript"), {marker});
    return state;
}

// An item as a watcher lists it: "service/path", or "service@/path" (GNOME's), or "service".
QString ItemService(const QString& item) {
    return item.section(QRegularExpression(QStringLiteral("@?/")), 0, 0);
}

QString ItemPath(const QString& item) {
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
}

// The StatusNotifierItem of the program with process `pid` as the watcher lists it
// ("service/path"); empty while it has none.
QString RegisteredItem(qint64 pid) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        Watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Watcher << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    for (const QString& item :
         reply.arguments().first().value<QDBusVariant>().variant().toStringList()) {
        const QDBusReply<uint> owner =
            QDBusConnection::sessionBus().interface()->servicePid(ItemService(item));
        if (owner.isValid() && owner.value() == pid) {
            return item;
        }
    }
    return {};
}

// The focus probe: another program's window, active as long as the compositor says so.
class Probe {
public:
    Probe() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/vellicor_wayland_focus_probe"),
                      {ProbeTitle});
    }
    ~Probe() {
        process.kill();
        process.waitForFinished(30000);
    }

    bool Active() {
        Read();
        return active;
    }

    // A token for the program it starts, as a launcher asks for one.
    std::string LauncherToken() {
        token.reset();
        process.write("token\n");
        WaitUntil([this] {
            Read();
            return token.has_value();
        });
        return token.value_or(std::string());
    }

private:
    void Read() {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line == "active" || line == "inactive") {
                active = line == "active";
            } else if (line.startsWith("token ")) {
                token = line.mid(6).toStdString();
            }
        }
    }

    QProcess process;
    bool active = false;
    std::optional<std::string> token;
};

class ComeForwardWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath("config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.filePath("state"));
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        if (Desktop() == QStringLiteral("sway")) {
            // A window handed a token is focused: sway's own default only marks it urgent.
            ASSERT_TRUE(SwayCommand({QStringLiteral("focus_on_window_activation focus")}));
        }
    }

    void TearDown() override {
        if (running.state() != QProcess::NotRunning) {
            running.terminate();
            running.waitForFinished(30000);
        }
    }

    void StartRunning(const QStringList& arguments) {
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

    // The dialog minimised by the program (--minimized, no notification area), the probe
    // active in front. sway has no minimised windows: there the dialog
    // goes to a workspace out of sight.
    void DialogMinimisedProbeActive(Probe& probe) {
        if (Desktop() == QStringLiteral("sway")) {
            ASSERT_TRUE(WaitUntil([] { return !SwayWindow(ProbeTitle).isEmpty(); }));
            ASSERT_TRUE(WaitUntil([] { return !SwayWindow(MainTitle).isEmpty(); }));
            ASSERT_TRUE(SwayCommand({Criteria(ProbeTitle) + " move container to workspace 1"}));
            ASSERT_TRUE(SwayCommand({Criteria(MainTitle) + " move container to workspace 2"}));
            ASSERT_TRUE(SwayCommand({Criteria(ProbeTitle) + " focus"}));
            ASSERT_FALSE(SwayWindow(MainTitle).value(QStringLiteral("visible")).toBool());
        } else {
            ASSERT_TRUE(WaitUntil(
                [] { return KWinWindow(MainTitle).startsWith(QStringLiteral("minimized=true")); }));
        }
        ASSERT_TRUE(WaitUntil([&probe] { return probe.Active(); }));
    }

    bool DialogForward(Probe& probe) {
        if (probe.Active()) {
            return false;
        }
        if (Desktop() == QStringLiteral("sway")) {
            return SwayFocused(MainTitle);
        }
        return Desktop() != QStringLiteral("kde") ||
               KWinWindow(MainTitle) == QStringLiteral("minimized=false active=true");
    }

    QTemporaryDir folder;
    QProcessEnvironment environment;
    QProcess running;
};

TEST_F(ComeForwardWaylandTest, SecondStartBringsTheMinimisedDialogForward) {
    StartRunning({QStringLiteral("--minimized")});
    Probe probe;
    DialogMinimisedProbeActive(probe);
    const std::string token = probe.LauncherToken();
    ASSERT_FALSE(token.empty());
    const QByteArray laterErrors = StartAgain(token);
    EXPECT_TRUE(WaitUntil([&] { return DialogForward(probe); }));
    EXPECT_FALSE(laterErrors.contains(QByteArray::fromStdString(token)));
    EXPECT_FALSE(running.readAllStandardError().contains(QByteArray::fromStdString(token)));
    EXPECT_EQ(running.state(), QProcess::Running);
}

// Hidden behind the icon, the dialog has no window at all until it is shown again.
TEST_F(ComeForwardWaylandTest, OpenFromTheIconBringsTheHiddenDialogForward) {
    StartRunning({QStringLiteral("--minimized")});
    QString item;
    ASSERT_TRUE(WaitUntil([&] { return !(item = RegisteredItem(running.processId())).isEmpty(); }));
    Probe probe;
    ASSERT_TRUE(WaitUntil([&probe] { return probe.Active(); }));

    // As Plasma's host does: the token of the click first, then the activation.
    const auto itemCall = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(ItemService(item), ItemPath(item),
                                           QStringLiteral("org.kde.StatusNotifierItem"), method);
        call.setArguments(arguments);
        QDBusConnection::sessionBus().asyncCall(call);
    };
    itemCall(QStringLiteral("ProvideXdgActivationToken"),
             {QString::fromStdString(probe.LauncherToken())});
    itemCall(QStringLiteral("Activate"), {0, 0});
    EXPECT_TRUE(WaitUntil([&] { return DialogForward(probe); }));
}

TEST_F(ComeForwardWaylandTest, SecondStartBringsTheHiddenDialogForward) {
    StartRunning({QStringLiteral("--minimized")});
    ASSERT_TRUE(WaitUntil([this] { return !RegisteredItem(running.processId()).isEmpty(); }));
    Probe probe;
    ASSERT_TRUE(WaitUntil([&probe] { return probe.Active(); }));
    StartAgain(probe.LauncherToken());
    EXPECT_TRUE(WaitUntil([&] { return DialogForward(probe); }));
}

} // namespace
