// A native Wayland window that tells on standard output whether the compositor has it active
// ("active", "inactive", one line at each change), and that acts as a launcher: at the line
// "token" on standard input it answers "token " and a token the compositor gave it for its own
// surface and the last input.  vellicor_wayland_focus_probe TITLE
#include "WaylandWindowActivation.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

class ProbeWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0x336699));
    }
};

void Say(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    ProbeWindow window;
    window.setTitle(QString::fromLocal8Bit(argv[1]));
    window.resize(400, 300);
    QObject::connect(&window, &QWindow::activeChanged,
                     [&window] { Say(window.isActive() ? "active" : "inactive"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&window, &input] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0) {
            input.setEnabled(false);
            return;
        }
        Say("token " + QByteArray::fromStdString(WaylandWindowActivation::RequestToken(&window)));
    });
    window.show();
    return app.exec();
}
