// Hostile values in the settings store (and one runaway throw), played through two real levels of the
// main scene: nothing crashes, wraps or hangs, each bad value costs one log line, progress stays
// sensible and no stored original is lost. The sanitized build runs this table under UBSan.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "reliability/played_world.h"
#include "upgrades/UpgradeSystem.h"

namespace rel {
namespace {

// Plays a table of cases, each seeding a settings database with raw SQL rows before two levels are
// run to the end. The test body writes the rows in the callback it hands to PlayedWorld, then
// steps frames, applying the case's optional tweak once to each new LevelScript. Afterwards it
// gathers the levels, log lines, live settings and upgrade cap into a Played and passes that to
// the case's check. Checks look at the outcome both through the live Settings and, where the
// stored form matters, by reading the file with column().
constexpr int kLevels = 2;
// Two levels take about 1,500 frames; the flight limit alone allows 7,200 a level.
constexpr int kFrameBudget = kLevels * 12000;

// The key and type are pasted between quotes but the value goes in bare, so text must carry its
// own quotes while NULL, x'00ff' and 9e999 (which SQLite reads as infinity) work as written.
struct Row {
    const char* key;
    const char* type;
    const char* value;  // an SQL literal
};

// The first column of every row, as text ("NULL" for null).
std::vector<std::string> column(const std::string& file, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    // Read-only, so a missing file is not created. A failed open or query yields an empty or
    // partial list, which callers notice because they look for exact rows.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql.c_str(),
            [](void* o, int, char** v, char**) {
                // SQL null arrives as a null pointer, from which a std::string must not be built.
                static_cast<std::vector<std::string>*>(o)->push_back(v[0] ? v[0] : "NULL");
                return 0;
            },
            &out, nullptr);
    }
    // Also needed after a failed open, which can still leave a handle; closing null does nothing.
    sqlite3_close(db);
    return out;
}

struct Played {
    std::vector<sf::AutoplayLevel> levels;
    std::vector<std::string> lines;  // the game's log
    std::string store;               // the settings file
    // Refers to the running world's settings, so a Played must not outlive its PlayedWorld.
    sf::Settings& settings;
    int earningCap;  // the scene's highest "Earning" level
    std::vector<std::string> linesWith(const std::string& needle) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.find(needle) != std::string::npos) out.push_back(l);
        return out;
    }
};

struct Case {
    const char* name;
    std::vector<Row> rows;
    void (*tweak)(sf::LevelScript&);  // applied to each level as it appears; may be null
    void (*check)(const Played&);
};

void payoutAtTheEarningCap(const Played& p) {
    ASSERT_EQ(p.linesWith("saved \"Earning\"").size(), 1u);
    ASSERT_GT(p.earningCap, 0);
    // With a cap of 10, a flight of 120 must pay 120 * 11 = 1320. Using the stored 2147483646
    // instead would make the factor INT_MAX and overflow for a distance of 2.
    for (auto& l : p.levels) EXPECT_EQ(l.payout, l.distance * (p.earningCap + 1)) << l.index;
}

void bestIsReplacedByTheFirstFlight(const Played& p) {
    // Must stop here on failure, since the next line indexes the first match.
    ASSERT_EQ(p.linesWith("saved \"bestS\"").size(), 1u);
    EXPECT_NE(p.linesWith("saved \"bestS\"")[0].find("not a flight distance"), std::string::npos);
    int best = 0;
    for (auto& l : p.levels) best = std::max(best, l.distance);
    ASSERT_GT(best, 0);
    // Exact comparison works because distances are whole numbers, which a float holds exactly up
    // to 16,777,216.
    EXPECT_EQ(p.settings.getFloat("bestS"), float(best));
}

