/*
 * Keeps unit levels, prices and widgets in step with the saved settings and the player's money.
 * ShowUnits is the centre: it reads each level from the store, repairs it, derives the price and
 * redraws the widgets. Start, Show and Upgrade all go through it. Upgrade therefore writes the new
 * level to the store first, because the refresh takes the level from there and not from the unit.
 * Level look-ups read the units' fields, so they give the result of the last refresh or purchase.
 */
#include "upgrades/UpgradeSystem.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "flow/GameManager.h"
#include "platform/settings.h"

namespace sf {

namespace {

// Labels are rewritten at every refresh; a stack buffer keeps that free of allocations.
void ShowText(const Ref<Text>& label, std::string_view prefix, int32_t value, std::string_view suffix) {
    char buf[48];
    char* p = buf;
    for (char c : prefix) *p++ = c;
    // The number has to end within the first 32 bytes, which leaves 16 for the suffix. "LV " and
    // the longest int32_t (11 characters with its sign) take 14. to_chars writes no terminator, so
    // the text's length comes from p.
    p = std::to_chars(p, buf + 32, value).ptr;
    for (char c : suffix) *p++ = c;
    label->setText(std::string_view(buf, static_cast<size_t>(p - buf)));
}

}  // namespace

void UpgradUnit::describe(Fields<UpgradUnit>& f) {
    f.field("Name", &UpgradUnit::Name)
        .field("UnitUpgradLevel", &UpgradUnit::UnitUpgradLevel)
        .field("NeededMoneyText", &UpgradUnit::NeededMoneyText)
        .field("CurrentLevel", &UpgradUnit::CurrentLevel)
        .field("UpgradeButton", &UpgradUnit::UpgradeButton)
        .field("SliderValue", &UpgradUnit::SliderValue)
        .field("NeededMoney", &UpgradUnit::NeededMoney)
        .field("MaxUpgrade", &UpgradUnit::MaxUpgrade)
        .field("a", &UpgradUnit::a)
        .field("b", &UpgradUnit::b);
}

void UpgradMenu::describe(Fields<UpgradMenu>& f) {
    f.field("Name", &UpgradMenu::Name)
        .field("MainUiAnimation", &UpgradMenu::MainUiAnimation)
        .field("ShowUI", &UpgradMenu::ShowUI)
        .field("ProgressUnitsStart", &UpgradMenu::ProgressUnitsStart)
        .field("progressUnitsCount", &UpgradMenu::progressUnitsCount);
}

void UpgradeSystem::describe(TypeInfo<UpgradeSystem>& t) {
    t.field("MainUI", &UpgradeSystem::MainUI)
        .field("units", &UpgradeSystem::units)
        .field("Menus", &UpgradeSystem::Menus);
    t.method("Show", &UpgradeSystem::Show)
        .method("Hide", &UpgradeSystem::Hide)
        .method("Upgrade", &UpgradeSystem::Upgrade);
    t.published(init);
}
SF_COMPONENT(UpgradeSystem);

void UpgradeSystem::Awake() {
    init = this;
}

void UpgradeSystem::Start() {
    ShowUnits(0, static_cast<int32_t>(units.size()));
}

// The second argument is an end index and not a count: (2, 5) refreshes units 2, 3 and 4. An empty
// or reversed range refreshes none but still raises onShowValues.
void UpgradeSystem::ShowUnits(int32_t StartFrom, int32_t progressUnitsCount) {
    const int32_t count = static_cast<int32_t>(units.size());
    // A menu whose range runs past the list refreshes the units that exist instead of failing.
    if (StartFrom < 0 || progressUnitsCount > count) {
        alertLog("UpgradeSystem: units " + std::to_string(StartFrom) + ".." +
                 std::to_string(progressUnitsCount) + " asked for, but there are " + std::to_string(count) +
                 "; refreshing those that exist");
        StartFrom = StartFrom < 0 ? 0 : StartFrom;
        progressUnitsCount = progressUnitsCount > count ? count : progressUnitsCount;
    }
    for (int32_t i = StartFrom; i < progressUnitsCount; ++i) {
        UpgradUnit& u = units[static_cast<size_t>(i)];
        int32_t stored = settings().getInt(u.Name);
        // A stored level past the unit's cap came from elsewhere (no purchase goes past it): the unit
        // plays at its cap, so the throw and the payout stay within what the design tunes.
        if (u.MaxUpgrade >= 1 && stored > u.MaxUpgrade) {
            // The clamp below changes only the local value and leaves the store as it is, so this
            // branch is met again at each refresh; the list of names keeps the log to one line per
            // unit.
            if (std::find(overCapLogged_.begin(), overCapLogged_.end(), u.Name) == overCapLogged_.end()) {
                alertLog("UpgradeSystem: saved \"" + u.Name + "\" is " + std::to_string(stored) +
                         ", above its cap " + std::to_string(u.MaxUpgrade) + "; playing it at " +
                         std::to_string(u.MaxUpgrade));
                overCapLogged_.push_back(u.Name);
            }
            stored = u.MaxUpgrade;
        }
        u.UnitUpgradLevel = stored;
        // Levels start at 1. Writing the 1 back makes the store agree with the field, so the next
        // refresh reads the same level.
        if (stored <= 0) {
            u.UnitUpgradLevel = 1;
            settings().setInt(u.Name, 1);
        }
        // The price of leaving the current level, with the fraction cut off. With the default a =
        // 7 and b = 10, level 1 costs 17 and level 3 costs 31.
        u.NeededMoney = static_cast<int32_t>(u.a * static_cast<float>(u.UnitUpgradLevel) + u.b);
        if (u.NeededMoneyText) {
            if (stored < u.MaxUpgrade)
                ShowText(u.NeededMoneyText, "", u.NeededMoney, "$");
            else
                u.NeededMoneyText->setText("Max");
        }
        if (u.CurrentLevel) ShowText(u.CurrentLevel, "LV ", u.UnitUpgradLevel, "");
        if (u.UpgradeButton) {
            // Needs the price worked out above. GameManager::inst is read only for a unit that has
            // a button and is below its cap, and must be set by then.
            const bool canBuy = stored < u.MaxUpgrade && GameManager::inst->Money >= u.NeededMoney;
            u.UpgradeButton->color = Color(1, 1, 1, canBuy ? 1.0f : 0.3f);
        }
        if (u.SliderValue) {
            u.SliderValue->maxValue = static_cast<float>(u.MaxUpgrade);
            u.SliderValue->setValue(static_cast<float>(u.UnitUpgradLevel));
        }
    }
    if (onShowValues.hasSubscribers()) onShowValues.raise();
}

// The ShowUI flag makes a repeated call do nothing, so an open menu's animation does not start
// over. Opening also refreshes the menu's own range, since money may have changed while it was
// closed.
void UpgradeSystem::Show(const std::string& UiName) {
    for (UpgradMenu& m : Menus) {
        if (m.Name == UiName && !m.ShowUI) {
            m.MainUiAnimation->restart(true);
            m.ShowUI = true;
            ShowUnits(m.ProgressUnitsStart, m.progressUnitsCount);
        }
    }
}

void UpgradeSystem::Hide(const std::string& UiName) {
    for (UpgradMenu& m : Menus) {
        if (m.Name == UiName && m.ShowUI) {
            debugLog("hide " + UiName);
            m.MainUiAnimation->playBackwards();
            m.ShowUI = false;
        }
    }
}

// Returns 0 for an unknown name. If several units share the name, the last one in the list
// decides.
int32_t UpgradeSystem::GetUpgradeLevel(const std::string& UpgradName) const {
    int32_t level = 0;
    for (const UpgradUnit& u : units)
        if (u.Name == UpgradName) level = u.UnitUpgradLevel;
    return level;
}

// An unaffordable, maxed or unknown unit is passed over without any signal to the caller. Units
// sharing a name are each tried in turn, against the money left by the one before.
void UpgradeSystem::Upgrade(const std::string& UpgradeName) {
    for (size_t i = 0; i < units.size(); ++i) {
        UpgradUnit& u = units[i];
        if (u.Name != UpgradeName) continue;
        if (GameManager::inst->Money < u.NeededMoney || u.UnitUpgradLevel >= u.MaxUpgrade) continue;
        u.UnitUpgradLevel = u.UnitUpgradLevel + 1;
        settings().setInt(u.Name, u.UnitUpgradLevel);
        // The charge comes before the refresh, for two reasons: the refresh replaces NeededMoney
        // with the next level's price, and the buttons must be dimmed by the new balance. Going
        // from level 2 to 3 at the default rates takes 24, after which the unit shows 31.
        GameManager::inst->AddMoney(-u.NeededMoney);
        ShowUnits(0, static_cast<int32_t>(units.size()));
        if (onUpgrade.hasSubscribers()) onUpgrade.raise();
    }
}

}  // namespace sf
