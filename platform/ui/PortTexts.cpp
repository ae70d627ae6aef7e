// The serial layer's texts that a window shows, written there in English: why a port cannot be
// opened, in the COM choices' tips and beneath an open error. Every catalogue
// (translations/qira_<language>.ts) translates them, English as they are; "%1" stands for what
// the serial layer puts in (a group, a program, another reason), which stays as it is or is
// translated in its turn. A text not listed here shows in English.
#include "Translation.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

const char* const kPortTexts[] = {
    QT_TRANSLATE_NOOP("ports", "not present"),
    QT_TRANSLATE_NOOP("ports", "not a serial line"),
    QT_TRANSLATE_NOOP("ports", "no permission"),
    QT_TRANSLATE_NOOP("ports", "no permission: join group %1"),
    QT_TRANSLATE_NOOP("ports", "no permission: you are in group %1, log out and in again"),
    QT_TRANSLATE_NOOP("ports", "in use"),
    QT_TRANSLATE_NOOP("ports", "in use by another program"),
    QT_TRANSLATE_NOOP("ports", "in use by %1"),
    QT_TRANSLATE_NOOP("ports", "no device: %1"),
    QT_TRANSLATE_NOOP("ports", "no ports-file line, built-in port or adapter has this number"),
    QT_TRANSLATE_NOOP("ports", "no such host"),
    QT_TRANSLATE_NOOP("ports", "no answer within 3 s (name lookup and connect)"),
    QT_TRANSLATE_NOOP("ports", "the name could not be looked up just now (try again)"),
    QT_TRANSLATE_NOOP("ports", "not tcp:HOST:PORT"),
    // A COMn variable that cannot be a port: "%1" is the variable as set, "%2" the reason.
    QT_TRANSLATE_NOOP("ports", "the variable %1 cannot be used: %2"),
    QT_TRANSLATE_NOOP("ports", "the path holds a control character"),
    QT_TRANSLATE_NOOP("ports", "expected tcp:HOST:PORT"),
    QT_TRANSLATE_NOOP("ports", "the TCP port must be a number from 1 to 65535"),
    QT_TRANSLATE_NOOP("ports", "the path must be absolute or tcp:HOST:PORT"),
    QT_TRANSLATE_NOOP("ports", "the path is longer than %1 bytes"),
    // Why a line that was open is gone, and what the box that tells it adds.
    QT_TRANSLATE_NOOP("ports", "the device is gone"),
    QT_TRANSLATE_NOOP("ports", "the server cannot be reached"),
    QT_TRANSLATE_NOOP("ports", "the network to the server is down"),
    QT_TRANSLATE_NOOP("ports",
                      "the server stopped answering (keep-alive probes or data unanswered)"),
    QT_TRANSLATE_NOOP("ports", "the connection was aborted"),
    QT_TRANSLATE_NOOP("ports", "the connection is gone"),
    QT_TRANSLATE_NOOP("ports", "the line hung up (adapter unplugged, or the far end closed)"),
    QT_TRANSLATE_NOOP("ports", "the far end closed the line"),
    QT_TRANSLATE_NOOP("ports", "the server reset the connection"),
    QT_TRANSLATE_NOOP("ports", "the connection was shut down"),
    QT_TRANSLATE_NOOP("ports", "the server closed the connection"),
    QT_TRANSLATE_NOOP("ports", "nothing more is sent on this line"),
    // "%1" is the command that was not sent, as the user wrote it.
    QT_TRANSLATE_NOOP("ports", "not sent: %1"),
};

QString Translate(const char* source) {
    return QCoreApplication::translate(kPortTextContext, source);
}

QString Translated(const QString& text, int depth) {
    const QByteArray utf8 = text.toUtf8();
    for (const char* source : kPortTexts)
        if (utf8 == source)
            return Translate(source);
    if (depth == 0)
        return text;
    for (const char* source : kPortTexts) {
        const QString pattern = QString::fromUtf8(source);
        const qsizetype at = pattern.indexOf(QLatin1String("%1"));
        if (at < 0)
            continue;
        // "%2", where there is one, is the reason, translated in its turn; "%1" is then what the
        // user gave, kept as it is.
        const qsizetype second = pattern.indexOf(QLatin1String("%2"));
        const QString head = pattern.left(at);
        const QString middle = second < 0 ? QString() : pattern.mid(at + 2, second - at - 2);
        const QString tail = pattern.mid(second < 0 ? at + 2 : second + 2);
        if (text.size() <= head.size() + middle.size() + tail.size() || !text.startsWith(head) ||
            !text.endsWith(tail))
            continue;
        const QString inside = text.mid(head.size(), text.size() - head.size() - tail.size());
        if (second < 0)
            return Translate(source).arg(Translated(inside, depth - 1));
        const qsizetype split = inside.indexOf(middle);
        if (split <= 0)
            continue;
        return Translate(source).arg(inside.left(split),
                                     Translated(inside.mid(split + middle.size()), depth - 1));
    }
    return text;
}

} // namespace

QString UiPortText(const std::string& text) {
    // Deep enough for "no device: " and a reason; an argument is never nested further.
    return Translated(QString::fromStdString(text), 2);
}

QString UiDetailText(const std::string& detail) {
    QStringList lines = QString::fromStdString(detail).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // "COM3: REASON" where there is no device to name.
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        const QString name = line.left(colon);
        if (colon > 0 && !name.contains(QLatin1Char(' ')) && !name.contains(QLatin1Char('/')))
            line = name + QLatin1String(": ") + UiPortText(line.mid(colon + 2).toStdString());
        else
            line = UiPortText(line.toStdString());
    }
    return lines.join(QLatin1Char('\n'));
}
