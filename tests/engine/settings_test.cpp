/*
 * Runs the settings store against real SQLite files in a temporary folder. Values go in through
 * one store and are checked through a reopened one or a plain SQLite connection, so what is tested
 * is the file and not just memory. The store explains its fallbacks in log lines, and the tests
 * count these to show that it speaks once and otherwise stays quiet. A store holds its folder
 * until it is destroyed, so a test has to reset one before opening the next. Later tests add
 * damage, missing permissions, kills and locks held by others.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "support/alloc_counter.h"

namespace sf {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// With both limits out of reach, commits stay in the -wal file until checkpoint() is called or the
// store closes. The first number sets when the worker starts folding the log back, the second caps
// the log's size.
constexpr SettingsTuning kNoCheckpoints{INT_MAX, INT_MAX};

// A file that cannot be opened gives an empty string; the test of unwritable places relies on this
// where no store exists.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed before the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

uintmax_t sizeOf(const std::string& path) {
    // Taking the error code instead of an exception lets a missing file count as 0 bytes, which
    // suits a -wal file that may not exist.
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

// Reads a store's file straight through SQLite, the way another tool would see it.
struct RawDb {
    // The default flags leave out SQLITE_OPEN_CREATE, so a wrong path fails instead of leaving a
    // new, empty database behind.
    explicit RawDb(const std::string& path, int flags = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db);
    }
    // SQLite usually gives out a handle even when opening failed, and it needs closing too; a null
    // one is ignored.
    ~RawDb() { sqlite3_close_v2(db); }
    void exec(const std::string& sql) {
        // ASSERT returns from exec alone: a failed statement marks the test as failed, but the
        // test goes on.
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    // The first column of every row, as text; "!" plus the error when the query fails.
    std::vector<std::string> column(const std::string& sql, const std::string& bind = {}) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return {"!"s + sqlite3_errmsg(db)};
        // Binds only if the query has a parameter, so plain queries can leave `bind` out.
        // SQLITE_STATIC makes no copy, which holds because the statement is finalized before
        // `bind` goes away.
        if (sqlite3_bind_parameter_count(st) > 0)
            sqlite3_bind_text(st, 1, bind.data(), int(bind.size()), SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // The text is fetched before its byte count, the order SQLite needs for the count to
            // match. Building the string from that count keeps zero bytes, and a null pointer
            // stands for SQL NULL.
            auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.emplace_back(p ? std::string(p, size_t(sqlite3_column_bytes(st, 0))) : "<null>");
        }
        // A query that breaks off, for example on a lock, adds an error row, so that a shortened
        // list cannot pass for a complete answer.
        if (rc != SQLITE_DONE) out.push_back("!"s + sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* db = nullptr;
};

// Root ignores permission bits; a scratch thread drops that override so a 0555 folder really refuses writes.
void withoutRootOverride(const std::function<void()>& body) {
    // Linux keeps capabilities per thread, so the change ends with this thread and the rest of the
    // run keeps its rights. `body` may capture locals by reference because the thread is joined
    // before the function returns.
    std::thread t([&] {
        if (geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct caps[2]{};
            // A failed ASSERT leaves only the lambda, so the body is skipped instead of running
            // with the override still in force.
            ASSERT_EQ(syscall(SYS_capget, &header, caps), 0);
            // Version 3 splits the capability bits over two 32-bit words; both of these are below
            // 32 and so sit in the first.
            caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ASSERT_EQ(syscall(SYS_capset, &header, caps), 0);  // this thread only
        }
        body();
    });
    t.join();
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be a writable array: mkdtemp replaces the X characters in place with the name it
        // picked.
        char name[] = "/tmp/settings_test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        // Captured lines stay in log_ until clearLines, so tests clear it before counting a new
        // stretch.
        log_.capture(true);
    }
    void TearDown() override {
        // Some tests take write permission away, and a folder without it cannot be emptied. Rights
        // are given back first so that remove_all can work.
        for (auto& e : fs::recursive_directory_iterator(dir_))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all);
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }

    std::unique_ptr<Settings> open(const SettingsTuning& tuning = {}) {
        // The caller owns the store. Writing `s = open()` while `s` is still set would open the
        // second store before the first lets go of the folder, hence the s.reset() in the tests.
        return Settings::open(dir_, log_, tuning);
    }
    // For tests that need a folder per case or want one store's lines kept apart from log_.
    std::unique_ptr<Settings> openIn(const std::string& dir, Log& log) { return Settings::open(dir, log); }
    std::string file() const { return dir_ + "/settings.sqlite3"; }

    static std::vector<std::string> damagedIn(const std::string& dir) {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            // rfind from position 0 is a starts-with test. Journal files moved along with a store
            // are left out, so the result has one entry per damaged store.
            if (name.rfind("settings.sqlite3.damaged-", 0) == 0 && !name.ends_with("-wal") &&
                !name.ends_with("-shm"))
                out.push_back(e.path().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // A closed store of several pages, so that damage can land inside it.
    static void makeRealStore(const std::string& dir, int keys = 300) {
        Log quiet;
        // 300 values of 200 bytes are 60,000 bytes, more than 14 pages of 4096. The store closes
        // when the function returns, which folds its log into the main file. key1 holds 200 times
        // 'b', which a later test looks for.
        auto s = Settings::open(dir, quiet);
        for (int i = 0; i < keys; ++i)
            s->setString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
    }

    std::string dir_;
    Log log_;
};

TEST_F(SettingsTest, MissingAndMismatchedKeysReadAsDefaults) {
    auto s = open();
    EXPECT_EQ(s->getInt("nope"), 0);
    EXPECT_EQ(s->getFloat("nope"), 0.0f);
    EXPECT_EQ(s->getString("nope"), "");
    EXPECT_FALSE(s->hasKey("nope"));

    s->setInt("i", 7);
    s->setFloat("f", 1.5f);
    s->setString("s", "text");
    s->setInt("retyped", 3);
    // Writing under another type replaces the old entry, so the int 3 must be gone in both passes.
    s->setString("retyped", "now a string");
    // The same checks run on values just written and then on values loaded from the file, since
    // both have to apply the same type rules.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "after reopen" : "same session");
        log_.clearLines();
        EXPECT_EQ(s->getFloat("i"), 0.0f);
        EXPECT_EQ(s->getString("i"), "");
        EXPECT_EQ(s->getInt("f"), 0);
        EXPECT_EQ(s->getString("f"), "");
        EXPECT_EQ(s->getInt("s"), 0);
        EXPECT_EQ(s->getFloat("s"), 0.0f);
        EXPECT_EQ(s->getInt("retyped"), 0);
        EXPECT_EQ(s->getString("retyped"), "now a string");
        for (const char* k : {"i", "f", "s", "retyped"}) EXPECT_TRUE(s->hasKey(k)) << k;
        // Each key read as another type says so once, however often it is read.
        EXPECT_EQ(s->getInt("s"), 0);
        // Four keys, four lines, though `i` and `f` were each read wrongly twice and `s` three
        // times.
        ASSERT_EQ(log_.lines().size(), 4u);
        for (const char* k : {"'i'", "'f'", "'s'", "'retyped'"}) EXPECT_TRUE(log_.contains(k)) << k;
        EXPECT_TRUE(
            log_.contains("'f' in " + file() + " holds a float (1.5) but is read as an int, which gives 0"));
        log_.clearLines();
        // Closed before the reopen, which would otherwise find the folder in use and only read
        // from it.
        s.reset();
        s = open();
    }
    EXPECT_TRUE(s->persistent());
    EXPECT_EQ(s->path(), file());
    // A clean reopen is silent, so a line here would mean that the store found something wrong
    // with its own file.
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsTest, ValuesSurviveReopenExactly) {
    const std::vector<int> ints{INT_MIN, INT_MAX, 0, -1, 42};
    const std::vector<float> floats{0.1f,
                                    -0.0f,
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::denorm_min(),
                                    std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::quiet_NaN()};
    // The s suffix makes "a\0b" a three-byte string; a plain literal would be cut at the zero
    // byte. The empty string has to be stored as a value, not taken for a missing key.
    const std::vector<std::string> strings{"", "héllo ✓", "a\0b"s, "line\nbreak\ttab",
                                           std::string(100000, 'x')};
    {
        auto s = open();
        for (size_t i = 0; i < ints.size(); ++i) s->setInt("i" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < floats.size(); ++i) s->setFloat("f" + std::to_string(i), floats[i]);
        for (size_t i = 0; i < strings.size(); ++i) s->setString("s" + std::to_string(i), strings[i]);
        // A default string_view has a null data pointer; it must be saved as an empty string under
        // an existing key.
        s->setString("null view", std::string_view{});
    }
    auto s = open();
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(s->getInt("i" + std::to_string(i)), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) {
        float got = s->getFloat("f" + std::to_string(i));
        // NaN is not equal even to itself, so it has its own check. The others are compared by
        // bits, because == would let -0.0f come back as 0.0f.
        if (std::isnan(floats[i]))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(floats[i])) << floats[i];
    }
    for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(s->getString("s" + std::to_string(i)), strings[i]);
    EXPECT_TRUE(s->hasKey("null view"));
    EXPECT_TRUE(s->hasKey("s0"));
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsTest, EachWriteIsCommittedBeforeItReturns) {
    auto s = open(kNoCheckpoints);
    // A second connection sees only what is committed. With checkpoints off, the values it reads
    // come from the -wal file.
    RawDb other(file(), SQLITE_OPEN_READONLY);
    const std::string valueOf = "SELECT value FROM settings WHERE key = ?1";
    s->setInt("coins", 5);
    EXPECT_EQ(other.column(valueOf, "coins"), std::vector<std::string>{"5"});
    s->setString("name", "Ann");
    EXPECT_EQ(other.column(valueOf, "name"), std::vector<std::string>{"Ann"});
    s->deleteKey("coins");
    EXPECT_TRUE(other.column(valueOf, "coins").empty());
    s->deleteAll();
    // The count query still works, so deleteAll empties the table and does not drop it.
    EXPECT_EQ(other.column("SELECT count(*) FROM settings"), std::vector<std::string>{"0"});
}

TEST_F(SettingsTest, DeleteOneAndDeleteAll) {
    {
        auto s = open();
        s->setInt("a", 1);
        s->setFloat("b", 2.0f);
        s->setString("c", "3");
        s->deleteKey("b");
        // Deleting a key that does not exist is a no-op and logs nothing.
        s->deleteKey("never there");
        EXPECT_FALSE(s->hasKey("b"));
        EXPECT_EQ(s->getInt("a"), 1);
    }
    {
        // The deletions must have reached the file, not just the store's memory.
        auto s = open();
        EXPECT_FALSE(s->hasKey("b"));
        EXPECT_EQ(s->getInt("a"), 1);
        EXPECT_EQ(s->getString("c"), "3");
        s->deleteAll();
        EXPECT_FALSE(s->hasKey("a"));
        EXPECT_FALSE(s->hasKey("c"));
    }
    {
        auto s = open();
        EXPECT_FALSE(s->hasKey("a"));
        EXPECT_FALSE(s->hasKey("c"));
        // The store has to stay usable after it was emptied.
        s->setInt("after", 9);
    }
    EXPECT_EQ(open()->getInt("after"), 9);
    EXPECT_TRUE(log_.lines().empty());
}

// A fresh store's first best distance is written at a level's rest, mid-frame.
TEST_F(SettingsTest, FirstWritesOfNewKeysTakeNoHeapAndAreKept) {
    // Both strings are built before counting starts, so their own allocations do not show up. Keys
    // of up to 32 characters are expected to fit the room made ahead.
    const std::string longest(32, 'k'), longer(40, 'l');
    {
        auto s = open();
        s->setInt("Money", 5);
        const long before = test::allocations();
        s->setFloat("bestS", 12.0f);
        s->setInt(longest, 3);
        s->deleteKey("Money");  // its entry is taken again by the next new key
        // Passes views of one letter each, so the test itself takes no heap here. With bestS and
        // the long key this makes 14 new keys in the counted stretch.
        for (int i = 0; i < 12; ++i) s->setInt(std::string_view("abcdefghijkl").substr(i, 1), i);
        EXPECT_EQ(test::allocations() - before, 0);
        // Outside the count: a 40-character key may allocate, it only has to be stored correctly.
        s->setString(longer, "past the room made ahead still works");
    }
    auto s = open();
    EXPECT_FALSE(s->hasKey("Money"));
    EXPECT_EQ(s->getFloat("bestS"), 12.0f);
    EXPECT_EQ(s->getInt(longest), 3);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(s->getInt(std::string(1, char('a' + i))), i);
    EXPECT_EQ(s->getString(longer), "past the room made ahead still works");
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsTest, SqlTextInKeysAndValuesIsStoredVerbatim) {
    const std::vector<std::string> texts{
        "it's",        "\"quoted\"",
        "a;b;c",       "x'); DROP TABLE settings; --",
        "' OR '1'='1", "Robert'); DELETE FROM settings WHERE ('1'='1",
        "%_*?[]",      "?1 ?2 :name @x $y",
    };
    {
        auto s = open();
        for (auto& t : texts) {
            s->setString(t, t + "|" + t);
            // Puts the same text in the middle of a second key, so deleting the first by its exact
            // name must leave this one in place.
            s->setInt("n:" + t, int(t.size()));
        }
        s->deleteKey("x'); DROP TABLE settings; --");  // deletes exactly that key
    }
    auto s = open();
    for (auto& t : texts) {
        bool deleted = t == "x'); DROP TABLE settings; --";
        // The value repeats its key, so an entry stored under the wrong name would show.
        EXPECT_EQ(s->getString(t), deleted ? "" : t + "|" + t) << t;
        EXPECT_EQ(s->getInt("n:" + t), int(t.size())) << t;
    }
    RawDb raw(file(), SQLITE_OPEN_READONLY);
    // Eight texts with two keys each make 16 rows; one was deleted, which leaves 15.
    EXPECT_EQ(raw.column("SELECT count(*) FROM settings"),
              std::vector<std::string>{std::to_string(2 * texts.size() - 1)});
    EXPECT_EQ(raw.column("SELECT value FROM settings WHERE key = ?1", "it's"),
              std::vector<std::string>{"it's|it's"});
}

TEST_F(SettingsTest, UnreadableRowsAreIgnoredWithOneLine) {
    // The store is a temporary and closes at the end of this statement, before the raw connection
    // writes to the file.
    open()->setInt("good", 1);
    {
        RawDb raw(file());
        // Both rows claim to be ints: one holds text, the other a number above the int limit of
        // 2147483647.
        raw.exec("INSERT INTO settings VALUES ('volume', 'int', 'loud'), ('huge', 'int', 9999999999)");
    }
    auto s = open();
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_NE(log_.lines()[0].find(file()), std::string::npos) << log_.lines()[0];
    EXPECT_NE(log_.lines()[0].find("ignored 2 unreadable entries"), std::string::npos) << log_.lines()[0];
    EXPECT_EQ(s->getInt("good"), 1);
    EXPECT_EQ(s->getInt("volume"), 0);
    EXPECT_FALSE(s->hasKey("huge"));
    s->setInt("volume", 3);  // a later write repairs the row
    s.reset();
    log_.clearLines();
    s = open();
    EXPECT_EQ(s->getInt("volume"), 3);
    EXPECT_EQ(log_.lines().size(), 1u);  // only "huge" is left
}

// One way to spoil a store. `problem` is matched right behind the store's path in the log line, so
// it has to be the start of the store's explanation.
struct Damage {
    const char* name;
    std::function<void(const std::string& dir)> make;  // leaves a damaged settings.sqlite3 in dir
    const char* problem;                               // part of the log line
    const char* companion = nullptr;                   // a journal file that must move with it
};

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
std::string noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(rng());
    return s;
}

TEST_F(SettingsTest, DamagedStoresAreMovedAsideAndReplaced) {
    const std::vector<Damage> cases{
        {"random bytes", [](const std::string& d) { writeBytes(d + "/settings.sqlite3", noise(8192, 1)); },
         "is not a SQLite database"},
        {"truncated store",
         [](const std::string& d) {
             makeRealStore(d);
             // The first page survives, so the file still looks like SQLite, but the pages its
             // header counts are no longer all there.
             fs::resize_file(d + "/settings.sqlite3", sizeOf(d + "/settings.sqlite3") / 2);
         },
         "is corrupt"},
        {"a bad page",
         [](const std::string& d) {
             makeRealStore(d);
             std::string bytes = readBytes(d + "/settings.sqlite3");
             ASSERT_GT(bytes.size(), 4 * 4096u);
             // Overwrites the third page, bytes 8192 to 12287. The size check before it makes sure
             // that this lies inside the file, and the header on the first page stays intact.
             std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, char(0xA5));
             writeBytes(d + "/settings.sqlite3", bytes);
         },
         "is corrupt"},
        {"another program's database",
         [](const std::string& d) {
             // SQLITE_OPEN_CREATE is needed here because the folder is still empty.
             RawDb raw(d + "/settings.sqlite3", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             raw.exec(
                 "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('ann', 3)");
         },
         "has no settings table (it holds scores)"},
        {"a settings table with other columns",
         [](const std::string& d) {
             RawDb raw(d + "/settings.sqlite3", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             raw.exec("CREATE TABLE settings (name TEXT, val TEXT); INSERT INTO settings VALUES ('a', 'b')");
         },
         "has a settings table with columns (name, val)"},
        {"random bytes beside a live write-ahead log",
         [](const std::string& d) {
             fs::create_directory(d + "/live");
             Log quiet;
             makeRealStore(d + "/live", 3);
             // Left open without checkpoints, so that the write below exists only in the -wal file
             // when that is copied.
             auto live = Settings::open(d + "/live", quiet, kNoCheckpoints);
             live->setInt("from the old log", 1);  // the log now holds a table page, not the header
             // Must happen before live.reset(), since closing folds the log into the main file and
             // removes it.
             fs::copy_file(d + "/live/settings.sqlite3-wal", d + "/settings.sqlite3-wal");
             live.reset();
             fs::remove_all(d + "/live");
             writeBytes(d + "/settings.sqlite3", noise(4096, 2));
         },
         "is not a SQLite database", "-wal"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = dir_ + "/" + c.name;
        const std::string store = dir + "/settings.sqlite3";
        fs::create_directory(dir);
        c.make(dir);
        // Read before the store opens, as the reference for the copy that is moved aside.
        const std::string before = readBytes(store);
        const std::string companionBefore = c.companion ? readBytes(store + c.companion) : "";

        Log log;
        log.capture(true);
        auto s = openIn(dir, log);
        ASSERT_EQ(log.lines().size(), 1u);
        const std::string& line = log.lines()[0];
        auto damaged = damagedIn(dir);
        ASSERT_EQ(damaged.size(), 1u) << line;
        EXPECT_NE(line.find(store + " " + c.problem), std::string::npos) << line;
        EXPECT_NE(line.find("moved it to " + damaged[0]), std::string::npos) << line;
        EXPECT_EQ(readBytes(damaged[0]), before) << "the damaged file is kept exactly as it was";
        if (c.companion) {
            EXPECT_EQ(readBytes(damaged[0] + c.companion), companionBefore);
            // Had the old log stayed beside the new file, SQLite could have replayed it and
            // brought this key into the fresh store.
            EXPECT_FALSE(s->hasKey("from the old log"));
        }

        EXPECT_TRUE(s->persistent());
        // The replacement starts empty; nothing is carried over from the damaged file, though some
        // cases held a key1.
        EXPECT_FALSE(s->hasKey("key1"));
        s->setInt("fresh", 11);
        s.reset();
        log.clearLines();
        // The second opening must find a healthy store: the value is there, nothing is logged and
        // no further copy is made.
        s = openIn(dir, log);
        EXPECT_EQ(s->getInt("fresh"), 11);
        EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
        EXPECT_EQ(damagedIn(dir).size(), 1u);
    }
}

TEST_F(SettingsTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    const std::string first = noise(5000, 3), second = noise(6000, 4);
    writeBytes(file(), first);
    // Opens and closes at once. This moves the noise aside and leaves a fresh store, which the
    // next writeBytes spoils again.
    open().reset();
    writeBytes(file(), second);
    open().reset();
    auto damaged = damagedIn(dir_);
    ASSERT_EQ(damaged.size(), 2u);
    std::vector<std::string> contents{readBytes(damaged[0]), readBytes(damaged[1])};
    // The names of the copies need not sort in the order they were made, so both lists are sorted
    // by content before comparing.
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected{first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
    EXPECT_EQ(log_.lines().size(), 2u);
}

TEST_F(SettingsTest, UnwritablePlacesFallBackToMemory) {
    // `make` returns the folder to open, which is not always the case's own folder. `says` picks
    // out the reason within the single log line.
    struct Case {
        const char* name;
        std::function<std::string(const std::string& dir)> make;  // returns the folder to open
        bool keepsValues;                                         // an existing store is still read
        const char* says;
    };
    const std::vector<Case> cases{
        {"read-only folder, no store yet",
         [](const std::string& d) {
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
             return d;
         },
         false, "cannot create"},
        {"read-only folder with a store",
         [](const std::string& d) {
             makeRealStore(d, 3);
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
             return d;
         },
         true, "loaded it read-only"},
        {"read-only store file",
         [](const std::string& d) {
             makeRealStore(d, 3);
             // Only the file is protected and its folder stays writable, so the refusal has to
             // come from the file's own permission.
             fs::permissions(d + "/settings.sqlite3", fs::perms::owner_read);
             return d;
         },
         true, "is read-only"},
        {"folder that cannot be made",
         [](const std::string& d) {
             // A plain file stands where the parent folder should be, so creating the folder fails
             // for any user.
             writeBytes(d + "/plain file", "x");
             return d + "/plain file/settings";
         },
         false, "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir_ + "/" + c.name;
        fs::create_directory(base);
        const std::string dir = c.make(base);
        const std::string store = base + "/settings.sqlite3";
        // Empty in the cases without a store, so the comparison after the run also shows that none
        // was created.
        const std::string before = readBytes(store);
        // The store is opened, used and closed inside this thread, so all of its file access
        // happens without root's override.
        withoutRootOverride([&] {
            Log log;
            log.capture(true);
            auto s = openIn(dir, log);
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(c.says), std::string::npos) << log.lines()[0];
            EXPECT_NE(log.lines()[0].find("settings will not be saved this session"), std::string::npos);
            EXPECT_FALSE(s->persistent());
            EXPECT_EQ(s->path(), ":memory:");
            // makeRealStore fills key1 with 200 times 'b'. A store that can be read is loaded even
            // though it cannot be saved to.
            EXPECT_EQ(s->getString("key1"), c.keepsValues ? std::string(200, 'b') : "");
            s->setInt("volume", 4);
            EXPECT_EQ(s->getInt("volume"), 4);
            s->deleteAll();
            // Writes and deletes work in memory for the session, and the count after this shows
            // that they add no further log lines.
            EXPECT_FALSE(s->hasKey("key1"));
            EXPECT_EQ(log.lines().size(), 1u);
        });
        EXPECT_EQ(readBytes(store), before) << "nothing on disk changed";
        EXPECT_TRUE(damagedIn(base).empty());
        EXPECT_EQ(sizeOf(store + "-wal"), 0u);  // SQLite leaves an empty one beside a read-only file
    }
}

TEST_F(SettingsTest, CommitsNeverCheckpointThemselves) {
    auto s = open(kNoCheckpoints);
    // Puts the row in place first, so the writes counted below only change an existing entry.
    s->setInt("tick", -1);
    const auto mainSize = sizeOf(file());
    for (int i = 0; i < 1500; ++i) s->setInt("tick", i);  // past SQLite's own 1000-page automatic checkpoint
    EXPECT_EQ(sizeOf(file()), mainSize);
    // Each commit adds at least one 4096-byte page to the log, so 1500 of them pass 1400 pages
    // unless something folded the log in between.
    EXPECT_GT(sizeOf(file() + "-wal"), 1400u * 4096);

    s->checkpoint();
    // Copies the main file without its -wal, so the value found in the copy can only have come
    // from the checkpoint.
    fs::copy_file(file(), dir_ + "/copy.sqlite3");
    EXPECT_EQ(RawDb(dir_ + "/copy.sqlite3").column("SELECT value FROM settings WHERE key = 'tick'"),
              std::vector<std::string>{"1499"});
    s->setInt("last", 1);
    s.reset();
    EXPECT_FALSE(fs::exists(file() + "-wal")) << "closing folds the log in";
    fs::copy_file(file(), dir_ + "/closed.sqlite3");
    EXPECT_EQ(RawDb(dir_ + "/closed.sqlite3").column("SELECT value FROM settings WHERE key = 'last'"),
              std::vector<std::string>{"1"});
}

TEST_F(SettingsTest, WorkerFoldsTheLogBackSoItIsReused) {
    // The worker starts after 16 pages of log; the hard limit is out of reach, so growth of the
    // main file is the worker's doing.
    auto s = open({16, INT_MAX});
    const auto mainSize = sizeOf(file());
    for (int i = 0; i < 60; ++i) s->setString("key" + std::to_string(i), std::string(300, 'v'));
    // The worker alone, with no call from the game, grows the main file.
    for (int waited = 0; sizeOf(file()) == mainSize && waited < 5000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An ASSERT, because the size comparison below means nothing if the worker did not get round
    // to folding within five seconds.
    ASSERT_GT(sizeOf(file()), mainSize);
    s->checkpoint();  // waits for any round still running
    // The file does not shrink after a checkpoint, so its size is a high-water mark. Ten small
    // commits written over the old frames leave it unchanged.
    const auto walSize = sizeOf(file() + "-wal");
    for (int i = 0; i < 10; ++i) s->setInt("small", i);
    EXPECT_EQ(sizeOf(file() + "-wal"), walSize) << "new commits restart the log from its start";
}

TEST_F(SettingsTest, HardLimitCapsTheLogInAWriteStorm) {
    constexpr int kLimit = 128;
    auto s = open({16, kLimit});
    for (int i = 0; i < 5000; ++i) s->setInt("tick", i);  // about 20 MB of log without a cap
    // A log frame is a 4096-byte page with a 24-byte header, and the file starts with 32 bytes of
    // its own. The cap plus 8 pages of slack comes to 136 * 4120 + 32 = 560,352 bytes.
    EXPECT_LE(sizeOf(file() + "-wal"), (kLimit + 8) * (4096u + 24) + 32);
    EXPECT_EQ(s->getInt("tick"), 4999);
}

// False at end of file or when the deadline passes, so a stuck child cannot hang the run.
bool readWithin(int fd, int& value, std::chrono::steady_clock::time_point deadline) {
    // The deadline is a fixed point in time, so a row of calls shares one allowance instead of
    // each getting a new one.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // The check for time left also guards poll, which takes a negative timeout to mean waiting
    // forever. At end of file poll reports the pipe as ready and read returns 0, so the result is
    // false.
    return left.count() > 0 && poll(&p, 1, int(left.count())) == 1 &&
           read(fd, &value, sizeof value) == sizeof value;
}

// A child sets keys in a loop and reports each finished round; it dies by SIGKILL at a random point.
TEST_F(SettingsTest, SigkillLosesNothingCommitted) {
    int next = 0;
    // The counts spread the kills from the first round to deep into a long run. `next` carries
    // over, so values keep rising and one left from an earlier pass cannot be mistaken for a new
    // one.
    for (int reports : {1, 40, 300, 1200, 2500}) {
        SCOPED_TRACE("killed after " + std::to_string(reports) + " reports");
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // No store is open in the parent at this point, since the last pass's store is gone with
        // its scope. SQLite connections must not be carried across a fork.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            Log quiet;
            auto s =
                Settings::open(dir_, quiet, {8, 64});  // constant checkpoints, so kills land inside them too
            // Has no way out but _exit or the kill, so the child cannot run on into the test
            // framework's code.
            for (int i = next;; ++i) {
                s->setInt("n", i);
                s->setString("s", std::to_string(i));
                s->setFloat("f", float(i));
                // Sent only after all three setters returned, so a reported i means that the whole
                // round was committed.
                if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(3);
            }
        }
        // While the parent held this end open, the pipe would never reach end of file and the
        // draining loop below would hang.
        close(pipeFds[1]);
        int last = -1, got = 0, value;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got < reports && readWithin(pipeFds[0], value, deadline)) {
            last = value;
            ++got;
        }
        // Reports sent before the kill may still be in the pipe. They are drained afterwards, so
        // that `last` is the newest round known to be complete.
        kill(child, SIGKILL);
        while (read(pipeFds[0], &value, sizeof value) == sizeof value) last = value;
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Any other ending, such as _exit(3), means that the child stopped by itself and no kill
        // was tested.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended early: " << status;
        ASSERT_GE(last, next);

        log_.clearLines();
        auto s = open();
        EXPECT_TRUE(log_.lines().empty()) << log_.lines()[0];
        EXPECT_TRUE(damagedIn(dir_).empty());
        EXPECT_EQ(RawDb(file()).column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        // Each round sets n, then s, then f: what survives is a prefix of that order.
        const int n = s->getInt("n"), sv = std::stoi(s->getString("s")), f = int(s->getFloat("f"));
        // Nothing reported may be missing. n can be one ahead, because the child may have begun or
        // finished a further round without reporting it.
        EXPECT_GE(n, last);
        EXPECT_LE(n, last + 1);
        // With 41 the last report, the allowed sets for n, s, f are 41 41 41, 42 41 41, 42 42 41
        // and 42 42 42. f ahead of s would mean that a later write survived an earlier one.
        EXPECT_TRUE((sv == n && (f == n || f == n - 1)) || (sv == n - 1 && f == n - 1))
            << "n " << n << " s " << sv << " f " << f;
        next = n + 1;
    }
}

// A second store on the same folder, from this process or another, reads the values and writes nothing.
TEST_F(SettingsTest, OneWriterPerFolder) {
    auto first = open();
    first->setInt("Money", 1400);
    Log log;
    log.capture(true);
    // The first store is still open, so this one finds the folder taken and loads the values into
    // memory.
    auto second = openIn(dir_, log);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(dir_ + " is in use by another running slapfly; loaded its values, settings "
                                         "will not be saved this session"),
              std::string::npos)
        << log.lines()[0];
    EXPECT_FALSE(second->persistent());
    EXPECT_EQ(second->getInt("Money"), 1400);
    // Changes only the second store's memory; the 1400 read back at the end shows that it did not
    // reach the file.
    second->setInt("Money", 100);
    second->deleteAll();
    // Closing the second store must not release the first one's hold or disturb its file, so the
    // first writes once more afterwards.
    second.reset();
    first->setInt("Level", 11);
    first.reset();
    auto again = open();
    EXPECT_TRUE(again->persistent()) << "the lock goes with the store that held it";
    EXPECT_EQ(again->getInt("Money"), 1400);
    EXPECT_EQ(again->getInt("Level"), 11);
    EXPECT_TRUE(log_.lines().empty());
}

// Whatever the store could not read, or read as another type, is copied aside before its key is rewritten.
TEST_F(SettingsTest, UnreadableAndRetypedValuesAreKeptBeforeTheirKeysAreRewritten) {
    open()->setInt("good", 1);
    // The raw connection is a temporary and is closed again before the store opens.
    RawDb(file()).exec(
        "INSERT INTO settings VALUES ('text', 'int', 'loud'), ('wide', 'int', 3000000000),"
        " ('half', 'int', 12.5), ('blob', 'int', x'00ff'), ('null', 'int', NULL), ('Money', 'float', "
        "1400.0)");
    {
        auto s = open();
        ASSERT_EQ(log_.lines().size(), 1u);
        // Unreadable are a text, a number above 2147483647, a fraction, a blob and NULL. Money is
        // a valid float, so it is not among the five and is reported only when read as an int.
        EXPECT_TRUE(log_.contains("ignored 5 unreadable entries")) << log_.lines()[0];
        EXPECT_EQ(s->getInt("Money"), 0);
        EXPECT_EQ(log_.lines().size(), 2u);
        EXPECT_TRUE(log_.contains("'Money' in " + file() + " holds a float (1400) but is read as an int"));
        // Rewrites all seven keys. `good` held a proper int, so it must not turn up in
        // settings_kept.
        for (const char* k : {"text", "wide", "half", "blob", "null", "Money", "good"}) s->setInt(k, 7);
        s->setInt("good", 8);
        // By now Money holds the game's own 7, and this write must not replace the kept 1400.0.
        s->setInt("Money", 9);  // only the original is kept, once
    }
    RawDb raw(file());
    // quote() shows the storage class along with the value: X'00FF' is a blob, 'loud' a text and
    // NULL no value at all.
    EXPECT_EQ(raw.column("SELECT key || ' ' || type || ' ' || quote(value) FROM settings_kept ORDER BY key"),
              (std::vector<std::string>{"Money float 1400.0", "blob int X'00FF'", "half int 12.5",
                                        "null int NULL", "text int 'loud'", "wide int 3000000000"}));
    log_.clearLines();
    auto s = open();
    // Every bad row has been overwritten with a proper int, so this opening has nothing to report.
    EXPECT_TRUE(log_.lines().empty()) << log_.lines()[0];
    EXPECT_EQ(s->getInt("Money"), 9);
    EXPECT_EQ(s->getInt("text"), 7);
}

// Another process holding the file: the game's writes are held, in order, and saved once it lets go.
TEST_F(SettingsTest, ALockedFileHoldsChangesAndSavesThemInOrderWhenFree) {
    auto s = open();
    s->setInt("before", 1);
    RawDb other(file());
    // Takes the write lock until COMMIT, so the store's own writes get "database is locked".
    other.exec("BEGIN EXCLUSIVE");
    other.exec("INSERT INTO settings VALUES ('theirs', 'int', 5)");
    // These six calls are the 6 changes in the later report. Their order matters: a must end as 2,
    // and b must be gone because its delete follows its write.
    s->setInt("a", 1);
    s->setInt("a", 2);
    s->setString("b", "x");
    s->deleteKey("b");
    s->deleteKey("before");
    s->setFloat("c", 2.5f);
    // One line for the whole stretch, raised by the first refused write; the other five add
    // nothing.
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_NE(log_.lines()[0].find("could not save 'a' in " + file() +
                                   " (database is locked); holding changes in memory and saving them in the "
                                   "background"),
              std::string::npos)
        << log_.lines()[0];
    // Reads answer with the held value although the file does not have it yet.
    EXPECT_EQ(s->getInt("a"), 2);
    other.exec("COMMIT");
    const std::string all = "SELECT key || '=' || value FROM settings ORDER BY key";
    // `before` is missing since its delete was held and saved too, and the other connection's row
    // has to survive the replay.
    const std::vector<std::string> expected{"a=2", "c=2.5", "theirs=5"};
    // The report of the held ones comes out on the game's thread, at its next use of the store.
    for (int waited = 0; log_.lines().size() < 2 && waited < 10000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Serves as the poll: the background save makes no report by itself, so without a call on
        // this thread the second line would not appear.
        s->getInt("a");
    }
    EXPECT_EQ(other.column(all), expected);
    s->setInt("after", 3);  // straight to the file again
    EXPECT_EQ(other.column("SELECT value FROM settings WHERE key = 'after'"), std::vector<std::string>{"3"});
    ASSERT_EQ(log_.lines().size(), 2u);
    EXPECT_NE(log_.lines()[1].find(file() + " took writes again; saved the 6 changes held since"),
              std::string::npos)
        << log_.lines()[1];

    // Still held at exit: closing waits a moment, then says exactly what was lost.
    SettingsTuning brief;
    // Cuts the wait at closing to 50 ms, so the test does not sit out the default.
    brief.exitWaitMs = 50;
    s.reset();
    s = open(brief);
    other.exec("BEGIN EXCLUSIVE");
    // Counts as one change however many rows it would remove; with the write after it that makes
    // the 2 in the report.
    s->deleteAll();
    s->setInt("late", 1);
    log_.clearLines();
    s.reset();
    other.exec("COMMIT");
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_NE(
        log_.lines()[0].find(file() + " still refused writes at exit (database is locked); 2 changes were "
                                      "not saved"),
        std::string::npos)
        << log_.lines()[0];
    // Neither change got through: the old rows are all still there and `late` is not.
    EXPECT_EQ(other.column(all), (std::vector<std::string>{"a=2", "after=3", "c=2.5", "theirs=5"}));
}

}  // namespace
}  // namespace sf
