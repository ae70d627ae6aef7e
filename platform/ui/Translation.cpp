/*
 * Keeps at most one Qt translator installed and looks window texts up through it.
 * UseDesktopLanguage and UseLanguage both work through Install, which drops the translator held by
 * catalogue() before it loads another, so after a failed load texts show as their source writes
 * them. UiText looks a text up in a single context, and UiMessage builds on it for messages that
 * end in a number.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>

namespace {

// Built into the program, so an installed tool never misses them: qira_<language>.qm each.
const QString kCatalogues = QStringLiteral(":/translations");
const QString kCatalogueName = QStringLiteral("qira");
const QString kCatalogueSeparator = QStringLiteral("_");

std::unique_ptr<QTranslator>& catalogue() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

void RemoveCatalogue() {
    auto& translator = catalogue();
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
}

// Installs the catalogue Qt finds for the locale (qira_ja_JP.qm, then qira_ja.qm, ...), in place
// of the one installed before; none when there is none.
bool Install(const QLocale& locale) {
    RemoveCatalogue();
    auto loaded = std::make_unique<QTranslator>();
    if (!loaded->load(locale, kCatalogueName, kCatalogueSeparator, kCatalogues))
        return false;
    QCoreApplication::installTranslator(loaded.get());
    // The move changes the owner but not the object's address, so the pointer just given to Qt
    // stays good.
    catalogue() = std::move(loaded);
    return true;
}

} // namespace

QString FirstUiLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QStringLiteral("C") : languages.first();
}

QStringList CatalogueLanguages() {
    const QString prefix = kCatalogueName + kCatalogueSeparator;
    QStringList languages;
    // For "qira_en.qm", mid() drops the five characters of "qira_" and chopped(3) the ".qm", which
    // leaves "en".
    for (const QString& file :
         QDir(kCatalogues).entryList({prefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name))
        languages.append(file.mid(prefix.size()).chopped(3));
    return languages;
}

QString UseDesktopLanguage() {
    const QString first = FirstUiLanguage();
    // Under the C or POSIX locale the captions' own language, as they are written.
    const bool plain = first == QLatin1String("C") || first == QLatin1String("POSIX");
    if (Install(plain ? QLocale(QString::fromLatin1(kCaptionLanguage)) : QLocale(first)))
        return catalogue()->language();
    // The failed Install above has already removed the earlier catalogue. If English fails too,
    // none is left and the answer is an empty string.
    Install(QLocale(QLocale::English));
    return catalogue() ? catalogue()->language() : QString();
}

bool UseLanguage(const QString& language) {
    if (language.isEmpty()) {
        RemoveCatalogue();
        return false;
    }
    return Install(QLocale(language));
}

QString UiText(const QString& source) {
    return QCoreApplication::translate(kTextContext, source.toUtf8().constData());
}

QString UiMessage(const std::string& message) {
    const QString text = QString::fromStdString(message);
    const QString whole = UiText(text);
    if (whole != text)
        return whole;
    // The first group is lazy, so the second gets the whole number with its minus sign: "ErrorCode
    // = -1" splits into "ErrorCode = " and "-1", and "ErrorCode = %1" is looked up.
    static const QRegularExpression coded(QStringLiteral("^(.*?)(-?\\d+)$"));
    const QRegularExpressionMatch match = coded.match(text);
    if (!match.hasMatch())
        return text;
    const QString source = match.captured(1) + QStringLiteral("%1");
    const QString translated = UiText(source);
    // An unchanged template means there is no translation, so the message goes back with its
    // number, not with "%1".
    return translated == source ? text : translated.arg(match.captured(2));
}
