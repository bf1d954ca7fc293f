#include "QtRegistryKey.h"

#include "IniText.h"
#include "SettingsFileReplacement.h"
#include "Utf8.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <cstring>
#include <limits>
#include <optional>

namespace {

QString Key(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The file is the key: it is made, empty, when it does not exist yet.
bool CreateKeyFile(const QString& filePath) {
    const QFileInfo file(filePath);
    if (!QDir().mkpath(file.absolutePath())) {
        return false;
    }
    if (file.exists()) {
        return file.isFile();
    }
    // The file holds the FTP login and the scrambled password: for the user's eyes only, as
    // the current user's registry key would be.
    QFile created(filePath);
    return created.open(QIODevice::WriteOnly | QIODevice::Append) &&
           created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool MayWrite(const QString& filePath) {
    const QFileInfo file(filePath);
    return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
}

// QSettings guards its writes with "<file>.lock", which holds the writer's process id. A
// writer killed between creating the lock and writing its id leaves the lock empty, and the
// next writer would wait for it to grow stale (30 s). An empty lock older than a moment has
// no writer behind it.
void RemoveAbandonedLock(const QString& filePath) {
    const QFileInfo lock(filePath + QStringLiteral(".lock"));
    constexpr qint64 AbandonedAfterMs = 2000;
    if (lock.isFile() && lock.size() == 0 &&
        lock.lastModified().msecsTo(QDateTime::currentDateTime()) > AbandonedAfterMs) {
        QFile::remove(lock.filePath());
    }
}

// A value's bytes as they were set; an edited file's list of texts reads as one text. A
// value of any other type (a serialised "@Variant(...)" of an edited file) was not written
// as a text and reads as missing.
std::optional<QByteArray> ValueBytes(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::QStringList:
        return value.toStringList().join(QLatin1Char(',')).toUtf8();
    case QMetaType::QString:
        return value.toString().toUtf8();
    default:
        return std::nullopt;
    }
}

constexpr const char* TooLargeReason =
    "it is larger than 1.5 MiB, more than any settings this program writes, and is left as it is";

} // namespace

QtRegistryKey::QtRegistryKey(QString filePath) : filePath(std::move(filePath)) {}

QtRegistryKey::~QtRegistryKey() {
    Close();
}

bool QtRegistryKey::Create(Access requested) {
    Close();
    failure.clear();
    if (!CreateKeyFile(filePath)) {
        return false;
    }
    // Read whole by the settings, a file of any size would be held in memory several times.
    if (QFileInfo(filePath).size() > RegistryKeySizeLimit) {
        failure = filePath.toStdString() + ": " + TooLargeReason;
        return false;
    }
    if (requested == Access::Read ? !QFileInfo(filePath).isReadable() : !MayWrite(filePath)) {
        return false;
    }
    if (requested != Access::Read) {
        RemoveAbandonedLock(filePath);
    }
    auto opened = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // A file that does not parse is refused rather than overwritten.
    if (opened->status() != QSettings::NoError) {
        return false;
    }
    if (requested != Access::Read) {
        for (const QString& name : opened->allKeys()) {
            values.insert(name, opened->value(name));
        }
    }
    settings = std::move(opened);
    access = requested;
    return true;
}

bool QtRegistryKey::QueryText(std::string_view name, char* buffer, std::uint32_t& size) {
    if (!settings || !settings->contains(Key(name))) {
        return false;
    }
    std::optional<QByteArray> bytes = ValueBytes(settings->value(Key(name)));
    if (!bytes) {
        return false;
    }
    QByteArray& data = *bytes;
    data.append('\0');
    if (static_cast<std::size_t>(data.size()) > size) {
        return false;
    }
    std::memcpy(buffer, data.constData(), static_cast<std::size_t>(data.size()));
    size = static_cast<std::uint32_t>(data.size());
    return true;
}

// The file keeps no type beside a value, so a number is a value that reads as a decimal
// 32-bit integer; any other text does not fit.
bool QtRegistryKey::QueryNumber(std::string_view name, std::int32_t& value) {
    if (!settings || !settings->contains(Key(name))) {
        return false;
    }
    bool isNumber = false;
    const qlonglong number = settings->value(Key(name)).toString().toLongLong(&isNumber);
    if (!isNumber || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = static_cast<std::int32_t>(number);
    return true;
}

bool QtRegistryKey::SetText(std::string_view name, std::string_view text) {
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    if (IsUtf8(text) && !bytes.contains('\0')) {
        return SetValue(name, QString::fromUtf8(bytes));
    }
    return SetValue(name, bytes);
}

bool QtRegistryKey::SetNumber(std::string_view name, std::int32_t value) {
    return SetValue(name, static_cast<int>(value));
}

bool QtRegistryKey::SetValue(std::string_view name, QVariant value) {
    if (!Writable()) {
        failure = filePath.toStdString() + ": the file is not open for writing";
        return false;
    }
    values.insert(Key(name), std::move(value));
    changed = true;
    return true;
}

bool QtRegistryKey::Close() {
    const bool written = !Writable() || !changed || WriteFile();
    settings.reset();
    values.clear();
    changed = false;
    return written;
}

bool QtRegistryKey::WriteFile() {
    const QByteArray text = IniText(values);
    if (text.size() > RegistryKeySizeLimit) {
        failure = filePath.toStdString() +
                  ": the settings would take more than 1.5 MiB; the file is left as it was";
        return false;
    }
    return ReplaceSettingsFile(filePath, text, failure);
}

std::unique_ptr<RegistryKey> QtRegistryKeyFactory::NewKey() {
    return std::make_unique<QtRegistryKey>(SettingsFilePath());
}

bool QtRegistryKeyFactory::Exists() {
    return QFileInfo::exists(SettingsFilePath());
}

QString QtRegistryKeyFactory::SettingsFilePath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(configHome)) {
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
    return configHome + QStringLiteral("/Vellicor/Vellicor.conf");
}
