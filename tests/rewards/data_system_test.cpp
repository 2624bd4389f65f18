// Saved-data table: values read by key and type, "Null" for missing keys, clearing, wiping, key A.
#include <gtest/gtest.h>

#include <memory>

#include "flow/GameManager.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "rewards/DataSystem.h"
#include "support/test_content.h"

namespace sf {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class DataSystemTest : public ::testing::Test {
protected:
    World w{sf::test::testContent()};
    DataSystem* table = nullptr;
    void SetUp() override {
        w.log().capture(true);
        Settings& s = w.settings();
        s.setString("Nick", "Ann \"the\" 'slapper'; DROP TABLE settings;");
        s.setInt("Money", 40);
        s.setFloat("bestS", 12.5f);
        s.setInt("Sound", 1);
        s.setInt("Level", 3);
        s.setInt("BesctScore", 77);
        w.loadScene("flow/scene.json");  // the game flow controller, created first
        w.loadScene("behaviours/data_table.json");
        table = w.find("SavedData")->getComponent<DataSystem>();
    }
    std::vector<std::string> values() const {
        std::vector<std::string> v;
        for (auto& d : table->SavedData) v.push_back(d.Value);
        return v;
    }
};

TEST_F(DataSystemTest, FirstFrameReadsEveryEntryByItsType) {
    EXPECT_EQ(table->SavedData[0].Value, "");  // nothing read before the first frame
    w.frame(kFrame);
    EXPECT_EQ(values(), (std::vector<std::string>{
                            "Ann \"the\" 'slapper'; DROP TABLE settings;", "40", "12.5",
                            "as the scene set it",  // Booloean entries are not read
                            "3", "Null",
                            "",  // an integer key read as text: stored with another type
                        }));
    w.settings().setFloat("bestS", 0.1f);
    w.settings().setFloat("Level", -2.5e-7f);
    table->LoadAll();
    EXPECT_EQ(table->SavedData[2].Value, "0.1");
    EXPECT_EQ(table->SavedData[4].Value, "0");  // an integer entry over a float key
    for (auto& l : w.log().lines()) EXPECT_EQ(l.find("DataSystem"), std::string::npos) << l;
}

TEST_F(DataSystemTest, ClearDataRereadsTheWholeTable) {
    w.frame(kFrame);
    w.settings().setString("Nick", "Bo");
    table->ClearData(1);
    EXPECT_FALSE(w.settings().hasKey("Money"));
    EXPECT_EQ(table->SavedData[1].Value, "Null");
    EXPECT_EQ(table->SavedData[6].Value, "Null");  // the same key in another row
    EXPECT_EQ(table->SavedData[0].Value, "Bo");    // re-read, though not cleared
    EXPECT_TRUE(w.settings().hasKey("Level"));

    for (int32_t bad : {-1, 7, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(table->ClearData(bad), BadData);
    }
    EXPECT_TRUE(w.settings().hasKey("Nick"));
}

TEST_F(DataSystemTest, DeletEverythingWipesTheStoreAndShowsNull) {
    w.frame(kFrame);
    w.find("SavedData")->sendMessage("DeletEverything");
    EXPECT_EQ(values(), (std::vector<std::string>{"Null", "Null", "Null", "as the scene set it", "Null",
                                                  "Null", "Null"}));
    for (const char* key : {"Nick", "Money", "bestS", "Sound", "Level", "BesctScore"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(w.settings().hasKey(key));
    }
    // The store keeps working afterwards.
    w.settings().setInt("Level", 5);
    table->LoadAll();
    EXPECT_EQ(table->SavedData[4].Value, "5");
}

TEST_F(DataSystemTest, KeyAAddsFiveMoneyOncePerPress) {
    w.frame(kFrame);
    ASSERT_EQ(GameManager::inst->Money, 40);
    w.input().tapKey('a');
    w.frame(kFrame);
    EXPECT_EQ(GameManager::inst->Money, 45);
    EXPECT_EQ(w.settings().getInt("Money"), 45);
    EXPECT_EQ(GameManager::inst->UI.Money->text(), "45");
    // Held down: still one press.
    w.input().holdKey('a', true);
    w.runFrames(10, kFrame);
    w.input().holdKey('a', false);
    w.frame(kFrame);
    EXPECT_EQ(GameManager::inst->Money, 50);
    EXPECT_EQ(table->SavedData[1].Value, "40");  // the table shows what it read last
    table->LoadAll();
    EXPECT_EQ(table->SavedData[1].Value, "50");
}

}  // namespace
}  // namespace sf
