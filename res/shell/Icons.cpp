#include "Icons.h"

#include <QString>

namespace {

QIcon IconFromFiles(const QString& name) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/%1-32.png").arg(name), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/%1-16.png").arg(name), QSize(16, 16));
    return icon;
}

} // namespace

QIcon LoadIconResource(int iconId) {
    switch (iconId) {
    case IconApplication:
        return IconFromFiles(QStringLiteral("app"));
    case IconIdle:
        return IconFromFiles(QStringLiteral("idle"));
    case IconWarning:
        return IconFromFiles(QStringLiteral("warn"));
    default:
        return {};
    }
}
