// --describe: what the component reference is made of. Spot checks of each kind of entry against the
// game's own registrations.
#include <nlohmann/json.hpp>

#include "e2e_fixture.h"

namespace sfe {
namespace {

using nlohmann::json;

// Returns a pointer into arr, valid only while the parsed document lives, or null when no entry
// has that name.
const json* byName(const json& arr, const std::string& name) {
    for (const json& e : arr)
        if (e["name"] == name) return &e;
    return nullptr;
}

TEST(Describe, EveryComponentWithItsFieldsDefaultsEnumerationNamesAndOperations) {
    TempDir scratch;
    const RunResult r = runGame("--describe", scratch);
    // Stops before parsing when the program failed, and shows its error output instead.
    ASSERT_EQ(r.code, 0) << r.err;
    const json d = json::parse(r.out);
    const json& comps = d["components"];
    ASSERT_NE(byName(comps, "Rigidbody"), nullptr);  // engine types as well as the game's
    const json* level = byName(comps, "LevelScript");
    ASSERT_NE(level, nullptr);
    // A lower bound, so adding fields to the component does not break the test.
    EXPECT_GE(level->at("fields").size(), 45u);
    EXPECT_TRUE(level->at("published").get<bool>());

    struct FieldCase {
        const char *type, *field, *kind;
        // Null means the default is not compared, while an empty array demands a default that is
        // an empty list.
        json defaultValue;
    };
    const FieldCase fields[] = {
        {"LevelScript", "ThrowForce", "float", 50},
        {"LevelScript", "scenario", "enum", 0},
        {"LevelScript", "CheaterRB", "reference", nullptr},
        {"LevelScript", "colors", "gradient", nullptr},
        {"CameraShake", "Prop", "record", nullptr},
        {"ObjectPooler", "Pools", "list", json::array()},
        {"CollisionDetect", "EnterAction", "calls", json::array()},
        {"MoveTo", "Tag", "string", nullptr},
    };
    for (const FieldCase& c : fields) {
        // Names the case in a failure, such as LevelScript.ThrowForce. A failed ASSERT in the loop
        // ends the whole test, not just this case.
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const json* t = byName(comps, c.type);
        ASSERT_NE(t, nullptr);
        const json* f = byName(t->at("fields"), c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->at("kind"), c.kind);
        if (!c.defaultValue.is_null()) EXPECT_EQ(f->at("default"), c.defaultValue);
    }
    const json& scenario = *byName(level->at("fields"), "scenario");
    // Two pairs that start with strings build a JSON object, so the numeric values appear as the
    // string keys "0" and "1". The outer parentheses keep the commas from splitting the macro's
    // arguments.
    EXPECT_EQ(scenario["names"], (json{{"0", "bensh"}, {"1", "Walking"}}));
    EXPECT_EQ(byName(level->at("fields"), "CheaterRB")->at("type"), "Rigidbody");
    // A record's fields, and a list's element, are described in turn.
    const json& prop = *byName(byName(comps, "CameraShake")->at("fields"), "Prop");
    EXPECT_EQ(byName(prop["fields"], "duration")->at("kind"), "float");
    const json& pools = *byName(byName(comps, "ObjectPooler")->at("fields"), "Pools");
    // The list's element is itself a record with an enum field, so this follows the description
    // through three levels of nesting.
    EXPECT_EQ(pools["element"]["kind"], "record");
    const json* startT = byName(pools["element"]["fields"], "StartT");
    ASSERT_NE(startT, nullptr);
    EXPECT_EQ(startT->at("names"), (json{{"0", "Creation"}, {"1", "FirstFrame"}}));

    // The argument is the kind of value an operation takes, with "none" for one that takes
    // nothing. The five cases below cover one kind each.
    struct OpCase {
        const char *type, *op, *argument;
    };
    for (const OpCase& c :
         {OpCase{"LevelScript", "Slap", "none"}, OpCase{"GameManager", "AddMoney", "int"},
          OpCase{"UpgradeSystem", "Upgrade", "string"}, OpCase{"GiftScript", "Collect", "bool"},
          OpCase{"GameManager", "SetCameraDistance", "float"}}) {
        SCOPED_TRACE(std::string(c.type) + "." + c.op);
        const json* op = byName(byName(comps, c.type)->at("operations"), c.op);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->at("argument"), c.argument);
    }
}

}  // namespace
}  // namespace sfe
