#include "Translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& catalogue() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

bool englishInUse = false;

} // namespace

QString FirstUiLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QStringLiteral("C") : languages.first();
}

bool ShowsSourceTexts(const QString& language) {
    return language == QLatin1String("C") || language == QLatin1String("POSIX") ||
           language == QLatin1String("ja") || language.startsWith(QLatin1String("ja-")) ||
           language.startsWith(QLatin1String("ja_"));
}

bool UseDesktopLanguage() {
    return UseEnglish(!ShowsSourceTexts(FirstUiLanguage()));
}

bool UseEnglish(bool use) {
    auto& translator = catalogue();
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    englishInUse = false;
    auto loaded = std::make_unique<QTranslator>();
    // Built into the program, so an installed tool never misses it. A language is one catalogue,
    // qira_<language>.qm.
    const QString language = use ? QStringLiteral("en") : QStringLiteral("ja");
    if (!loaded->load(QStringLiteral(":/translations/qira_%1.qm").arg(language)))
        return false;
    QCoreApplication::installTranslator(loaded.get());
    translator = std::move(loaded);
    englishInUse = use;
    return use;
}

QString UiText(const QString& source) {
    if (!englishInUse)
        return source;
    return QCoreApplication::translate(kTextContext, source.toUtf8().constData());
}

QString UiMessage(const std::string& message) {
    const QString text = QString::fromStdString(message);
    if (!englishInUse)
        return text;
    const QString whole = UiText(text);
    if (whole != text)
        return whole;
    static const QRegularExpression coded(QStringLiteral("^(.*?)(-?\\d+)$"));
    const QRegularExpressionMatch match = coded.match(text);
    if (!match.hasMatch())
        return text;
    const QString source = match.captured(1) + QStringLiteral("%1");
    const QString translated = UiText(source);
    return translated == source ? text : translated.arg(match.captured(2));
}
