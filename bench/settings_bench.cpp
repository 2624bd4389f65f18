// Settings store: latency of one committed set (median, p99, max over 10,000) and of a cached read.
// The baseline is plain SQLite with its automatic checkpoint left on, which fsyncs inside some commits.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/settings.h"
#include "support/alloc_counter.h"

namespace {

std::atomic<long> sqliteAllocations{0};
sqlite3_mem_methods sqliteDefault;

void* countedMalloc(int n) {
    sqliteAllocations.fetch_add(1, std::memory_order_relaxed);
    return sqliteDefault.xMalloc(n);
}
void* countedRealloc(void* p, int n) {
    sqliteAllocations.fetch_add(1, std::memory_order_relaxed);
    return sqliteDefault.xRealloc(p, n);
}

// SQLite's own allocations, which the C++ counter cannot see; must run before SQLite initialises.
void countSqliteAllocations() {
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &sqliteDefault);
    sqlite3_mem_methods counted = sqliteDefault;
    counted.xMalloc = countedMalloc;
    counted.xRealloc = countedRealloc;
    sqlite3_config(SQLITE_CONFIG_MALLOC, &counted);
}

}  // namespace

namespace sf {
namespace {

constexpr int kSets = 10000;
constexpr int kWarmUp = 200;

struct TempDir {
    TempDir() {
        char name[] = "/tmp/settings_bench-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

void report(benchmark::State& state, std::vector<double>& micros, long allocs, long sqliteAllocs) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    state.counters["allocs_per_set"] = double(allocs) / double(micros.size());
    state.counters["sqlite_mallocs_per_set"] = double(sqliteAllocs) / double(micros.size());
}

// Times each call of `set(i)` separately; the figures are per set, not an average over the loop.
template <class Set>
void timeSets(benchmark::State& state, Set&& set, std::chrono::microseconds pause = {}) {
    for (int i = 0; i < kWarmUp; ++i) set(-1 - i);
    std::vector<double> micros;
    micros.reserve(kSets);
    const long before = sf::test::allocations(), sqliteBefore = sqliteAllocations.load();
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        set(i++);
        auto t1 = std::chrono::steady_clock::now();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        state.SetIterationTime(us * 1e-6);
        micros.push_back(us);
        if (pause.count()) std::this_thread::sleep_for(pause);
    }
    const long allocs = sf::test::allocations() - before;
    report(state, micros, allocs, sqliteAllocations.load() - sqliteBefore);
}

// Largest the write-ahead log got: the file is reused from its start after a full checkpoint, never shrunk.
void reportLog(benchmark::State& state, const std::string& file) {
    std::error_code ec;
    auto bytes = std::filesystem::file_size(file + "-wal", ec);
    state.counters["wal_mb"] = ec ? 0.0 : double(bytes) / (1024.0 * 1024.0);
}

// A write storm: back-to-back sets outrun the background checkpoint, so the hard limit caps the log.
void BM_SetInt(benchmark::State& state) {
    TempDir dir;
    Log log;
    auto s = Settings::open(dir.path, log);
    timeSets(state, [&](int i) { s->setInt("coins", i); });
    reportLog(state, s->path());
}
BENCHMARK(BM_SetInt)->Iterations(kSets)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Sets 0.5 ms apart (still far more than a game makes): the background checkpoint keeps up on its own.
void BM_SetIntPaced(benchmark::State& state) {
    TempDir dir;
    Log log;
    auto s = Settings::open(dir.path, log);
    timeSets(
        state, [&](int i) { s->setInt("coins", i); }, std::chrono::microseconds(500));
    reportLog(state, s->path());
}
BENCHMARK(BM_SetIntPaced)->Iterations(kSets)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetString(benchmark::State& state) {
    TempDir dir;
    Log log;
    auto s = Settings::open(dir.path, log);
    char value[] = "player-0000000000";
    timeSets(state, [&](int i) {
        std::snprintf(value + 7, 11, "%010d", i);
        s->setString("player_name", value);
    });
}
BENCHMARK(BM_SetString)->Iterations(kSets)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Baseline: the same upsert through plain SQLite (WAL, synchronous=NORMAL, automatic checkpoint on).
void BM_SetIntPlainSqlite(benchmark::State& state) {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path + "/plain.sqlite3").c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(db,
                       "INSERT INTO settings (key, type, value) VALUES (?1, 'int', ?2)"
                       " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    timeSets(state, [&](int i) {
        sqlite3_bind_text(st, 1, "coins", 5, SQLITE_STATIC);
        sqlite3_bind_int(st, 2, i);
        if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(st);
    });
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_SetIntPlainSqlite)->Iterations(kSets)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Another process holds the file (BEGIN EXCLUSIVE) for the whole run: a set still returns at once,
// its change held for the background writer.
void BM_SetIntWhileLocked(benchmark::State& state) {
    TempDir dir;
    Log log;
    auto s = Settings::open(dir.path, log);
    s->setInt("coins", 0);
    sqlite3* other = nullptr;
    sqlite3_open((dir.path + "/settings.sqlite3").c_str(), &other);
    if (sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        state.SkipWithError(sqlite3_errmsg(other));
    timeSets(state, [&](int i) { s->setInt("coins", i); });
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}
BENCHMARK(BM_SetIntWhileLocked)->Iterations(kSets)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
    TempDir dir;
    Log log;
    auto s = Settings::open(dir.path, log);
    for (int i = 0; i < 200; ++i) s->setInt("key" + std::to_string(i), i);
    const std::string_view key = "key123";
    const long before = sf::test::allocations();
    for (auto _ : state) benchmark::DoNotOptimize(s->getInt(key));
    state.counters["allocs_per_get"] = double(sf::test::allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_GetInt);

void BM_GetString(benchmark::State& state) {
    TempDir dir;
    Log log;
    auto s = Settings::open(dir.path, log);
    for (int i = 0; i < 200; ++i) s->setString("key" + std::to_string(i), "short");
    const std::string_view key = "key123";
    for (auto _ : state) benchmark::DoNotOptimize(s->getString(key));
}
BENCHMARK(BM_GetString);

}  // namespace
}  // namespace sf

int main(int argc, char** argv) {
    countSqliteAllocations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