const Case kCases[] = {
    {"LevelAtTheTopOfItsRange",
     {{"Level", "int", "2147483647"}},
     nullptr,
     [](const Played& p) {
         // Holds for the second level too: the number must stay at INT_MAX after the first, not
         // step past it.
         for (auto& l : p.levels) EXPECT_EQ(l.index, INT_MAX);
         EXPECT_EQ(p.settings.getInt("Level"), INT_MAX);
     }},
    {"PurseNearTheTopOfItsRange",
     {{"Money", "int", "2147483646"}, {"Slap", "int", "1000"}, {"Earning", "int", "1000"}},  // nothing to buy
     nullptr,
     [](const Played& p) {
         // The purse starts one below INT_MAX, so a payout of 2 already exceeds the range; a
         // wrapped sum would be negative and fail this bound.
         for (auto& l : p.levels) EXPECT_GT(l.purse, 2147483646 - 1000) << "the purse wrapped";
         EXPECT_EQ(p.settings.getInt("Money"), p.levels.back().purse);
     }},
    {"EarningAtTheTopOfItsRange", {{"Earning", "int", "2147483646"}}, nullptr, payoutAtTheEarningCap},
    {"EarningFarAboveItsCap", {{"Earning", "int", "200000000"}}, nullptr, payoutAtTheEarningCap},
    {"SlapFarAboveItsCap",
     {{"Slap", "int", "1000"}},
     nullptr,
     [](const Played& p) {
         ASSERT_EQ(p.linesWith("saved \"Slap\"").size(), 1u);
         for (auto& l : p.levels) EXPECT_LT(l.distance, 2000) << l.index;
     }},
    {"BestIsInfinite", {{"bestS", "float", "9e999"}}, nullptr, bestIsReplacedByTheFirstFlight},
    {"BestIsNaN", {{"bestS", "float", "NULL"}}, nullptr, bestIsReplacedByTheFirstFlight},
    {"BestBeyondAnyFlight", {{"bestS", "float", "3e38"}}, nullptr, bestIsReplacedByTheFirstFlight},
    {"PurseStoredAsAFloat",
     {{"Money", "float", "1400.0"}},
     nullptr,
     [](const Played& p) {
         EXPECT_EQ(
             p.linesWith("'Money' in " + p.store + " holds a float (1400) but is read as an int").size(), 1u);
         // quote() keeps the decimal point, so this tells the original 1400.0 from an integer
         // 1400.
         EXPECT_EQ(
             column(p.store, "SELECT type || ' ' || quote(value) FROM settings_kept WHERE key = 'Money'"),
             std::vector<std::string>{"float 1400.0"});
     }},
    {"UnreadableValues",
     {{"Level", "int", "'eleven'"},
      {"Money", "int", "3000000000"},
      {"Slap", "int", "12.5"},
      {"Earning", "int", "x'00ff'"},
      {"BesctScore", "int", "NULL"}},
     nullptr,
     [](const Played& p) {
         ASSERT_EQ(p.linesWith("ignored 5 unreadable entries").size(), 1u);
         // Each original is still under its key or was copied aside before the key was rewritten.
         const std::string original = "SELECT key || ' ' || type || ' ' || quote(value) FROM ";
         std::vector<std::string> kept = column(p.store, original + "settings_kept");
         // Both tables are searched because a key's original moves only if play rewrote that key.
         for (auto& r : column(p.store, original + "settings")) kept.push_back(r);
         // quote() prints blobs in upper case, so the seeded x'00ff' is expected as X'00FF'.
         for (const char* row : {"Level int 'eleven'", "Money int 3000000000", "Slap int 12.5",
                                 "Earning int X'00FF'", "BesctScore int NULL"})
             EXPECT_NE(std::find(kept.begin(), kept.end(), row), kept.end()) << row << " was lost";
         EXPECT_GT(p.settings.getInt("Money"), 0) << "the payouts were saved";
     }},
    {"RunawayThrow",
     {},
     [](sf::LevelScript& l) {
         l.ThrowForce = 1e9f;
         l.ApplyUpgradeForce = false;
     },
     [](const Played& p) {
         // Out of bounds or still moving at the time limit, depending on how the physics blows up.
         EXPECT_EQ(p.linesWith("treating it as at rest").size(), size_t(kLevels));
         for (auto& l : p.levels) {
             // The bound also keeps the product below within int for any factor up to 21,474.
             EXPECT_LE(std::abs(l.distance), 100000) << l.index;
             EXPECT_EQ(l.payout, l.distance * (l.earningLevel + 1)) << l.index;
         }
     }},
};

class StoredValues : public ::testing::TestWithParam<Case> {};

TEST_P(StoredValues, PlayTwoLevelsWithOneLineEachAndNoWrapHangOrLoss) {
    const Case& c = GetParam();
    PlayedWorld p(kLevels, [&](const std::string& data) {
        // SQLite creates the database file but not its parent directories.
        std::filesystem::create_directories(data);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data + "/settings.sqlite3").c_str(), &db), SQLITE_OK);
        // The value column has no declared type, so SQLite converts nothing on insert: 1400.0
        // stays a real and 'eleven' stays text. An INTEGER column would turn 1400.0 into 1400 and
        // defeat that case.
        std::string sql =
            "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type = 'int' OR "
            "type = 'float' OR type = 'string'), value) WITHOUT ROWID;";
        for (const Row& r : c.rows)
            sql += "INSERT INTO settings VALUES ('" + std::string(r.key) + "', '" + r.type + "', " + r.value +
                   ");";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    });
    sf::World& w = p.world();
    // The last script changed, kept only to compare addresses, so a level is tweaked once and not
    // on every frame.
    sf::LevelScript* tweaked = nullptr;
    int frames = 0;
    while (p.frame()) {
        // Turns a hang into a failure at frame 24,000.
        ASSERT_LT(++frames, kFrameBudget) << "the levels did not finish";
        sf::LevelScript* l = sf::LevelScript::init.get();
        if (c.tweak && l && l != tweaked) {
            c.tweak(*l);
            tweaked = l;
        }
    }
    ASSERT_TRUE(p.player().finished());
    // Tweaked cases are exempt because a runaway throw may blow up the physics.
    if (!c.tweak) {
        EXPECT_EQ(nonFiniteTransform(w), "");
    }
    // Stays 0 if no unit is called "Earning", which payoutAtTheEarningCap rejects.
    int earningCap = 0;
    for (const sf::UpgradUnit& u : sf::UpgradeSystem::init->units)
        if (u.Name == "Earning") earningCap = u.MaxUpgrade;
    c.check({p.player().levels(), w.log().lines(), w.settings().path(), w.settings(), earningCap});
}

// Case names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, StoredValues, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace rel
