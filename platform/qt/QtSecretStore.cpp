#include "QtSecretStore.h"

#include "Utf8.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Runs `job` until it ends or the time-out passes. QtKeychain cannot cancel a job, and its
// backends call back into it, so a job still running then is left to delete itself when it
// ends; until it does, the jobs after it wait in QtKeychain's queue and time out as well.
JobOutcome RunJob(QKeychain::Job* job, std::chrono::milliseconds timeout) {
    JobOutcome outcome;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        outcome.finished = true;
        outcome.error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            outcome.data = read->binaryData();
        }
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    if (!outcome.finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return outcome;
}

// Without a session bus D-Bus would start one of its own for the display ("autolaunch"),
// which then starts a keyring daemon; both outlive the program. The store is only asked
// where a bus has been set up: an address given, or the user's bus socket.
bool SessionBusSetUp() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeFolder.isEmpty() && QFileInfo::exists(runtimeFolder + QStringLiteral("/bus"));
}

// The jobs deliver their results through the event loop of the application's thread.
bool CanRunJobs() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->thread() == QThread::currentThread() && SessionBusSetUp();
}

QString Service() {
    return QString::fromLatin1(QtSecretStore::ServiceName);
}

QString Key(const std::string& account) {
    return QString::fromStdString(account);
}

SecretStore::Result ResultOf(const JobOutcome& outcome) {
    if (!outcome.finished) {
        return SecretStore::Result::Unavailable;
    }
    switch (outcome.error) {
    case QKeychain::NoError:
        return SecretStore::Result::Done;
    case QKeychain::EntryNotFound:
        return SecretStore::Result::NotFound;
    default:
        return SecretStore::Result::Unavailable;
    }
}

// A password that is text is kept as text, readable in the desktop's keyring tools; other
// bytes are kept whole in QtKeychain's binary form.
bool IsText(const std::string& bytes) {
    return IsUtf8(bytes) && bytes.find('\0') == std::string::npos;
}

} // namespace

QtSecretStore::QtSecretStore(std::chrono::milliseconds timeout, Reading reading)
    : timeout(timeout), reading(reading), answersReceiver(std::make_unique<QObject>()) {}

QtSecretStore::~QtSecretStore() = default;

void QtSecretStore::SetBackgroundReadNotice(std::function<void()> notice) {
    backgroundReadNotice = std::move(notice);
}

void QtSecretStore::ReadSecretInBackground(const std::string& account, ReadDone done) {
    if (reading == Reading::Waiting || !CanRunJobs()) {
        SecretStore::ReadSecretInBackground(account, std::move(done));
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(Service());
    job->setKey(Key(account));
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, answersReceiver.get(),
                     [this, done = std::move(done)](QKeychain::Job* finished) {
                         const JobOutcome outcome{
                             true, finished->error(),
                             static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData()};
                         done(ResultOf(outcome), outcome.data.toStdString());
                         if (backgroundReadNotice) {
                             backgroundReadNotice();
                         }
                     });
    job->start();
}

SecretStore::Result QtSecretStore::ReadSecret(const std::string& account, std::string& secret) {
    if (!CanRunJobs()) {
        return Result::Unavailable;
    }
    auto* job = new QKeychain::ReadPasswordJob(Service());
    job->setKey(Key(account));
    const JobOutcome outcome = RunJob(job, timeout);
    const Result result = ResultOf(outcome);
    if (result == Result::Done) {
        secret = outcome.data.toStdString();
    }
    return result;
}

SecretStore::Result QtSecretStore::WriteSecret(const std::string& account,
                                               const std::string& secret) {
    // A secret kept in the other form would stay beside the new one, and the text form is
    // the one read first.
    if (DeleteSecret(account) != Result::Done) {
        return Result::Unavailable;
    }
    auto* job = new QKeychain::WritePasswordJob(Service());
    job->setKey(Key(account));
    const QByteArray bytes = QByteArray::fromStdString(secret);
    if (IsText(secret)) {
        job->setTextData(QString::fromUtf8(bytes));
    } else {
        job->setBinaryData(bytes);
    }
    const Result result = ResultOf(RunJob(job, timeout));
    return result == Result::NotFound ? Result::Unavailable : result;
}

SecretStore::Result QtSecretStore::DeleteSecret(const std::string& account) {
    if (!CanRunJobs()) {
        return Result::Unavailable;
    }
    auto* job = new QKeychain::DeletePasswordJob(Service());
    job->setKey(Key(account));
    const Result result = ResultOf(RunJob(job, timeout));
    return result == Result::NotFound ? Result::Done : result;
}
