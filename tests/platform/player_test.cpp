// The player's command-line forms: where a run starts (--start-at) and the keys of a
// script (--press). A wrong form is refused with a reason, never taken for another.
#include <gtest/gtest.h>

#include "platform/player.h"

namespace {

const std::vector<std::string> kScenes = {"zoom", "flight", "closing-page"};

TEST(StartPoint, EachFormIsReadAsWhatItSays) {
    using Kind = StartPoint::Kind;
    const struct {
        const char* text;
        Kind kind;
        uint32_t retrace;
        uint16_t position;
        uint16_t row;
    } cases[] = {
        {"0", Kind::Beginning, 0, 0, 0},
        {"3000", Kind::Retrace, 3000, 0, 0},
        {"7:49", Kind::Place, 0, 7, 49}, // no decimal point: a place in the song
        {"0:0", Kind::Place, 0, 0, 0},
        {"1:30.5", Kind::Retrace, 6335, 0, 0}, // 90.5 s x 70
        {"0:00.0", Kind::Beginning, 0, 0, 0},
        {"0:01.25", Kind::Retrace, 87, 0, 0}, // 87.5: the retrace on the screen then
        {"0:00.02", Kind::Retrace, 1, 0, 0},  // 1.4
        {"flight", Kind::Scene, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StartPoint point;
        std::string why;
        ASSERT_TRUE(ParseStartPoint(c.text, kScenes, point, why)) << why;
        EXPECT_EQ(point.kind, c.kind);
        EXPECT_EQ(point.retrace, c.retrace);
        EXPECT_EQ(point.position, c.position);
        EXPECT_EQ(point.row, c.row);
        EXPECT_EQ(point.text, c.text);
    }
}

TEST(StartPoint, WrongFormsAreRefusedWithAReason) {
    const char* cases[] = {"",       "-5",          "12x",   "1234567890", // not a retrace
                           "7:64",   "256:0",       ":3",    "3:",         // not a place
                           "1:5.0",  "1:60.0",      "1:05.", "1:05.x",     // not a time
                           "Flight", "closing page"};                      // not a scene
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        StartPoint point;
        std::string why;
        EXPECT_FALSE(ParseStartPoint(text, kScenes, point, why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(ScriptedPress, KeysAndRetracesAreRead) {
    const struct {
        const char* text;
        bool good;
        PlayerKey key;
        uint32_t retrace;
    } cases[] = {
        {"esc@0", true, PlayerKey::Esc, 0},       {"space@700", true, PlayerKey::Space, 700},
        {".@5", true, PlayerKey::Right, 5},       {",@5", true, PlayerKey::Left, 5},
        {"pgdn@9", true, PlayerKey::PageDown, 9}, {"pageup@9", true, PlayerKey::PageUp, 9},
        {"home@1", true, PlayerKey::Home, 1},     {"space", false, PlayerKey::Esc, 0},
        {"space@", false, PlayerKey::Esc, 0},     {"space@-1", false, PlayerKey::Esc, 0},
        {"enter@3", false, PlayerKey::Esc, 0},    {"SPACE@3", false, PlayerKey::Esc, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedPress press;
        std::string why;
        ASSERT_EQ(ParseScriptedPress(c.text, press, why), c.good);
        if (c.good) {
            EXPECT_EQ(press.key, c.key);
            EXPECT_EQ(press.runRetrace, c.retrace);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

} // namespace
