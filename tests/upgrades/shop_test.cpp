// The upgrade shop on the encounter fixture scene: units "Slap" and "Earning" (maximum 5, prices
// 7 x level + 10), their widgets, the "Shop" menu with its tween, purchases against the real purse.
#include "encounter/encounter_fixture.h"
#include "platform/tween.h"

namespace sf::enctest {
namespace {

// Counts raises of a shop event for the life of the test.
template <class Event>
struct Counter {
    Event& event;
    int raised = 0;
    typename Event::Token token;
    explicit Counter(Event& e) : event(e), token(e.subscribe([this] { ++raised; })) {}
    ~Counter() { event.unsubscribe(token); }
};

class Shop : public EncounterTest {
protected:
    // A fresh store holding `money` and, when set, the stored "Slap" level; the shop refreshed.
    void openWith(int money, int slapStored = 0, bool setSlap = false, const std::string& dir = {}) {
        open(kWalkLevel, dir);
        if (money) store().setInt("Money", money);
        if (setSlap) store().setInt("Slap", slapStored);
        frames(1);
    }
    UpgradUnit& unit(size_t i) { return shop().units[i]; }
    float alpha(size_t i) { return unit(i).UpgradeButton->color.a; }
};

TEST_F(Shop, FirstRefreshShowsPriceLevelSliderAndDimming) {
    struct Case {
        int money;
        bool setSlap;
        int stored;
        const char* price;
        const char* level;
        float alpha;
        int storedAfter;
    };
    const Case cases[] = {
        {20, false, 0, "17$", "LV 1", 1.0f, 1},  // empty store: level 1 is written
        {16, false, 0, "17$", "LV 1", 0.3f, 1},  // the purse is short
        {17, true, 0, "17$", "LV 1", 1.0f, 1},   // a stored 0 is replaced
        {17, true, -4, "17$", "LV 1", 1.0f, 1},  // and so is a negative level
        {40, true, 2, "24$", "LV 2", 1.0f, 2},  {100, true, 4, "38$", "LV 4", 1.0f, 4},
        {100, true, 5, "Max", "LV 5", 0.3f, 5},  // at the cap: never bright
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.money << " " << c.stored);
        openWith(c.money, c.stored, c.setSlap);
        UpgradUnit& u = unit(0);
        EXPECT_EQ(u.Name, "Slap");
        EXPECT_EQ(store().getInt("Slap"), c.storedAfter);
        EXPECT_EQ(u.UnitUpgradLevel, c.storedAfter);
        EXPECT_EQ(u.NeededMoney, 7 * c.storedAfter + 10);
        EXPECT_EQ(u.NeededMoneyText->text(), c.price);
        EXPECT_EQ(u.CurrentLevel->text(), c.level);
        EXPECT_EQ(u.UpgradeButton->color, (Color{1, 1, 1, c.alpha}));
        EXPECT_EQ(u.SliderValue->maxValue, 5.0f);
        EXPECT_EQ(u.SliderValue->value(), static_cast<float>(c.storedAfter));
    }
}

TEST_F(Shop, UpgradeBuysOneLevelAgainstThePurse) {
    openWith(17);
    Counter upgraded(UpgradeSystem::onUpgrade);
    Counter refreshed(UpgradeSystem::onShowValues);
    shop().Upgrade("Slap");
    EXPECT_EQ(unit(0).UnitUpgradLevel, 2);
    EXPECT_EQ(store().getInt("Slap"), 2);
    EXPECT_EQ(gm().Money, 0) << "a purse equal to the price is enough";
    EXPECT_EQ(store().getInt("Money"), 0);
    EXPECT_EQ(uiText("MoneyLabel"), "0");
    // Every unit is refreshed: new price and level, and the empty purse dims both buttons.
    EXPECT_EQ(unit(0).NeededMoneyText->text(), "24$");
    EXPECT_EQ(unit(0).CurrentLevel->text(), "LV 2");
    EXPECT_EQ(alpha(0), 0.3f);
    EXPECT_EQ(alpha(1), 0.3f);
    EXPECT_EQ(upgraded.raised, 1);
    EXPECT_EQ(refreshed.raised, 1);

    shop().Upgrade("Slap");  // 0 < 24: refused silently
    shop().Upgrade("Nothing");
    EXPECT_EQ(unit(0).UnitUpgradLevel, 2);
    EXPECT_EQ(upgraded.raised, 1);
    EXPECT_EQ(shop().GetUpgradeLevel("Slap"), 2);
    EXPECT_EQ(shop().GetUpgradeLevel("Earning"), 1);
    EXPECT_EQ(shop().GetUpgradeLevel("Nothing"), 0);
}

TEST_F(Shop, CapStopsPurchasesAndShowsMax) {
    openWith(1000, 4, true);
    shop().Upgrade("Slap");
    EXPECT_EQ(unit(0).UnitUpgradLevel, 5);
    EXPECT_EQ(gm().Money, 1000 - 38);
    EXPECT_EQ(unit(0).NeededMoneyText->text(), "Max");
    EXPECT_EQ(alpha(0), 0.3f);
    shop().Upgrade("Slap");
    EXPECT_EQ(unit(0).UnitUpgradLevel, 5);
    EXPECT_EQ(gm().Money, 1000 - 38);
    EXPECT_EQ(store().getInt("Slap"), 5);

    // A unit capped at 1 with its key missing still shows a price and a bright button at first
    // (the stored 0 is below the cap), cannot be bought, and shows "Max" from the next refresh.
    UpgradUnit& e = unit(1);
    e.MaxUpgrade = 1;
    store().deleteKey("Earning");
    shop().ShowUnits(1, 2);
    EXPECT_EQ(e.NeededMoneyText->text(), "17$");
    EXPECT_EQ(alpha(1), 1.0f);
    shop().Upgrade("Earning");
    EXPECT_EQ(e.UnitUpgradLevel, 1);
    shop().ShowUnits(1, 2);
    EXPECT_EQ(e.NeededMoneyText->text(), "Max");
    EXPECT_EQ(alpha(1), 0.3f);
}

TEST_F(Shop, ButtonsBuyAndLevelsSurviveAReopenedWorld) {
    TempDir dir;
    openWith(60, 0, false, dir.path());
    // The shop's buy buttons, through their bound calls, once the menu is open.
    shop().Show("Shop");
    unit(0).UpgradeButton->getComponent<Button>()->click();
    unit(1).UpgradeButton->getComponent<Button>()->click();
    EXPECT_EQ(gm().Money, 60 - 17 - 17);
    open(kWalkLevel, dir.path());
    frames(1);
    EXPECT_EQ(unit(0).UnitUpgradLevel, 2);
    EXPECT_EQ(unit(1).UnitUpgradLevel, 2);
    EXPECT_EQ(unit(0).NeededMoneyText->text(), "24$");
    EXPECT_EQ(gm().Money, 26);
    EXPECT_EQ(alpha(0), 1.0f);
}

TEST_F(Shop, UnitsSharingANameShareOneKey) {
    openWith(100);
    UpgradUnit twin = unit(0);
    twin.NeededMoneyText = nullptr;
    twin.CurrentLevel = nullptr;
    twin.UpgradeButton = nullptr;
    twin.SliderValue = nullptr;  // missing widgets are skipped
    shop().units.push_back(twin);
    shop().ShowUnits(0, 3);
    // One call buys a level of each: the refresh after the first reloads the second from the key.
    shop().Upgrade("Slap");
    EXPECT_EQ(unit(0).UnitUpgradLevel, 3);
    EXPECT_EQ(unit(2).UnitUpgradLevel, 3);
    EXPECT_EQ(store().getInt("Slap"), 3);
    EXPECT_EQ(gm().Money, 100 - 17 - 24);
    unit(2).UnitUpgradLevel = 4;
    EXPECT_EQ(shop().GetUpgradeLevel("Slap"), 4) << "the later unit answers";
}

TEST_F(Shop, ShowAndHideRunTheMenuTweenOnce) {
    openWith(20);
    UpgradMenu& m = shop().Menus[0];
    Tween& tween = *m.MainUiAnimation;
    GameObject& panel = tween.gameObject();
    Counter refreshed(UpgradeSystem::onShowValues);
    EXPECT_FALSE(panel.activeSelf());
    shop().Show("Shop");
    EXPECT_TRUE(m.ShowUI);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_TRUE(tween.isPlaying());
    EXPECT_EQ(refreshed.raised, 1);
    frames(30);
    EXPECT_EQ(tween.progress(), 1.0f);
    shop().Show("Shop");  // already shown: not restarted, not refreshed
    EXPECT_FALSE(tween.isPlaying());
    EXPECT_EQ(refreshed.raised, 1);

    shop().Hide("Shop");
    EXPECT_FALSE(m.ShowUI);
    EXPECT_EQ(logCount("hide Shop"), 1);
    EXPECT_TRUE(tween.isPlaying());
    frames(30);
    EXPECT_FALSE(panel.activeSelf()) << "played back to the start";
    shop().Hide("Shop");
    shop().Hide("Other");
    EXPECT_EQ(logCount("hide Shop"), 1);
    shop().Show("Shop");
    EXPECT_EQ(refreshed.raised, 2);
}

TEST_F(Shop, ShowRefreshesOnlyTheMenusRange) {
    struct Case {
        int start, end;
        std::vector<int> refreshed;  // of six fresh units
        bool clamped;
    };
    const Case cases[] = {
        {3, 6, {3, 4, 5}, false},
        {3, 2, {}, false},     // end before start: none, the event still raised
        {4, 9, {4, 5}, true},  // past the list: what exists, one log line
        {-2, 1, {0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        openWith(0);
        UpgradeSystem& s = shop();
        s.units.assign(6, UpgradUnit{});
        for (int i = 0; i < 6; ++i) s.units[i].Name = "U" + std::to_string(i);
        s.Menus.push_back({"Range", s.Menus[0].MainUiAnimation, false, c.start, c.end});
        Counter refreshed(UpgradeSystem::onShowValues);
        s.Show("Range");
        EXPECT_EQ(refreshed.raised, 1);
        for (int i = 0; i < 6; ++i) {
            const bool want = std::find(c.refreshed.begin(), c.refreshed.end(), i) != c.refreshed.end();
            EXPECT_EQ(s.units[i].UnitUpgradLevel, want ? 1 : 0) << i;
            EXPECT_EQ(store().hasKey(s.units[i].Name), want) << i;
        }
        EXPECT_EQ(w->log().contains("UpgradeSystem: units"), c.clamped);
        EXPECT_TRUE(faults().empty()) << faults()[0];
    }
}

}  // namespace
}  // namespace sf::enctest
