// The language of the windows. Captions and box texts are written in Japanese in the source; the
// serial layer's texts that a window shows (why a port cannot be opened) are written in English.
// A language is one catalogue, translations/qira_<language>.ts, which holds that language's
// texts of both: qira_en.ts the English of the captions (and the reasons as written), qira_ja.ts
// the Japanese of the reasons (and the captions as written). The build makes every catalogue
// there is into the program. The desktop's first language picks one (Japanese also under the
// C/POSIX locale, the captions' own language); English when it has none.
//
// A text is marked for Qt's translation tools where it is written, with
// QT_TRANSLATE_NOOP("qira", "...") (written in Japanese) or QT_TRANSLATE_NOOP("ports", "...")
// (in English); the controls translate their captions when they are made, so a caption table
// needs nothing else. What goes over the line (commands, replies, the command line's text) is
// never translated.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

inline constexpr char kTextContext[] = "qira";      // written in Japanese
inline constexpr char kPortTextContext[] = "ports"; // written in English
// The language the captions are written in: its catalogue shows them as they are.
inline constexpr char kCaptionLanguage[] = "ja";

// The desktop's languages in order of preference, as Qt reads them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG): the first of them.
QString FirstUiLanguage();

// The languages of the catalogues built into the program ("en", "ja", ...), in order.
QStringList CatalogueLanguages();

// Installs the catalogue of the desktop's first language, English when it has none. Call before
// the windows are made. Returns the language now in use.
QString UseDesktopLanguage();
// Installs the catalogue of `language` ("de", "ja_JP": the most specific one there is, as Qt
// looks for it), whatever the desktop says; returns whether there was one. Without one (or for
// an empty language) none is installed, and every text shows as its source writes it.
bool UseLanguage(const QString& language);

// `source` in the windows' language ("qira" context); a text without translation as it is.
QString UiText(const QString& source);
// An error message in the windows' language. A message that ends in a number (an error code) is
// translated by its template, "%1" in the number's place, and the number put back.
QString UiMessage(const std::string& message);

// One of the serial layer's English texts ("not present", "in use by cat (PID 4242)", "no device:
// REASON") in the windows' language; a text it does not know as it is.
QString UiPortText(const std::string& text);
// A report's detail ("COM3: /dev/ttyUSB0\nin use by cat (PID 4242)") in the windows' language:
// each line that is one of those texts, or a COM name and one, translated.
QString UiDetailText(const std::string& detail);
