// Crash safety: the game is killed (SIGKILL) at random moments of a headless autoplay, 200 times,
// always on the same data directory. A trigger in the store appends every committed change to a
// trace table inside the same transaction, so the trace holds exactly what was committed. After
// each kill the store must pass SQLite's integrity check, its values must be the previous run's
// with the new trace rows applied, and those rows must be a prefix of what the same run commits
// when it is not killed (an uninterrupted run from a copy of the store taken before the kill).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <thread>

#include "platform/log.h"
#include "platform/settings.h"
#include "reliability/game_process.h"

namespace rel {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 200;
constexpr const char* kStore = "settings.sqlite3";

struct Row {
    std::string key, type, value;
    bool operator==(const Row&) const = default;
};
using Values = std::map<std::string, std::pair<std::string, std::string>>;  // key -> (type, value)

struct Store {
    sqlite3* db = nullptr;
    explicit Store(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file + ": " + sqlite3_errmsg(db));
        // Closing must not fold the log into the file: the next run should find what the kill left.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ~Store() { sqlite3_close(db); }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string e = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(e);
        }
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        std::vector<std::vector<std::string>> out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::string> r;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                r.push_back(t ? t : "NULL");
            }
            out.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        return out;
    }
    Values values() {
        Values v;
        for (auto& r : rows("SELECT key, type, value FROM settings")) v[r[0]] = {r[1], r[2]};
        return v;
    }
    std::vector<Row> traceAfter(int64_t n) {
        std::vector<Row> out;
        for (auto& r :
             rows("SELECT key, type, value FROM commit_trace WHERE n > " + std::to_string(n) + " ORDER BY n"))
            out.push_back({r[0], r[1], r[2]});
        return out;
    }
    int64_t traceLength() { return std::stoll(rows("SELECT count(*) FROM commit_trace")[0][0]); }
};

void installTrace(const std::string& file) {
    Store s(file);
    s.exec(
        "CREATE TABLE commit_trace (n INTEGER PRIMARY KEY, key TEXT, type TEXT, value);"
        "CREATE TRIGGER trace_insert AFTER INSERT ON settings BEGIN"
        " INSERT INTO commit_trace (key, type, value) VALUES (new.key, new.type, new.value); END;"
        "CREATE TRIGGER trace_update AFTER UPDATE ON settings BEGIN"
        " INSERT INTO commit_trace (key, type, value) VALUES (new.key, new.type, new.value); END;"
        "CREATE TRIGGER trace_delete AFTER DELETE ON settings BEGIN"
        " INSERT INTO commit_trace (key, type, value) VALUES (old.key, 'deleted', NULL); END;");
}

// The store with its journal files, as a kill left them.
void copyStore(const std::string& fromDir, const std::string& toDir) {
    fs::create_directories(toDir);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string f = std::string(kStore) + suffix;
        if (fs::exists(fromDir + "/" + f)) fs::copy_file(fromDir + "/" + f, toDir + "/" + f);
    }
}

std::vector<std::string> autoplay(const std::string& dataDir, int levels) {
    return {"--headless", "--autoplay", "--levels",   std::to_string(levels),
            "--seed",     "7",          "--data-dir", dataDir};
}

std::string describe(const std::vector<Row>& rows) {
    std::string s;
    for (auto& r : rows) s += "  " + r.key + " = " + r.value + " (" + r.type + ")\n";
    return s;
}

