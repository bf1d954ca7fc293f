#include "WaylandTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstring>
#include <thread>

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TestWindow::TestWindow(const QString& title, const QString& color, const QString& platform)
    : process(std::make_unique<QProcess>()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // The compositor draws no frame either (sway: default_border none).
    environment.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationDirPath() +
                       QStringLiteral("/vellicor_wayland_test_window"),
                   {title, color});
}

TestWindow::~TestWindow() {
    Close();
}

void TestWindow::Close() {
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(30000);
    }
}

namespace {

QByteArray Run(const QString& program, const QStringList& arguments, bool* succeeded = nullptr) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    if (succeeded) {
        *succeeded =
            finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    return process.readAllStandardOutput();
}

QJsonObject FindNode(const QJsonObject& node, const QString& title) {
    if (node.value(QStringLiteral("name")).toString() == title &&
        node.contains(QStringLiteral("pid"))) {
        return node;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = FindNode(child.toObject(), title);
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    return {};
}

std::uint32_t Long(const QByteArray& bytes, int at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

QJsonObject SwayWindow(const QString& title) {
    const QByteArray tree =
        Run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    return FindNode(QJsonDocument::fromJson(tree).object(), title);
}

bool SwayCommand(const QStringList& arguments) {
    bool succeeded = false;
    Run(QStringLiteral("swaymsg"), arguments, &succeeded);
    return succeeded;
}

QImage GrimPicture(const QString& output) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("grim.png"));
    bool succeeded = false;
    Run(QStringLiteral("grim"), {QStringLiteral("-o"), output, path}, &succeeded);
    if (!succeeded) {
        return {};
    }
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

QImage ReadCaptureFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 54 || !bytes.startsWith("BM") || Long(bytes, 10) != 54 ||
        (Long(bytes, 26) >> 16) != 32 || Long(bytes, 30) != 0) {
        return {};
    }
    const int width = static_cast<int>(Long(bytes, 18));
    const int height = static_cast<int>(Long(bytes, 22));
    if (width <= 0 || height <= 0 || bytes.size() != 54 + qsizetype{4} * width * height ||
        Long(bytes, 2) != static_cast<std::uint32_t>(bytes.size())) {
        return {};
    }
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Bottom row first; blue, green, red and an unused byte a pixel.
        const char* row = bytes.constData() + 54 + qsizetype{4} * width * (height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto* pixel = reinterpret_cast<const unsigned char*>(row + 4 * x);
            out[x] = qRgb(pixel[2], pixel[1], pixel[0]);
        }
    }
    return picture;
}

bool IsSolid(const QImage& picture, QRgb rgb) {
    if (picture.isNull()) {
        return false;
    }
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if ((picture.pixel(x, y) & 0xFFFFFF) != (rgb & 0xFFFFFF)) {
                return false;
            }
        }
    }
    return true;
}
