#include "CommandLine.h"
#include "ExportApp.h"
#include "HeadlessRun.h"
#include "ProgramLogLines.h"
#include "SessionPlatform.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int UsageError = 1;

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Qt's own options, such as -platform or -style, begin with one dash and have long names;
// they are the window's application's to take.
bool QtOptionGiven(const QStringList& arguments) {
    return std::any_of(arguments.begin() + 1, arguments.end(), [](const QString& argument) {
        return argument.size() > 2 && argument[0] == QLatin1Char('-') &&
               argument[1] != QLatin1Char('-');
    });
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Usage errors, --help and --version answer on the terminal; nothing else runs.
bool Answered(const CommandLine& line, int& exitCode) {
    if (!line.error.isEmpty()) {
        Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n")
                          .arg(QCoreApplication::applicationName(), line.error));
        exitCode = UsageError;
        return true;
    }
    if (line.help) {
        Print(stdout, line.helpText);
    } else if (line.version) {
        Print(stdout, CommandLine::VersionText() + QLatin1Char('\n'));
    } else {
        return false;
    }
    exitCode = EXIT_SUCCESS;
    return true;
}

} // namespace

// Only the window needs a display: the command line and the headless run are answered by
// an application object that does without one. The window's application takes the Qt
// options (-platform and others) out of the arguments before they are read.
int main(int argc, char** argv) {
    const QStringList arguments = Arguments(argc, argv);
    const CommandLine early = CommandLine::Parse(arguments);
    int exitCode = EXIT_SUCCESS;
    if (early.help || early.version || early.headless ||
        (!early.error.isEmpty() && !QtOptionGiven(arguments))) {
        QCoreApplication app(argc, argv);
        const CommandLine line = CommandLine::Parse(app.arguments());
        if (Answered(line, exitCode)) {
            return exitCode;
        }
        const ProgramLogLines logLines;
        return RunHeadless();
    }
    PrepareSessionPlatform();
    CExportApp app(argc, argv);
    const CommandLine line = CommandLine::Parse(app.arguments());
    if (Answered(line, exitCode)) {
        return exitCode;
    }
    app.InitInstance(line.minimized);
    return EXIT_SUCCESS;
}