TEST(CrashSafety, EveryKillLeavesAnIntactStoreHoldingAPrefixOfTheCommits) {
    TempDir dir;
    const std::string data = dir / "data";
    // A first run of one level makes the store and times start-up plus a level on this machine; from
    // then on every change is traced.
    const auto t0 = std::chrono::steady_clock::now();
    Outcome first = run({autoplay(data, 1), dir / "first.txt"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const double oneLevelMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    installTrace(data + "/" + kStore);

    // Kills land anywhere from start-up to past the first level's commits. The window follows the
    // machine's pace as the run goes: wider after a kill that found nothing committed, narrower after
    // one that did.
    std::mt19937 rng(20261223);
    // A sanitized build plays several times slower, so the bounds follow the measured level too.
    const double widest = std::max(5000.0, oneLevelMs * 4);
    double windowMs = std::clamp(oneLevelMs * 1.5, 300.0, widest), minWindow = windowMs, maxWindow = windowMs;
    int committedRuns = 0;
    std::future<std::string>
        pending;  // the check of the last kill that committed, against an uninterrupted run
    for (int k = 0; k < kKills; ++k) {
        Values before;
        int64_t traced = 0;
        {
            Store s(data + "/" + kStore);
            before = s.values();
            traced = s.traceLength();
        }
        const std::string copy = dir / ("before-" + std::to_string(k));
        copyStore(data, copy);

        const int ms = std::uniform_int_distribution<int>(0, int(windowMs))(rng);
        const std::string log = dir / "killed.txt";
        const pid_t pid = start({autoplay(data, 100000), log});
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        kill(pid, SIGKILL);
        Outcome killed = finish(pid, log, 60);
        SCOPED_TRACE("kill " + std::to_string(k) + " after " + std::to_string(ms) + " ms; output:\n" +
                     killed.output);
        ASSERT_EQ(killed.signal, SIGKILL) << "the game ended by itself";
        // Never moved aside, never read-only: the game found its store usable every time.
        ASSERT_TRUE(linesWith(killed.output, "settings:").empty());

        std::vector<Row> rows;
        Values after;
        {
            Store s(data + "/" + kStore);
            ASSERT_EQ(s.rows("PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
            after = s.values();
            rows = s.traceAfter(traced);
        }
        Values expected = before;
        for (const Row& r : rows) {
            if (r.type == "deleted")
                expected.erase(r.key);
            else
                expected[r.key] = {r.type, r.value};
        }
        ASSERT_EQ(after, expected) << "the store's values are not the committed ones; new commits:\n"
                                   << describe(rows);

        int levels = 1;  // the uninterrupted run plays one level past those the killed run finished
        for (const Row& r : rows) levels += r.key == "Level";
        // ~30 % of kills after commits
        windowMs = std::clamp(windowMs * (rows.empty() ? 1.03 : 0.93), 200.0, widest);
        minWindow = std::min(minWindow, windowMs);
        maxWindow = std::max(maxWindow, windowMs);
        if (rows.empty()) {
            std::error_code ec;
            fs::remove_all(copy, ec);
            continue;
        }
        ++committedRuns;
        // The uninterrupted run goes on beside the next kill; its verdict is read before the one after that
        // starts.
        if (pending.valid()) {
            ASSERT_EQ(pending.get(), "");
        }
        pending = std::async(std::launch::async, [&dir, copy, k, levels, traced, rows]() -> std::string {
            Outcome whole = run({autoplay(copy, levels), dir / ("whole-" + std::to_string(k) + ".txt")});
            if (whole.exitCode != 0)
                return "uninterrupted run of kill " + std::to_string(k) + " failed:\n" + whole.output;
            std::vector<Row> reference = Store(copy + "/" + kStore).traceAfter(traced);
            std::error_code ec;
            fs::remove_all(copy, ec);
            const bool prefix =
                rows.size() <= reference.size() && std::equal(rows.begin(), rows.end(), reference.begin());
            if (prefix) return "";
            return "kill " + std::to_string(k) +
                   ": the killed run's commits are not a prefix of the uninterrupted run's\n" +
                   "killed run:\n" + describe(rows) + "uninterrupted:\n" + describe(reference);
        });
    }
    if (pending.valid()) {
        ASSERT_EQ(pending.get(), "");
    }
    std::printf(
        "%d kills within %.0f..%.0f ms of the start, %d of them after new commits, each checked against an "
        "uninterrupted run\n",
        kKills, minWindow, maxWindow, committedRuns);
    // The kills must have landed both before and after commits for the test to mean anything.
    EXPECT_GT(committedRuns, kKills / 10);
    EXPECT_LT(committedRuns, kKills);

    // The game's own store opens it as it is: no line, every value as the trace says.
    sf::Log log;
    log.capture(true);
    auto s = sf::Settings::open(data, log);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_TRUE(s->persistent());
    std::map<std::string, std::pair<std::string, std::string>> last;
    {
        Store raw(data + "/" + kStore);
        last = raw.values();
    }
    for (auto& [key, tv] : last) {
        if (tv.first == "int") {
            EXPECT_EQ(std::to_string(s->getInt(key)), tv.second) << key;
        }
    }
    for (const char* key : {"Money", "Level", "Slap", "Earning", "bestS"}) EXPECT_TRUE(s->hasKey(key)) << key;
}

}  // namespace
}  // namespace rel
