#include "IniText.h"

#include <QStringList>

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void AppendHexEscape(QByteArray& out, unsigned char byte) {
    out += "\\x";
    out += QByteArray::number(byte, 16);
}

// One value's bytes, escaped as the INI reader undoes it. A "\x" escape takes every hex digit
// after it, so a hex digit right behind one is escaped too. `latin1` bytes stand for the
// characters of the same code (a byte array's), so none above 0x7e may stand as it is; other
// text is UTF-8, written as it is. Quoted where a separator or an outer space would be lost.
void AppendEscaped(QByteArray& out, const QByteArray& value, bool latin1) {
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool afterHexEscape = false;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=') {
            needsQuotes = true;
        }
        if (afterHexEscape && IsHexDigit(c)) {
            AppendHexEscape(out, byte);
            continue;
        }
        afterHexEscape = false;
        switch (c) {
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += c;
            break;
        default:
            if (byte < 0x20 || byte == 0x7f || (latin1 && byte > 0x7f)) {
                AppendHexEscape(out, byte);
                afterHexEscape = true;
            } else {
                out += c;
            }
        }
    }
    if (needsQuotes ||
        (out.size() > start && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A text that begins with "@" would read as a value of another type: its "@" is doubled.
QByteArray TextBytes(const QString& text) {
    return (text.startsWith(QLatin1Char('@')) ? QStringLiteral("@") + text : text).toUtf8();
}

// False for a type the file cannot hold as this program reads it back.
bool AppendValue(QByteArray& out, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        AppendEscaped(out, TextBytes(value.toString()), false);
        return true;
    case QMetaType::QByteArray:
        AppendEscaped(out, "@ByteArray(" + value.toByteArray() + ')', true);
        return true;
    case QMetaType::QStringList: {
        const QStringList texts = value.toStringList();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i > 0) {
                out += ", ";
            }
            AppendEscaped(out, TextBytes(texts[i]), false);
        }
        return true;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out += value.toString().toLatin1();
        return true;
    default:
        return false;
    }
}

// Letters, digits and "_-." stand as they are; "/" (a deeper key) is written "\"; every other
// character as "%XX", or "%UXXXX" beyond Latin-1.
QByteArray EscapedKey(const QString& key) {
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else if (c <= 0xff) {
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        } else {
            out += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
        }
    }
    return out;
}

// A section's header; a section that is really called "General" is told from the top level.
QByteArray SectionHeader(const QString& section) {
    if (section.isEmpty()) {
        return "[General]\n";
    }
    const QByteArray name = EscapedKey(section);
    return '[' + (name == "General" ? "%General" : name) + "]\n";
}

} // namespace

QByteArray IniText(const QMap<QString, QVariant>& values) {
    // Top-level keys first, then each section in turn.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        const qsizetype slash = value.key().indexOf(QLatin1Char('/'));
        if (slash < 0) {
            sections[QString()].insert(value.key(), value.value());
        } else {
            sections[value.key().left(slash)].insert(value.key().mid(slash + 1), value.value());
        }
    }
    QByteArray text;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (!text.isEmpty()) {
            text += '\n';
        }
        text += SectionHeader(section.key());
        for (auto value = section->cbegin(); value != section->cend(); ++value) {
            QByteArray line = EscapedKey(value.key()) + '=';
            if (AppendValue(line, value.value())) {
                text += line + '\n';
            }
        }
    }
    return text;
}
