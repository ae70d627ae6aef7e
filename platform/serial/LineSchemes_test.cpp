// The two rows of a kind of line: the form of its values, by which the numbering lets a value
// stand for a port, and its scheme, by which the serial layer opens it.
#include "platform/portnames/LineForms.h"
#include "platform/serial/internal/Line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace commapi;

// A form without a scheme would let a COM number stand for what nothing opens; a scheme without a
// form opens what the numbering never lets through.
TEST(LineSchemes, EachFormOfValueHasItsLineAndEachLineItsForm) {
    std::vector<std::string> forms, schemes;
    for (const LineForm& form : LineForms())
        forms.push_back(form.prefix);
    for (const LineScheme& scheme : LineSchemes())
        schemes.push_back(scheme.prefix);
    EXPECT_EQ(schemes, forms);
    for (const LineForm& form : LineForms())
        EXPECT_EQ(std::string(SchemeOf(form).prefix), form.prefix);
}
