#include "CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, RoundTripsAndReplacements) {
    struct Case {
        std::string utf8;
        std::string ansi;
    } both[] = {
        {"#:GR#", "#:GR#"},
        {"", ""},
        {"アンサ", "\x83\x41\x83\x93\x83\x54"},
        {"ﾟ", "\xDF"}, // the LX200 degree byte shows as the half-width semi-voiced mark
        {"+35ﾟ00:00#", "+35\xDF"
                       "00:00#"},
        {"：＆ＲＥＳＥＴ", "\x81\x46\x81\x95\x82\x71\x82\x64\x82\x72\x82\x64\x82\x73"},
        {"①", "\x87\x40"}, // a Windows extension Shift JIS proper lacks
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : both) {
        EXPECT_EQ(ToAnsi(c.utf8), c.ansi) << c.utf8;
        EXPECT_EQ(FromAnsi(c.ansi), c.utf8) << c.utf8;
    }
    EXPECT_EQ(ToAnsi("a😀b"), "a?b"); // not in the code page
}

TEST(CodePage, BadBytesBecomeReplacementsAndHideNothing) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string ansi;
        std::string utf8;
    } cases[] = {
        {"\x80"
         "abc",
         r + "abc"},                // undefined single byte
        {"ab\x83", "ab" + r},       // lead byte cut off at the end
        {"\x83\x41\x83", "ア" + r}, // a whole character, then half of one
        {"\xFF\xFD"
         "1#",
         r + r + "1#"}, // bytes no character starts with
        {"\x81\x7F"
         "x",
         r + "\x7F"
             "x"}, // lead byte with an invalid trail: trail kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromAnsi(c.ansi), c.utf8);
}
