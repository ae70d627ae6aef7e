// COM names: made one way, read back in any letter case, nothing else taken for one.
#include "ComName.h"

#include <gtest/gtest.h>

TEST(ComName, ReadsBackWhatItMakesAndNothingElse) {
    for (int n = 1; n <= 255; ++n)
        EXPECT_EQ(ComNumberOf(ComName(n)), n);
    EXPECT_EQ(ComName(3), "COM3");
    const struct {
        const char* text;
        int number;
    } rows[] = {
        {"com4", 4},  {"Com12", 12}, {"COM255", 255}, {"COM256", 0},  {"COM0", 0},
        {"COM01", 0}, {"COM", 0},    {"COM1 ", 0},    {" COM1", 0},   {"COM+1", 0},
        {"COM-1", 0}, {"COMX", 0},   {"LPT1", 0},     {"COM1000", 0}, {"", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ComNumberOf(row.text), row.number) << '"' << row.text << '"';
}
