// A damaged or unusable settings store: the game starts, says so in one line, keeps the damaged
// file aside byte for byte, and plays a level (which a fresh store then saves).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "reliability/game_process.h"

namespace rel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> playOneLevel(const std::string& data) {
    return {"--headless", "--autoplay", "--levels", "1", "--data-dir", data};
}

// A real store of a player who finished one level.
void makeStore(const TempDir& dir, const std::string& data) {
    Outcome o = run({playOneLevel(data), dir / "make.txt"});
    ASSERT_EQ(o.exitCode, 0) << o.output;
    ASSERT_FALSE(fs::exists(data + "/settings.sqlite3-wal")) << "a clean exit folds the log";
}

std::string sqliteFile(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return readFile(path);
}

std::string query(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql,
            [](void* o, int, char** v, char**) {
                *static_cast<std::string*>(o) += v[0] ? v[0] : "NULL";
                return 0;
            },
            &out, nullptr);
    }
    sqlite3_close(db);
    return out;
}

struct Damage {
    const char* name;
    // Writes the damaged store into `data` and returns its bytes.
    std::string (*make)(const TempDir& dir, const std::string& data);
};

const Damage kDamages[] = {
    {"RandomBytes",
     [](const TempDir&, const std::string& data) {
         std::mt19937 rng(7);
         std::string bytes(16384, '\0');
         for (char& c : bytes) c = static_cast<char>(rng());
         fs::create_directories(data);
         writeFile(data + "/settings.sqlite3", bytes);
         return bytes;
     }},
    {"TruncatedMidPage",
     [](const TempDir& dir, const std::string& data) {
         makeStore(dir, data);
         const std::string f = data + "/settings.sqlite3";
         fs::resize_file(f, fs::file_size(f) / 2 + 100);
         return readFile(f);
     }},
    {"TruncatedHeader",
     [](const TempDir& dir, const std::string& data) {
         makeStore(dir, data);
         const std::string f = data + "/settings.sqlite3";
         fs::resize_file(f, 60);
         return readFile(f);
     }},
    {"ForeignSchema",
     [](const TempDir&, const std::string& data) {
         fs::create_directories(data);
         return sqliteFile(data + "/settings.sqlite3",
                           "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);"
                           "INSERT INTO users (name) VALUES ('someone else''s data');");
     }},
};

class DamagedStore : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStore, IsMovedAsideUntouchedWithOneLineAndTheGamePlaysOnAFreshStore) {
    TempDir dir;
    const std::string data = dir / "data";
    const std::string damaged = GetParam().make(dir, data);
    if (HasFatalFailure()) return;

    Outcome o = run({playOneLevel(data), dir / "log.txt"});
    EXPECT_EQ(o.exitCode, 0) << o.output;
    const auto lines = linesWith(o.output, "settings:");
    ASSERT_EQ(lines.size(), 1u) << o.output;
    EXPECT_NE(lines[0].find("moved it to"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("started a fresh store"), std::string::npos) << lines[0];

    std::vector<std::string> aside;
    for (auto& e : fs::directory_iterator(data)) {
        const std::string n = e.path().filename().string();  // its -wal and -shm files go with it
        if (n.rfind("settings.sqlite3.damaged-", 0) == 0 && n.find("-wal") == n.npos &&
            n.find("-shm") == n.npos)
            aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), damaged) << "the damaged file was changed";
    EXPECT_NE(lines[0].find(aside[0]), std::string::npos) << "the line names where it went: " << lines[0];

    // The level's payout went into the fresh store.
    const std::string fresh = data + "/settings.sqlite3";
    EXPECT_EQ(query(fresh, "PRAGMA integrity_check"), "ok");
    EXPECT_GT(std::stoi("0" + query(fresh, "SELECT value FROM settings WHERE key = 'Money'")), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedStore, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

// A garbage write-ahead log beside a good store is not the store's: SQLite ignores it, nothing is lost.
TEST(DamagedStore, GarbageLogBesideAGoodStoreKeepsEveryValue) {
    TempDir dir;
    const std::string data = dir / "data";
    makeStore(dir, data);
    const std::string f = data + "/settings.sqlite3";
    const std::string money = query(f, "SELECT value FROM settings WHERE key = 'Money'");
    ASSERT_FALSE(money.empty());
    writeFile(f + "-wal", std::string(40000, '\x5a'));

    Outcome o = run({{"--headless", "--frames", "120", "--data-dir", data}, dir / "log.txt"});
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_TRUE(linesWith(o.output, "settings:").empty()) << o.output;
    EXPECT_EQ(query(f, "SELECT value FROM settings WHERE key = 'Money'"), money);
}

// A folder the game may not write: the store is read as it is, one line says nothing will be saved,
// the file stays as it was, and the game still plays a level.
TEST(DamagedStore, ReadOnlyFolderLoadsTheStoreAndPlaysWithoutSaving) {
    TempDir dir;
    const std::string data = dir / "data";
    makeStore(dir, data);
    const std::string f = data + "/settings.sqlite3";
    const std::string bytes = readFile(f);
    const auto entries = std::distance(fs::directory_iterator(data), fs::directory_iterator());
    chmod(f.c_str(), 0444);
    chmod(data.c_str(), 0555);

    Outcome o = run({playOneLevel(data), dir / "log.txt", /*fileModesBind=*/true});
    chmod(data.c_str(), 0755);
    ASSERT_NE(o.exitCode, 126) << "could not drop root's file-mode overrides";
    EXPECT_EQ(o.exitCode, 0) << o.output;
    const auto lines = linesWith(o.output, "settings:");
    ASSERT_EQ(lines.size(), 1u) << o.output;
    EXPECT_NE(lines[0].find("will not be saved"), std::string::npos) << lines[0];
    EXPECT_NE(o.output.find(", payout "), std::string::npos) << "no level was finished:\n" << o.output;
    EXPECT_EQ(readFile(f), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), entries)
        << "nothing new beside it";
}

}  // namespace
}  // namespace rel
