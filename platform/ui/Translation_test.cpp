/*
 * Checks which language the locale variables lead to, and how texts and numbered messages come out
 * in English and Japanese. The first test runs every desktop in a child process, which hands its
 * language back as an exit code: the position in CatalogueLanguages(). The other tests work in the
 * test process itself, where the installed catalogue is shared state, so they choose a language
 * with UseLanguage before they look texts up.
 */
#include "Translation.h"

#include <QCoreApplication>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// In the order of the fields of Desktop, since UseDesktop pairs names and values by index.
const char* const kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

struct Desktop {
    const char* Language; // LANGUAGE
    const char* All;      // LC_ALL
    const char* Messages; // LC_MESSAGES
    const char* Lang;     // LANG
    const char* Wanted;   // the language whose catalogue it asks for
};

// Sets the locale variables for one case; nullptr leaves a variable unset.
void UseDesktop(const Desktop& d) {
    const char* values[] = {d.Language, d.All, d.Messages, d.Lang};
    for (int i = 0; i < 4; ++i) {
        if (values[i] != nullptr)
            setenv(kLocaleVariables[i], values[i], 1);
        else
            unsetenv(kLocaleVariables[i]);
    }
}

} // namespace

// Qt reads the desktop's language once per process, so each case runs in a fresh one.
TEST(Translation, TheFirstLanguagesCatalogueJapaneseUnderCAndEnglishWithoutOne) {
    // In this style the child starts the test program anew and runs this test up to its own
    // EXPECT_EXIT, so it does not inherit a locale that Qt has already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string saved[4];
    // Tells an unset variable from an empty one, so that each can be put back as it was.
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        const char* value = std::getenv(kLocaleVariables[i]);
        had[i] = value != nullptr;
        saved[i] = had[i] ? value : "";
    }
    // A language without a catalogue gets English.
    const Desktop cases[] = {
        {nullptr, nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", "ja"},
        {nullptr, nullptr, nullptr, "C", "ja"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "ja"},
        {nullptr, "POSIX", nullptr, nullptr, "ja"},
        {nullptr, nullptr, nullptr, nullptr, "ja"},
        {"en", nullptr, nullptr, "ja_JP.UTF-8", "en"},
        {"ja", nullptr, nullptr, "en_US.UTF-8", "ja"},
        {nullptr, "ja_JP.UTF-8", nullptr, "en_US.UTF-8", "ja"},
        {nullptr, nullptr, "en_GB.UTF-8", "C.UTF-8", "en"},
    };
    const QStringList languages = CatalogueLanguages();
    for (const Desktop& d : cases) {
        // Set in the parent, so that the child has the variables from its very start, before Qt
        // can read them.
        UseDesktop(d);
        const QString wanted = QString::fromLatin1(d.Wanted);
        // With just "en" and "ja" built in, a ja_JP desktop expects 1, and a de_DE one falls back
        // to "en" and expects 0.
        const int expected = static_cast<int>(
            languages.indexOf(languages.contains(wanted) ? wanted : QStringLiteral("en")));
        // A language that is not in the list has index -1, which arrives as exit status 255 and so
        // does not pass for a small index.
        EXPECT_EXIT(std::exit(static_cast<int>(CatalogueLanguages().indexOf(UseDesktopLanguage()))),
                    testing::ExitedWithCode(expected), "")
            << (d.Language ? d.Language : "-") << " " << (d.All ? d.All : "-") << " "
            << (d.Messages ? d.Messages : "-") << " " << (d.Lang ? d.Lang : "-");
    }
    for (int i = 0; i < 4; ++i) {
        if (had[i])
            setenv(kLocaleVariables[i], saved[i].c_str(), 1);
        else
            unsetenv(kLocaleVariables[i]);
    }
}

TEST(Translation, TextsWithoutTranslationStayAsTheyAre) {
    ASSERT_TRUE(UseLanguage("en"));
    EXPECT_EQ(UiText(QString::fromUtf8("確認")), QStringLiteral("Query"));
    EXPECT_EQ(UiText(QStringLiteral("#:GR#")), QStringLiteral("#:GR#"));
    EXPECT_EQ(UiText(QStringLiteral("COM1")), QStringLiteral("COM1"));
    ASSERT_TRUE(UseLanguage("ja"));
    EXPECT_EQ(UiText(QString::fromUtf8("確認")), QString::fromUtf8("確認"));
    // An empty language takes the Japanese catalogue out and reports false; the caption then comes
    // back as its own source text.
    EXPECT_FALSE(UseLanguage(QString()));
    EXPECT_EQ(UiText(QString::fromUtf8("確認")), QString::fromUtf8("確認"));
}

TEST(Translation, BoxTextsInEnglishKeepTheirCodes) {
    // The rows with -1, 0 and 1234 go through a template with "%1", the two sentences without a
    // number are looked up whole, and the last row ends in a number but has no template, so it
    // must come back untouched.
    struct Case {
        const char* message;
        const char* english;
    } cases[] = {
        {"オープンエラー ErrorCode = -1", "Open error ErrorCode = -1"},
        {"入出力エラー ErrorCode = 0", "I/O error ErrorCode = 0"},
        {"入出力エラー ErrorCode = 1234", "I/O error ErrorCode = 1234"},
        {"通信が開始されていない。", "Communication has not been started"},
        {"送信データ長が長すぎる。", "The command is too long to send"},
        {"something else 5", "something else 5"},
    };
    ASSERT_TRUE(UseLanguage("en"));
    for (const Case& c : cases)
        EXPECT_EQ(UiMessage(c.message), QString::fromUtf8(c.english)) << c.message;
    ASSERT_TRUE(UseLanguage("ja"));
    for (const Case& c : cases)
        EXPECT_EQ(UiMessage(c.message), QString::fromUtf8(c.message));
}

// Every catalogue the build made is in the program and loads; English and Japanese at least.
TEST(Translation, EveryCatalogueIsBuiltInAndLoads) {
    const QStringList languages = CatalogueLanguages();
    EXPECT_TRUE(languages.contains(QStringLiteral("en")));
    EXPECT_TRUE(languages.contains(QStringLiteral("ja")));
    for (const QString& language : languages)
        EXPECT_TRUE(UseLanguage(language)) << language.toStdString();
    // Leaves no catalogue installed for whatever runs next in this process.
    UseLanguage(QString());
}
