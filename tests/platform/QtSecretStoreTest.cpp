/*
 * Checks that passwords go to the desktop's keyring when one answers and stay scrambled in the
 * settings file when none does. The tests drive a QtSecretStore directly and also through
 * SettingsStore, with SecretSettings supplying a settings file of its own and secret-tool as an
 * independent witness of the keyring. Blocking calls return a Result, while a background read
 * hands its answer to a receiver, normally from the event loop that BackgroundAnswer runs. The
 * keyring tests share one session, so they clear what they wrote before they end.
 */
#include "QtSecretStore.h"

#include "PasswordScrambling.h"
#include "QtRegistryKey.h"
#include "SettingsDump.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <sys/prctl.h>
#include <unistd.h>

// Each suite runs in its own private session of tests/support/secret-session.sh:
// SecretServiceKeyring with an unlocked gnome-keyring, SecretServiceAbsent with a bus where
// nothing answers for the Secret Service, SecretServiceFrozen with a keyring that holds the
// service's name but never answers, SecretServiceNoBus with no session bus at all.
namespace {

using Result = SecretStore::Result;
using namespace std::chrono_literals;

// Has to equal the login, an "@" and the remote location that SecretSettings::Save fills in,
// because the tests look up under this name what a save has filed.
const char* const Account = "user@ftp.example.org/pub";

// The settings file in a folder of its own, the store of the program's own build around it.
class SecretSettings {
public:
    // The old value is read before it is overwritten. The variable belongs to the whole process,
    // so two of these objects alive at once must end in reverse order.
    explicit SecretSettings(SecretStore& secrets) : secrets(secrets) {
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    }
    // The body runs before the members are destroyed, so the variable has stopped naming the
    // temporary folder by the time that folder is removed.
    ~SecretSettings() { qputenv("XDG_CONFIG_HOME", savedConfigHome); }

    // A null `through` saves as a build without a secret store does, with the scrambled password
    // in "EG". Each call fills a new dialog, so only the file and the keyring carry anything from
    // one save to the next.
    void Save(const std::string& password, SecretStore* through) {
        SettingsDialog dialog;
        dialog.settings.ftpLogin = "user";
        dialog.settings.remoteLocation = "ftp.example.org/pub";
        dialog.settings.ftpPassword = password;
        SettingsStore(registry, dialog.settings, Refuse, through).SaveSettings(dialog.Controls());
    }
    void Save(const std::string& password) { Save(password, &secrets); }

    // Loads into a new dialog, so a password that comes back was found in the file or the keyring
    // and is not left over from Save.
    std::string Loaded() {
        SettingsDialog dialog;
        SettingsStore(registry, dialog.settings, Refuse, &secrets).LoadSettings();
        return dialog.settings.ftpPassword;
    }

