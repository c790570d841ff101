// Placeholder so that the test binary builds; the spine's tests land with it.
#include <gtest/gtest.h>

#include "intro/closing_line.h"

TEST(ClosingLine, IsSeventyOneCharactersWithFiveLeadingSpaces) {
    EXPECT_EQ(kClosingLine.size(), 71U);
    EXPECT_EQ(kClosingLine.substr(0, 5), "     ");
    EXPECT_NE(kClosingLine[5], ' ');
}
