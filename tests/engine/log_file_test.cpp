// The debug log's file: the run before is kept once, and a long run never grows past twice the cap.
#include "engine/core/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace sf {
namespace {

std::string slurp(const std::string& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogFile, KeepsTheRunBeforeAndStartsAgainPastItsCap) {
    test::TempDir dir;
    const std::string path = dir / "logs/slapfly.log";  // the folder is made when missing
    {
        LogFile first(path);
        ASSERT_TRUE(first.ok()) << first.why();
        first.line("first run");
    }
    {
        LogFile second(path, 100);
        second.line("second run");
        EXPECT_EQ(slurp(path + ".1"), "first run\n");
        // 30 lines of 10 bytes through a 100-byte cap.
        for (int i = 0; i < 30; ++i) second.line("line " + std::to_string(1000 + i));
    }
    const std::string now = slurp(path), before = slurp(path + ".1");
    EXPECT_LE(now.size(), 100u);
    EXPECT_LE(before.size(), 100u);
    EXPECT_NE(now.find("line 1029\n"), std::string::npos) << now;
    EXPECT_EQ(before.find("first run"), std::string::npos) << "the cap passed once more than one file";
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
}

TEST(LogFile, AFolderThatCannotBeWrittenSaysWhy) {
    test::TempDir dir;
    std::ofstream(dir / "file") << "x";
    LogFile log(dir / "file/slapfly.log");  // a file where the folder should be
    EXPECT_FALSE(log.ok());
    EXPECT_FALSE(log.why().empty());
    log.line("nowhere");  // harmless
}

}  // namespace
}  // namespace sf
