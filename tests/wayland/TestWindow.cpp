// A window of one known colour for the Wayland desktop tests, native (QT_QPA_PLATFORM=wayland)
// or through XWayland (xcb):  vellicor_wayland_test_window TITLE RRGGBB
#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QWidget>

namespace {

class SolidWindow : public QWidget {
public:
    explicit SolidWindow(QColor color) : color(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }

private:
    QColor color;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    SolidWindow window(QColor(QStringLiteral("#%1").arg(QString::fromLocal8Bit(argv[2]))));
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
