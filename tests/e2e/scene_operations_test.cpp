// What scenes can call: every operation designers bind to a control or an animation event resolves by
// name, with the argument kind the binding carries.
#include <gtest/gtest.h>

#include "platform/engine.h"

namespace sfe {
namespace {

using sf::Arg;

// Lookup goes through the static sf::World::findType, so no world, scene or frame is needed; names
// and argument kinds are compared and no operation is called.
TEST(SceneOperations, EveryBindableOperationResolvesWithItsArgumentKind) {
    struct Case {
        const char *type, *method;
        Arg::Kind arg;
    };
    // A row is keyed by type and method together, since one method name can differ in kind:
    // Collect takes None on GameManager and LevelScript but Bool on GiftScript. The table is kept
    // by hand, so a new operation is checked only once it has a row here.
    const Case cases[] = {
        {"GameManager", "MainMenu", Arg::Kind::None},
        {"GameManager", "StartGame", Arg::Kind::None},
        {"GameManager", "BeginPlaying", Arg::Kind::None},
        {"GameManager", "Lose", Arg::Kind::None},
        {"GameManager", "Win", Arg::Kind::None},
        {"GameManager", "Pause", Arg::Kind::None},
        {"GameManager", "Resume", Arg::Kind::None},
        {"GameManager", "NextLevel", Arg::Kind::None},
        {"GameManager", "Back", Arg::Kind::None},
        {"GameManager", "Collect", Arg::Kind::None},
        {"GameManager", "AddScore", Arg::Kind::Int},
        {"GameManager", "AddMoney", Arg::Kind::Int},
        {"GameManager", "AddLevelMoney", Arg::Kind::Int},
        {"GameManager", "Vibrate", Arg::Kind::Int},
        {"GameManager", "PlaySound", Arg::Kind::String},
        {"GameManager", "ShowedPrizeOpened", Arg::Kind::Bool},
        {"GameManager", "SetCameraDistance", Arg::Kind::Float},
        {"GameManager", "SetCameraFollowType", Arg::Kind::Int},
        {"LevelScript", "Slap", Arg::Kind::None},
        {"LevelScript", "Collect", Arg::Kind::None},
        {"LevelScript", "PayOut", Arg::Kind::None},
        {"UpgradeSystem", "Show", Arg::Kind::String},
        {"UpgradeSystem", "Hide", Arg::Kind::String},
        {"UpgradeSystem", "Upgrade", Arg::Kind::String},
        {"GiftScript", "Collect", Arg::Kind::Bool},
        {"AudioSystem", "PlaySound", Arg::Kind::String},
        {"GameColorPalette", "SetPalette", Arg::Kind::Int},
        {"CameraShake", "Shake", Arg::Kind::None},
        {"DataSystem", "ClearData", Arg::Kind::Int},
    };
    for (const Case& c : cases) {
        const sf::TypeDesc* t = sf::World::findType(c.type);
        // Must be an ASSERT, because t is dereferenced next. It ends the whole test, so one
        // unknown type leaves the later rows unchecked.
        ASSERT_TRUE(t) << c.type;
        const sf::MethodDesc* m = t->method(c.method);
        ASSERT_TRUE(m) << c.type << "." << c.method << " is not reachable from data";
        // A wrong kind leaves the pointers usable, so EXPECT lets the loop go on: several
        // mismatches show up in one run, each labelled like "GiftScript.Collect".
        EXPECT_EQ(m->arg, c.arg) << c.type << "." << c.method;
    }
}

}  // namespace
}  // namespace sfe
