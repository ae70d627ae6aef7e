// The language of the windows. Captions and box texts are written in Japanese in the source; an
// English translation is offered to every desktop whose first language is not Japanese. Under
// Japanese and under the C/POSIX locale the windows show the source texts, byte for byte.
//
// A text is marked for Qt's translation tools where it is written, with
// QT_TRANSLATE_NOOP("qira", "..."); the controls translate their captions when they are made, so
// a caption table needs nothing else. What goes over the line (commands, replies, the command
// line's text) is never translated.
#pragma once

#include <QString>

#include <string>

inline constexpr char kTextContext[] = "qira";

// The desktop's languages in order of preference, as Qt reads them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG).
QString FirstUiLanguage();
// Whether the windows show their texts as written: Japanese, or the C/POSIX locale.
bool ShowsSourceTexts(const QString& language);

// Installs the English translation when the desktop asks for it; otherwise removes any. Call
// before the windows are made. Returns whether English is now in use.
bool UseDesktopLanguage();
// Installs (true) or removes (false) the English translation, whatever the desktop says.
bool UseEnglish(bool english);

// `source` in the windows' language ("qira" context); a text without translation as it is.
QString UiText(const QString& source);
// An error message in the windows' language. A message that ends in a number (an error code) is
// translated by its template, "%1" in the number's place, and the number put back.
QString UiMessage(const std::string& message);
