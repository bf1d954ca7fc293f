// The notification-area icon on a Wayland desktop: a native Qt client whose icon is a
// StatusNotifierItem shown by waybar (watcher and host), driven over D-Bus as the host does.
#include "IconColours.h"
#include "Icons.h"
#include "Menus.h"
#include "TrayOwner.h"
#include "WaylandTestSupport.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {

// Plays the tray host against the program's icon: reads the item from the watcher, fetches its
// properties and menu over D-Bus, sends it clicks, and counts colours in a screenshot of the bar.
// What a click leads to is read from TrayOwner's commands. Icon and host share one thread, so
// waiting has to keep events running. Registration, drawing and commands arrive later than the
// call that caused them, hence the QTRY checks, each with up to 20000 milliseconds.
constexpr int TrayPatience = 20000;
const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// The host's side of the bus: a connection apart from the icon's, whose calls go on handling
// this thread's events while they wait, since the icon answers on this very thread.
QDBusConnection HostBus() {
    // A name already connected gives the same connection again, so all calls share one until
    // cleanupTestCase drops it.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
}

QDBusMessage CallAndWait(const QDBusMessage& call) {
    // After 5000 ms without an answer this returns an error message, so callers look at the type
    // before the arguments.
    return HostBus().call(call, QDBus::BlockWithGui, 5000);
}

