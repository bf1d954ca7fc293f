#include "CommandLine.h"

#include "TrayIcon.h"

#include <QCommandLineParser>

QString CommandLine::VersionText() {
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(TrayTip),
                                       QStringLiteral(VELLICOR_VERSION));
}

CommandLine CommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Publishes a periodically refreshed screen picture on the web."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    const QCommandLineOption minimized(
        QStringLiteral("minimized"),
        QStringLiteral("Starts hidden in the notification area (minimised on the taskbar "
                       "where there is none)."));
    const QCommandLineOption headless(
        QStringLiteral("headless"),
        QStringLiteral("Runs the export from the saved settings without a window or display, "
                       "the status log on standard output, until SIGTERM or SIGINT."));
    parser.addOptions({help, version, minimized, headless});

    CommandLine line;
    if (!parser.parse(arguments)) {
        line.error = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        line.error = QStringLiteral("Unexpected argument '%1'.")
                         .arg(parser.positionalArguments().constFirst());
    } else if (parser.isSet(minimized) && parser.isSet(headless)) {
        line.error = QStringLiteral("--minimized and --headless exclude each other.");
    }
    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    line.minimized = parser.isSet(minimized);
    line.headless = parser.isSet(headless);
    line.helpText = parser.helpText();
    return line;
}
