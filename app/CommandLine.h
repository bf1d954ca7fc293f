#pragma once

#include <QString>
#include <QStringList>

// What the program was started with: `vellicor [--minimized | --headless]`, or --help and
// --version, which print and end it.
struct CommandLine {
    // "Vellicor for Korvane 1.6.1": the title and the version record's numbers.
    static QString VersionText();

    // Reads `arguments`, the program's name first. An unknown option or an excess argument
    // leaves its text in `error`.
    static CommandLine Parse(const QStringList& arguments);

    bool help = false;
    bool version = false;
    bool minimized = false;
    bool headless = false;
    QString helpText;
    QString error;
};
