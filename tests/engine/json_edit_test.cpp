// Saved edits change only the edited values of a file's text, whatever its layout.
#include "engine/data/json_edit.h"

#include <gtest/gtest.h>

namespace sf {
namespace {

using ojson = nlohmann::ordered_json;

// One text, the edits made to it and the exact text expected back, spaces and line breaks
// included.
struct Case {
    const char* what;
    std::string text;
    // An edit names the object by its JSON pointer, then the key and the new value; an empty
    // pointer means the root object.
    std::vector<JsonEdit> edits;
    std::string want;
};

TEST(JsonEdit, ChangesOnlyTheEditedValues) {
    // An indent of 1 puts each member and each array element on its own line, and the ordered type
    // keeps the keys as written. The last row uses this to check that editing a dumped file gives
    // the same text as dumping the changed data.
    const std::string dumped = ojson::parse(R"({"id": "a", "position": [1, 2, 3], "c": {"x": 1.5}})").dump(1);
    // Values that are not edited keep their spelling, such as 12.0, and a new key follows the
    // layout around it: on the same line for an object in one line, on a new line where members
    // have their own.
    const Case cases[] = {
        {"a number in a hand-laid line",
         R"({"objects": [{"id": "a", "layer": 1}, {"id": "b", "layer": 1}]})",
         {{"/objects/1", "layer", 4}},
         R"({"objects": [{"id": "a", "layer": 1}, {"id": "b", "layer": 4}]})"},
        {"a new key goes last on the object's line",
         "{\"objects\": [\n  {\"id\": \"a\", \"name\": \"A\"},\n  {\"id\": \"b\"}\n]}\n",
         {{"/objects/0", "tag", "T"}, {"/objects/0", "layer", 2}},
         "{\"objects\": [\n  {\"id\": \"a\", \"name\": \"A\", \"tag\": \"T\", \"layer\": 2},\n  {\"id\": "
         "\"b\"}\n]}\n"},
        {"a new key in an object of one member per line gets its own line",
         "{\n \"type\": \"Rigidbody\",\n \"mass\": 12.0, \"drag\": [0, 0]\n}\n",
         {{"", "angularDrag", floatValue(0.1f)}, {"", "drag", ojson::array({1, 2})}},
         "{\n \"type\": \"Rigidbody\",\n \"mass\": 12.0, \"drag\": [1, 2],\n \"angularDrag\": 0.1\n}\n"},
        {"an empty object",
         R"({"a": {}, "b": 1})",
         {{"/a", "x", 1}, {"/a", "y", true}},
         R"({"a": {"x": 1, "y": true}, "b": 1})"},
        {"braces and quotes inside strings",
         R"({"s": "a}\"b{", "t": "/", "n": 1})",
         {{"", "n", 2}},
         R"({"s": "a}\"b{", "t": "/", "n": 2})"},
        {"a list laid over lines stays so",
         "{\n  \"p\": [\n    1,\n    2\n  ],\n  \"q\": [0, 0]\n}",
         {{"", "p", ojson::array({3, 4})}},
         "{\n  \"p\": [\n    3,\n    4\n  ],\n  \"q\": [0, 0]\n}"},
        {"the same key twice: the last value", R"({"n": 1})", {{"", "n", 2}, {"", "n", 3}}, R"({"n": 3})"},
        {"a dumped file is dumped again",
         dumped + "\n",
         {{"", "position", ojson::array({1, 2, 4})}, {"/c", "y", floatValue(2.5f)}},
         ojson::parse(R"({"id": "a", "position": [1, 2, 4], "c": {"x": 1.5, "y": 2.5}})").dump(1) + "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editJsonText(c.text, c.edits), c.want) << c.what;
        // Compares the data as well, which also shows that the edited text still parses.
        EXPECT_EQ(ojson::parse(editJsonText(c.text, c.edits)), ojson::parse(c.want)) << c.what;
    }
}

// An edit can add a key but not the object that holds it: a missing object, a number in its place
// and text that breaks off are all refused.
TEST(JsonEdit, RefusesWhatIsNotThere) {
    EXPECT_THROW(editJsonText(R"({"a": 1})", {{"/b", "x", 1}}), std::exception);
    EXPECT_THROW(editJsonText(R"({"a": 1})", {{"/a", "x", 1}}), std::exception) << "not an object";
    EXPECT_THROW(editJsonText(R"({"a": )", {{"", "a", 1}}), std::exception);
}

// Widened to double, 0.1f would print as 0.10000000149011612. The value written is the shortest
// one that still reads back as the same float, and whole numbers keep a ".0".
TEST(JsonEdit, FloatsAreWrittenShortest) {
    EXPECT_EQ(floatValue(0.1f).dump(), "0.1");
    EXPECT_EQ(floatValue(25).dump(), "25.0");
    EXPECT_EQ(floatValue(-1e-5f).dump(), "-1e-05");
    EXPECT_EQ(static_cast<float>(floatValue(1.0f / 3).get<double>()), 1.0f / 3);
}

}  // namespace
}  // namespace sf
