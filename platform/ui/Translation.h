// The language of the windows. Captions and box texts are written in Japanese in the source; an
// English catalogue translates them for every desktop whose first language is not Japanese. The
// serial layer's texts that a window shows (why a port cannot be opened) are written in English;
// a Japanese catalogue translates those for the others. Under Japanese and under the C/POSIX
// locale the captions show the source texts, byte for byte.
//
// A text is marked for Qt's translation tools where it is written, with
// QT_TRANSLATE_NOOP("qira", "...") (written in Japanese) or QT_TRANSLATE_NOOP("ports", "...")
// (in English); the controls translate their captions when they are made, so a caption table
// needs nothing else. What goes over the line (commands, replies, the command line's text) is
// never translated.
#pragma once

#include <QString>

#include <string>

inline constexpr char kTextContext[] = "qira";      // written in Japanese
inline constexpr char kPortTextContext[] = "ports"; // written in English

// The desktop's languages in order of preference, as Qt reads them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG).
QString FirstUiLanguage();
// Whether the windows show their texts as written: Japanese, or the C/POSIX locale.
bool ShowsSourceTexts(const QString& language);

// Installs the English catalogue when the desktop asks for it, the Japanese one otherwise. Call
// before the windows are made. Returns whether English is now in use.
bool UseDesktopLanguage();
// Installs the English (true) or the Japanese (false) catalogue, whatever the desktop says.
bool UseEnglish(bool english);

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