    // "EG" as the file holds it.
    std::string StoredPassword() const {
        QSettings file(QtRegistryKeyFactory::SettingsFilePath(), QSettings::IniFormat);
        const QVariant value = file.value("EG");
        // QSettings returns a byte array or a string depending on how the value was written; both
        // become plain bytes that compare with ScramblePassword. A missing key also gives "", so
        // an empty result alone does not show that the key is there.
        return (value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                        : value.toString().toUtf8())
            .toStdString();
    }
    QByteArray FileText() const {
        QFile file(QtRegistryKeyFactory::SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Turns any message from the settings store into a test failure, so the fallback to the file
    // has to happen without a word to the user.
    static void Refuse(const std::string& text) { ADD_FAILURE() << "message: " << text; }

    // Borrowed, so the store has to be declared before the SecretSettings that uses it, as the
    // tests do.
    SecretStore& secrets;
    QTemporaryDir configHome;
    QByteArray savedConfigHome;
    QtRegistryKeyFactory registry;
};

// What the desktop's own tool finds for `account`: QtKeychain files a text secret under
// the attributes user (the account), server (the service) and type.
QByteArray LookedUpByTheDesktopTool(const char* account) {
    // A separate process, so it sees only what has really reached the keyring and nothing the
    // store may hold in memory. The output is empty when nothing is found, but also when the tool
    // fails to run, so an empty answer means something only beside an earlier lookup that
    // succeeded.
    QProcess tool;
    tool.start("/usr/bin/secret-tool",
               {"lookup", "user", account, "server", "Vellicor", "type", "plaintext"});
    tool.waitForFinished(30000);
    return tool.readAllStandardOutput();
}

// What a background read hands on, once the event loop has brought it (within `limit`).
struct BackgroundAnswer {
    // Empty until the receiver has been called, which keeps "no answer yet" apart from every
    // Result, NotFound and Unavailable included.
    std::optional<Result> result;
    std::string secret;

    // The receiver captures this object's address, so the object must stay where it is and outlive
    // any read that can still answer.
    SecretStore::ReadDone Receiver() {
        return [this](Result r, const std::string& s) {
            result = r;
            secret = s;
        };
    }
    // Each turn handles pending events for about 50 ms at most, so the limit is looked at again
    // soon even when events keep coming. An answer that is already there returns true without
    // running the loop.
    bool Awaited(std::chrono::milliseconds limit) {
        QElapsedTimer clock;
        clock.start();
        while (!result && clock.elapsed() < limit.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return result.has_value();
    }
};

TEST(SecretServiceKeyring, SecretsReadBackWhole) {
    QtSecretStore secrets;
    // Plain text, valid UTF-8, a UTF-8 sequence cut short, bytes that are no text at all, and a
    // long secret. The fourth needs its length of 5 spelled out, since the string would otherwise
    // end at the zero byte after three. All go to the same account, so each write also has to
    // replace the one before.
    const std::string cases[] = {"s3cret", "p\xc3\xa4sswort", "cut at the end \xc3",
                                 std::string("\xff\x01\x80\0z", 5), std::string(300, 'x')};
    for (const std::string& secret : cases) {
        ASSERT_EQ(secrets.WriteSecret(Account, secret), Result::Done);
        std::string read;
        EXPECT_EQ(secrets.ReadSecret(Account, read), Result::Done);
        EXPECT_EQ(read, secret) << Hex(secret);
    }
    EXPECT_EQ(secrets.DeleteSecret(Account), Result::Done);
    // Given a value beforehand to show that a read which finds nothing leaves the caller's string
    // alone.
    std::string read = "untouched";
    EXPECT_EQ(secrets.ReadSecret(Account, read), Result::NotFound);
    EXPECT_EQ(read, "untouched");
    EXPECT_EQ(secrets.DeleteSecret(Account), Result::Done) << "nothing left to delete";
}

TEST(SecretServiceKeyring, BackgroundReadAnswersThroughTheEventLoop) {
    QtSecretStore waiting;
    ASSERT_EQ(waiting.WriteSecret(Account, "s3cret"), Result::Done);
    // The secret is written through the blocking store and read through this second one, so it has
    // to come from the keyring.
    QtSecretStore secrets(QtSecretStore::DefaultTimeout, QtSecretStore::Reading::InBackground);
    int notices = 0;
    secrets.SetBackgroundReadNotice([&notices] { ++notices; });
    BackgroundAnswer answer;
    secrets.ReadSecretInBackground(Account, answer.Receiver());
    // The receiver must not run inside the call itself; the caller can finish its own work before
    // the answer arrives.
    EXPECT_FALSE(answer.result) << "answered before the event loop ran";
    ASSERT_TRUE(answer.Awaited(30s));
    EXPECT_EQ(answer.result, Result::Done);
    EXPECT_EQ(answer.secret, "s3cret");
    // By the time its answer is in, one background read has given exactly one notice.
    EXPECT_EQ(notices, 1);

    BackgroundAnswer missing;
    secrets.ReadSecretInBackground("nobody@nowhere", missing.Receiver());
    ASSERT_TRUE(missing.Awaited(30s));
    EXPECT_EQ(missing.result, Result::NotFound);
    EXPECT_EQ(waiting.DeleteSecret(Account), Result::Done);
}

TEST(SecretServiceKeyring, AccountsAreKeptApart) {
    QtSecretStore secrets;
    ASSERT_EQ(secrets.WriteSecret("a@host", "first"), Result::Done);
    ASSERT_EQ(secrets.WriteSecret("b@host", "second"), Result::Done);
    std::string read;
    EXPECT_EQ(secrets.ReadSecret("a@host", read), Result::Done);
    EXPECT_EQ(read, "first");
    // This name starts with a stored account's whole name, so a lookup by prefix would wrongly
    // find "first".
    EXPECT_EQ(secrets.ReadSecret("a@host/other", read), Result::NotFound);
    EXPECT_EQ(secrets.DeleteSecret("a@host"), Result::Done);
    EXPECT_EQ(secrets.ReadSecret("b@host", read), Result::Done);
    EXPECT_EQ(read, "second");
    EXPECT_EQ(secrets.DeleteSecret("b@host"), Result::Done);
}

TEST(SecretServiceKeyring, SavedPasswordIsInTheKeyringAndNotInTheFile) {
    QtSecretStore secrets;
    SecretSettings settings(secrets);
    settings.Save("s3cret pass");
    EXPECT_EQ(settings.StoredPassword(), "");
    EXPECT_EQ(LookedUpByTheDesktopTool(Account), "s3cret pass");
    const QByteArray file = settings.FileText();
    // The key stays in the file with an empty value. StoredPassword gives "" for a missing key
    // too, so only the raw text can show this.
    EXPECT_TRUE(file.contains("\nEG=\n")) << file.toStdString();
    EXPECT_FALSE(file.contains("s3cret")) << file.toStdString();
    EXPECT_EQ(settings.Loaded(), "s3cret pass");

    settings.Save("");
    EXPECT_EQ(LookedUpByTheDesktopTool(Account), "") << "a cleared password is forgotten";
    EXPECT_EQ(settings.Loaded(), "");
}

TEST(SecretServiceKeyring, PasswordOfOlderSettingsMovesIntoTheKeyring) {
    QtSecretStore secrets;
    SecretSettings settings(secrets);
    // Saving without a store leaves the file as older settings have it. The first load must then
    // unscramble the password although a keyring is at hand, and the next save, with the password
    // unchanged, must still move it out of the file.
    settings.Save("old pass", nullptr);
    ASSERT_EQ(settings.StoredPassword(), ScramblePassword("old pass"));
    EXPECT_EQ(settings.Loaded(), "old pass");

    settings.Save("old pass");
    EXPECT_EQ(settings.StoredPassword(), "");
    EXPECT_EQ(LookedUpByTheDesktopTool(Account), "old pass");
    EXPECT_EQ(settings.Loaded(), "old pass");
    EXPECT_EQ(secrets.DeleteSecret(Account), Result::Done);
}

// Where nothing answers, or the answer does not come in time, the password stays in the
// file, scrambled exactly as the build without a secret store writes it.
void ExpectTheScrambledFallback(QtSecretStore& secrets) {
    std::string read = "untouched";
    // The account was never stored in this session, yet the answer has to be Unavailable and not
    // NotFound, since nobody was there to say that it is missing.
    EXPECT_EQ(secrets.ReadSecret(Account, read), Result::Unavailable);
    EXPECT_EQ(read, "untouched");
    EXPECT_EQ(secrets.WriteSecret(Account, "s3cret"), Result::Unavailable);
    EXPECT_EQ(secrets.DeleteSecret(Account), Result::Unavailable);

    SecretSettings settings(secrets);
    settings.Save("s3cret pass");
    EXPECT_EQ(settings.StoredPassword(), ScramblePassword("s3cret pass"));
    EXPECT_EQ(settings.Loaded(), "s3cret pass");
}

TEST(SecretServiceAbsent, PasswordStaysScrambledInTheFile) {
    QtSecretStore secrets;
    ExpectTheScrambledFallback(secrets);
}

TEST(SecretServiceFrozen, CallsGiveUpAndThePasswordStaysScrambledInTheFile) {
    // Kept short because the calls made below get no answer and each may use up its time-out.
    QtSecretStore secrets(300ms);
    ExpectTheScrambledFallback(secrets);
}

TEST(SecretServiceFrozen, BackgroundReadWaitsForNobodyAndEndsWithItsStore) {
    // Held by pointer so that the store can be destroyed while its read is still pending.
    auto secrets = std::make_unique<QtSecretStore>(300ms, QtSecretStore::Reading::InBackground);
    BackgroundAnswer answer;
    secrets->ReadSecretInBackground(Account, answer.Receiver());
    // 500 ms is longer than the store's own 300 ms, so this also shows that the time-out does not
    // turn into an answer for a background read.
    EXPECT_FALSE(answer.Awaited(500ms));
    secrets.reset();
    // Gives a late answer its chance to arrive; destroying the store must have dropped the
    // receiver.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.result);
}

// The processes whose parent is this one. Orphans of anything started from here come to
// this process too, once it is their subreaper.
std::set<pid_t> ChildProcesses() {
    std::set<pid_t> children;
    for (const QFileInfo& entry : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(entry.filePath() + "/status");
        // Folders in /proc that are no process have no such file, and a process may end between
        // the listing and this line; both are passed over.
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The line reads like "PPid:", a tab and "1234": mid(5) drops the five characters of
            // the label and trimmed() the tab, leaving 1234.
            if (line.startsWith("PPid:") && line.mid(5).trimmed().toInt() == getpid()) {
                children.insert(entry.fileName().toInt());
            }
        }
    }
    return children;
}

TEST(SecretServiceNoBus, StoreIsNotAskedSoNothingWaitsAndNoProcessIsLeft) {
    // Must come before anything is started. A helper that detaches from its parent is then handed
    // to this process and shows up among its children, where it would otherwise escape the
    // comparison at the end.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::set<pid_t> before = ChildProcesses();
    // A call that went out to a bus would show as a wait of the whole time-out.
    QtSecretStore secrets(60s);
    QElapsedTimer clock;
    clock.start();
    ExpectTheScrambledFallback(secrets);
    QtSecretStore inBackground(60s, QtSecretStore::Reading::InBackground);
    BackgroundAnswer answer;
    inBackground.ReadSecretInBackground(Account, answer.Receiver());
    // No event loop has run since the call, so without a bus the receiver is called from within
    // ReadSecretInBackground, unlike with a keyring.
    EXPECT_EQ(answer.result, Result::Unavailable) << "answered at once";
    // Half of a single 60 s time-out, so even one call that waited its time out would fail this.
    EXPECT_LT(clock.elapsed(), 30000);

    QFile autolaunched(qEnvironmentVariable("SECRET_SESSION_AUTOLAUNCH_LOG"));
    EXPECT_FALSE(autolaunched.exists()) << "a bus was asked to start";
    EXPECT_EQ(ChildProcesses(), before);
}

} // namespace
