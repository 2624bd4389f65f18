// Others on the same store: a second copy of the game on the same data folder, and another process
// holding the store's write lock while the game plays. Progress never goes backwards and no change
// is lost; the log says what happened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "reliability/game_process.h"

namespace rel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> autoplay(const std::string& data, int levels) {
    return {"--headless", "--autoplay", "--levels", std::to_string(levels), "--data-dir", data};
}

std::string valueOf(const std::string& data, const char* key) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2((data + "/settings.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The purse after the last level the run finished, from its "level N (...): ... purse P$" lines.
int lastPurse(const std::string& output) {
    static const std::regex purse(R"(purse (-?\d+)\$)");
    int p = INT32_MIN;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), purse); it != std::sregex_iterator();
         ++it)
        p = std::stoi((*it)[1]);
    return p;
}

// Waits until the running game's log holds `text`; false if it ended or the deadline passed first.
bool waitForLine(pid_t pid, const std::string& log, const std::string& text, double seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (readFile(log).find(text) != std::string::npos) return true;
        siginfo_t info{};  // looks without reaping, so finish() still gets the exit status
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return readFile(log).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

struct Case {
    const char* name;
    void (*run)(const TempDir& dir, const std::string& data);
};

const Case kCases[] = {
    // The first copy holds the folder; the second plays on its values without saving, so the first
    // copy's progress is what the store keeps.
    {"TwoCopiesOnOneFolder",
     [](const TempDir& dir, const std::string& data) {
         Outcome made = run({autoplay(data, 1), dir / "make.txt"});
         ASSERT_EQ(made.exitCode, 0) << made.output;
         // The first copy stalls (SIGSTOP) after a level while the second plays from start to end, then
         // goes on: whatever the second did, the store ends with the first copy's progress.
         const Launch first{autoplay(data, 4), dir / "first.txt"},
             second{autoplay(data, 4), dir / "second.txt"};
         const pid_t a = start(first);
         ASSERT_TRUE(waitForLine(a, first.log, "level 2 (")) << readFile(first.log);
         kill(a, SIGSTOP);
         Outcome b = run(second);
         kill(a, SIGCONT);
         Outcome o = finish(a, first.log, 120);
         EXPECT_EQ(o.exitCode, 0) << o.output;
         EXPECT_EQ(b.exitCode, 0) << b.output;
         EXPECT_TRUE(linesWith(o.output, "settings:").empty()) << o.output;
         const auto lines = linesWith(b.output, "settings:");
         ASSERT_EQ(lines.size(), 1u) << b.output;
         EXPECT_NE(
             lines[0].find(data + " is in use by another running slapfly; loaded its values, settings will "
                                  "not be saved this session"),
             std::string::npos)
             << lines[0];
         EXPECT_EQ(valueOf(data, "Money"), std::to_string(lastPurse(o.output)));
         EXPECT_EQ(valueOf(data, "Level"), "5");
     }},
    // Another process holds the write lock for the whole run: the game plays at full speed, holds
    // its changes, and saves every one once the lock goes, before it exits.
    {"StoreHeldByAnotherProcess",
     [](const TempDir& dir, const std::string& data) {
         Outcome made = run({autoplay(data, 1), dir / "make.txt"});
         ASSERT_EQ(made.exitCode, 0) << made.output;
         sqlite3* other = nullptr;
         ASSERT_EQ(sqlite3_open((data + "/settings.sqlite3").c_str(), &other), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
         const Launch game{autoplay(data, 2), dir / "game.txt"};
         const pid_t pid = start(game);
         const bool played = waitForLine(pid, game.log, "level 3 (");
         sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
         sqlite3_close(other);
         Outcome o = finish(pid, game.log, 120);
         ASSERT_TRUE(played) << o.output;
         EXPECT_EQ(o.exitCode, 0) << o.output;
         const auto lines = linesWith(o.output, "settings:");
         ASSERT_EQ(lines.size(), 2u) << o.output;
         EXPECT_NE(lines[0].find("(database is locked); holding changes in memory and saving them in the "
                                 "background"),
                   std::string::npos)
             << lines[0];
         EXPECT_NE(lines[1].find(" took writes again; saved the "), std::string::npos) << lines[1];
         EXPECT_EQ(valueOf(data, "Money"), std::to_string(lastPurse(o.output)));
         EXPECT_EQ(valueOf(data, "Level"), "3");
     }},
};

class Contention : public ::testing::TestWithParam<Case> {};

TEST_P(Contention, ProgressNeverGoesBackAndNoChangeIsLost) {
    TempDir dir;
    GetParam().run(dir, dir / "data");
}

INSTANTIATE_TEST_SUITE_P(Table, Contention, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace rel