QVariant Property(const QString& service, const QString& path, const QString& interface,
                  const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = CallAndWait(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Get wraps the value in a D-Bus variant, which is taken off here. A failed call gave an
    // invalid QVariant above, which reads as an empty list in RegisteredItems.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The items the watcher knows, each as its bus name and object path. Watchers write an entry
// as "name/path" (KDE, waybar) or "name@/path" (GNOME's AppIndicator extension).
QList<QPair<QString, QString>> RegisteredItems() {
    QList<QPair<QString, QString>> items;
    const QStringList entries = Property(Watcher, QStringLiteral("/StatusNotifierWatcher"), Watcher,
                                         QStringLiteral("RegisteredStatusNotifierItems"))
                                    .toStringList();
    for (const QString& entry : entries) {
        // A bus name holds no slash, so the first one starts the path: ":1.50@/StatusNotifierItem"
        // splits at index 6 into ":1.50@" and the path, and the name then loses its "@".
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            items.append(qMakePair(entry, QStringLiteral("/StatusNotifierItem")));
            continue;
        }
        QString name = entry.left(slash);
        if (name.endsWith(QLatin1Char('@'))) {
            name.chop(1);
        }
        items.append(qMakePair(name, entry.mid(slash)));
    }
    return items;
}

// The colours of waybar's bar at the top of the screen, where the host draws the icon.
IconColours BarColours() {
    const QImage screen = GrimPicture();
    return screen.isNull() ? IconColours{}
                           : CountIconColours(screen.copy(0, 0, screen.width(), 26));
}

void Call(const QPair<QString, QString>& item, const QString& interface, const QString& method,
          const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(item.first, item.second, interface, method);
    call.setArguments(arguments);
    // Nobody waits for the reply; the item handles the call when the test next runs events, and
    // the test watches for its effect.
    HostBus().asyncCall(call);
}

// One entry of a menu exported over com.canonical.dbusmenu, with its sub-entries.
struct MenuEntry {
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;
};

MenuEntry ReadEntry(const QDBusArgument& argument) {
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // Each child is a variant around the same structure as its parent, which Qt leaves
        // undecoded as a QDBusArgument; hence the recursion, which ends at an entry with an empty
        // array.
        entry.children.append(ReadEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

} // namespace

// Qt Test runs the slots in the order they stand. Each test has a TrayOwner of its own, and
// waiting for exactly one registered item also waits out one left by the test before.
class TrayIconWaylandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), TrayPatience);
    }

    void cleanupTestCase() { QDBusConnection::disconnectFromBus(HostBus().name()); }

    void iconRegistersAndShowsThePictureOfTheRunState() {
        TrayOwner owner;
        for (const int id : {IconIdle, IconApplication}) {
            QCOMPARE(owner.trayIcon.AddIcon(&owner, id, TrayTip, TrayIconId), 1);
            QTRY_COMPARE_WITH_TIMEOUT(RegisteredItems().size(), 1, TrayPatience);
            // Both pictures hold cyan and yellow, so these show that the icon is drawn; only then
            // does the presence or absence of red tell IconIdle from IconApplication.
            QTRY_VERIFY_WITH_TIMEOUT(BarColours().cyan > 0 && BarColours().yellow > 0,
                                     TrayPatience);
            QCOMPARE(BarColours().red > 0, id == IconIdle);
            const QVariant tip =
                Property(RegisteredItems().first().first, RegisteredItems().first().second,
                         ItemInterface, QStringLiteral("ToolTip"));
            QVERIFY(tip.isValid());
            // (icon name, pictures, title, text): the title is the tip.
            QString title;
            const QDBusArgument tipArgument = tip.value<QDBusArgument>();
            tipArgument.beginStructure();
            QString iconName;
            tipArgument >> iconName;
            // The pictures lie between the icon name and the title, and D-Bus arguments are read
            // in order, so they are read and dropped.
            tipArgument.beginArray();
            while (!tipArgument.atEnd()) {
                tipArgument.beginStructure();
                int width = 0;
                int height = 0;
                QByteArray pixels;
                tipArgument >> width >> height >> pixels;
                tipArgument.endStructure();
            }
            tipArgument.endArray();
            QString text;
            tipArgument >> title >> text;
            tipArgument.endStructure();
            QCOMPARE(title, QString::fromUtf8(TrayTip));

            owner.trayIcon.RemoveIcon();
            QTRY_VERIFY_WITH_TIMEOUT(RegisteredItems().isEmpty(), TrayPatience);
            // The bar may redraw after the watcher has dropped the item. Without this wait the
            // next round could take the old picture for its own and find IconIdle's red in it.
            QTRY_VERIFY_WITH_TIMEOUT(BarColours().cyan == 0, TrayPatience);
        }
    }

    void activateOpensTheDialog() {
        TrayOwner owner;
        QCOMPARE(owner.trayIcon.AddIcon(&owner, IconIdle, TrayTip, TrayIconId), 1);
        QVERIFY(owner.trayIcon.AttachMenu(MenuTray));
        QTRY_COMPARE_WITH_TIMEOUT(RegisteredItems().size(), 1, TrayPatience);

        Call(RegisteredItems().first(), ItemInterface, QStringLiteral("Activate"), {0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(owner.commands, std::vector<int>{CommandTrayOpen}, TrayPatience);
    }

    void hostShowsTheMenuAndItsExitReachesTheDialog() {
        TrayOwner owner;
        QCOMPARE(owner.trayIcon.AddIcon(&owner, IconApplication, TrayTip, TrayIconId), 1);
        QVERIFY(owner.trayIcon.AttachMenu(MenuTray));
        QTRY_COMPARE_WITH_TIMEOUT(RegisteredItems().size(), 1, TrayPatience);
        const auto item = RegisteredItems().first();
        const QString menuPath =
            Property(item.first, item.second, ItemInterface, QStringLiteral("Menu"))
                .value<QDBusObjectPath>()
                .path();
        // "/NO_DBUSMENU" is the path of an item without a menu, so a path that is merely not empty
        // proves nothing.
        QVERIFY(!menuPath.isEmpty() && menuPath != QStringLiteral("/NO_DBUSMENU"));

        QDBusMessage getLayout = QDBusMessage::createMethodCall(
            item.first, menuPath, QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"));
        // From the root entry 0, to any depth (-1), with all properties (an empty list of names).
        getLayout << 0 << -1 << QStringList{};
        const QDBusMessage layout = CallAndWait(getLayout);
        QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
        // Argument 0 is the layout's revision; the tree comes second.
        const MenuEntry root = ReadEntry(layout.arguments().at(1).value<QDBusArgument>());
        QStringList labels;
        int exitId = -1;
        for (const MenuEntry& entry : root.children) {
            const QString label = entry.properties.value(QStringLiteral("label")).toString();
            labels << label;
            if (label == QStringLiteral("Exit")) {
                exitId = entry.id;
            }
        }
        // Every entry of the menu: nothing in this test hides one.
        QStringList expected;
        for (const MenuItemResource& menuItem : FindMenuResource(MenuTray)->items) {
            expected << QString::fromUtf8(menuItem.text);
        }
        QCOMPARE(labels, expected);

        // Event takes an id, an event name, data as a variant and an unsigned time; a plain 0 in
        // the last place would go out as a signed integer and not match the signature.
        Call({item.first, menuPath}, QStringLiteral("com.canonical.dbusmenu"),
             QStringLiteral("Event"),
             {exitId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QTRY_COMPARE_WITH_TIMEOUT(owner.commands, std::vector<int>{CommandTrayExit}, TrayPatience);
    }
};

QTEST_MAIN(TrayIconWaylandTest)
#include "TrayIconWaylandTest.moc"
