// Records by field name: unknown keys ignored, absent keys keep defaults, errors name the place.
#include <gtest/gtest.h>

#include "platform/json/record.h"

using namespace platform;

namespace {
// Reads JSON text into two nested records whose fields are listed by name, then checks the
// defaults, the error text and a write-then-read round trip.
struct Inner {
    int x = 0;
    int y = 0;
};
WRIGGLE_RECORD(Inner, x, y)
struct Outer {
    // The defaults differ from zero and empty, so a key that was absent can be told from one that
    // was read.
    int id = -1;
    std::string name = "none";
    std::vector<Inner> items;
};
WRIGGLE_RECORD(Outer, id, name, items)
}  // namespace

TEST(JsonRecord, UnknownKeysIgnoredAbsentKeysKeepDefaults) {
    std::string error;
    auto r =
        ReadRecord<Outer>(R"({"id": 7, "extra": [1, 2], "items": [{"x": 3}, {"y": 4, "z": 9}]})", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->id, 7);
    EXPECT_EQ(r->name, "none");
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(r->items[0].x, 3);
    EXPECT_EQ(r->items[0].y, 0);
    EXPECT_EQ(r->items[1].y, 4);
}

TEST(JsonRecord, MalformedTextNamesLineAndColumn) {
    std::string error;
    // The brace stands where a value is due. Two spaces, the quoted name, the colon and a space
    // fill columns 1 to 10 of the second line, which puts it at column 11.
    auto r = ReadRecord<Outer>("{\"id\": 7,\n  \"name\": }", &error);
    EXPECT_FALSE(r);
    EXPECT_NE(error.find("line 2, column 11"), std::string::npos) << error;
}

TEST(JsonRecord, WrongTypeIsAnErrorNotACrash) {
    std::string error;
    EXPECT_FALSE(ReadRecord<Outer>(R"({"id": "seven"})", &error));
    EXPECT_FALSE(error.empty());
}

TEST(JsonRecord, WriteThenReadRoundTrip) {
    Outer o{3, "a", {{1, 2}}};
    std::string error;
    auto back = ReadRecord<Outer>(WriteRecord(o, true), &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->items[0].y, 2);
    EXPECT_EQ(back->name, "a");
}

// The nesting limit, checked in one pass before the parse: every reader refuses the same texts.
TEST(JsonRecord, NestingDeeperThanTheLimitIsRefusedWhereverItStands) {
    auto nested = [](int depth, const std::string& inside = "") {
        return std::string(depth, '[') + inside + std::string(depth, ']');
    };
    struct Case {
        std::string text;
        bool refused;
    } cases[] = {
        {nested(64), false},
        {nested(64, "1"), false},
        {nested(65), true},
        {"{\"a\":" + nested(63) + "}", false},
        {"{\"a\":" + nested(64) + "}", true},
        // Brackets inside strings, also after escaped quotes, are text.
        {"[\"" + std::string(100, '[') + "\"]", false},
        {"[\"\\\"" + std::string(100, '{') + "\"]", false},
        {"[\"\\\\\"," + nested(64) + "]", true},
        // Closing brackets beyond the opened ones do not lower the count below zero.
        {"]]]]" + nested(65), true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(limits::NestingBeyond(c.text) != std::string_view::npos, c.refused) << c.text;
        std::string error;
        auto j = ParseJson(c.text, &error);
        if (c.refused) {
            EXPECT_EQ(error, "nested deeper than 64 levels") << c.text;
        } else if (c.text[0] != ']') {
            EXPECT_TRUE(j.has_value()) << c.text << ": " << error;
        }
    }
}
