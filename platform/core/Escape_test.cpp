#include "Escape.h"

#include <gtest/gtest.h>

// What each form leaves as it is and what it escapes: a control byte, a backslash, DEL, UTF-8 and
// a byte that is no UTF-8.
TEST(Escape, EachFormEscapesWhatItsPlaceCannotHold) {
    struct Row {
        Escape form;
        std::string text;
        std::string shown;
    };
    const std::string text = "a\r\\\x7F\xE7\xA2\xBA\xFF#";
    const Row rows[] = {
        {Escape::Bytes, text, "a\\x0D\\\\\\x7F\\xE7\\xA2\\xBA\\xFF#"},
        {Escape::Text, text, "a\\x0D\\\\\\x7F\xE7\xA2\xBA\xFF#"},
        {Escape::Message, text, "a\\x0D\\\\x7F\xE7\xA2\xBA\xFF#"},
        {Escape::Bytes, "#:GR#", "#:GR#"},
        {Escape::Bytes, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(Escaped(row.text, row.form), row.shown);
    }
}

// The limit applies to what the form writes, escapes included; under 8 it keeps all.
TEST(Escape, TheLimitCountsTheEscapes) {
    const std::string ten(10, '\x01');
    EXPECT_EQ(Escaped(ten, Escape::Bytes, 11), "\\x01…\\x01");
    EXPECT_EQ(Escaped(ten, Escape::Bytes, 7), Escaped(ten, Escape::Bytes));
    EXPECT_EQ(Escaped(ten, Escape::Bytes).size(), 40u);
}
