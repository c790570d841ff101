// The text table: entry format, separators where the scenes expect them, and lines
// that fit on the screen from the x each scene starts them at.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "intro/closing_line.h"
#include "screen/font.h"
#include "screen/text_table.h"

namespace {

// Sums the font's width for each character, so a text's pixel width is the total of its
// characters' widths and an empty text measures 0.
int32_t TextWidth(std::string_view text) {
    int32_t width = 0;
    for (const char c : text) {
        width += CharacterWidth(c);
    }
    return width;
}

// Entry k, counted from 1, is a separator when its text is empty, that is when its length byte is
// 0; a single space is not a separator.
bool IsSeparator(uint16_t k) {
    return TextEntryText(k).empty();
}

// A line of words drawn one after another from its start x.
struct Line {
    // The pixel x at which the first entry of the line is drawn.
    int32_t startX;
    // First and last entry numbers of the line, both included and counted from 1.
    uint16_t first;
    uint16_t last;
};

} // namespace

TEST(TextTable, EntriesHoldALengthAndUpToFifteenCapitalsOrSpacesThenZeros) {
    // The table is 79 rows of 16 bytes: one length byte and then up to 15 text bytes.
    ASSERT_EQ(sizeof(TextTable), 79U * 16U);
    // Entry numbers start at 1, so entry k is row k - 1.
    for (uint16_t k = 1; k <= kTextEntryCount; ++k) {
        const TextEntry& entry = TextTable[k - 1U];
        ASSERT_LE(entry[0], 15) << "entry " << k;
        for (size_t i = 1; i <= entry[0]; ++i) {
            const char c = static_cast<char>(entry[i]);
            EXPECT_TRUE(c == ' ' || (c >= 'A' && c <= 'Z')) << "entry " << k;
        }
        // Every byte after the text must be 0; for an entry of length 4, bytes 5 to the end of the
        // row are checked.
        for (size_t i = size_t{entry[0]} + 1; i < kTextEntryBytes; ++i) {
            EXPECT_EQ(entry[i], 0) << "entry " << k;
        }
        // The text view must cover exactly as many bytes as the length byte states.
        EXPECT_EQ(TextEntryText(k).size(), entry[0]);
    }
}

TEST(TextTable, SeparatorsStandWhereTheScenesBreakLines) {
    for (uint16_t k = 1; k <= kTextEntryCount; ++k) {
        // Every entry from 74 on is empty, so the table ends in a run of separators.
        const bool separator = k == 5 || k == 9 || k == 15 || k == 19 || k == 25 || k == 30 ||
                               (k >= 34 && k <= 36) || k == 49 || k == 56 || k == 60 || k == 64 ||
                               k == 69 || k >= 74;
        EXPECT_EQ(IsSeparator(k), separator) << "entry " << k;
    }
    // Entries 13 and 48 hold one space, so they take a space's width when drawn and are not line
    // breaks.
    EXPECT_EQ(TextEntryText(13), " ");
    EXPECT_EQ(TextEntryText(48), " ");
}

TEST(TextTable, EveryLineFitsOnTheScreen) {
    // Ranges stop just before a separator. The greetings heading starts at entry 13, the space,
    // and is drawn from x = 1.
    const Line lines[] = {
        {10, 1, 4},   {10, 6, 8},   {10, 10, 12}, // the title
        {1, 13, 14},                              // the greetings heading after the space
        {10, 16, 18}, {10, 20, 24}, {10, 26, 29}, {10, 31, 33},              // greetings
        {0, 50, 55},  {0, 57, 59},  {0, 61, 63},  {0, 65, 68},  {0, 70, 73}, // closing page
    };
    // x starts at the line's start x and grows by each entry's width. With a start of 10 and words
    // totalling 300 pixels, the line ends at 310, which is within the 320-pixel screen.
    for (const Line& line : lines) {
        int32_t x = line.startX;
        for (uint16_t k = line.first; k <= line.last; ++k) {
            x += TextWidth(TextEntryText(k));
        }
        EXPECT_LE(x, 320) << "line of entries " << line.first << " to " << line.last;
    }
}

TEST(TextTable, RandomPlacedWordsAreAtMostOneHundredTwentyPixelsWide) {
    // Entries 37 to 48 are the words placed at random spots, and each must fit within 120 pixels.
    for (uint16_t k = 37; k <= 48; ++k) {
        EXPECT_LE(TextWidth(TextEntryText(k)), 120) << "entry " << k;
    }
}

TEST(TextTable, TitleAndClosingLineNameTheSameIntroAndMakers) {
    std::string title;
    // Separators add nothing to the joined text, so words from neighbouring rows join exactly as
    // stored.
    for (uint16_t k = 1; k <= 12; ++k) {
        title += TextEntryText(k);
    }
    // Only the letters a to z are raised to capitals, so the closing line can be searched with the
    // capital-only names used in the table.
    std::string closing(kClosingLine);
    for (char& c : closing) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (const char* name : {"VURIDER", "NORTHWIND", "NATIVE PORT PARTY"}) {
        EXPECT_NE(title.find(name), std::string::npos) << name;
        EXPECT_NE(closing.find(name), std::string::npos) << name;
    }
}
