#pragma once
// The upgrade shop: stats with levels, linear prices and caps, their widgets and menus, saved
// levels, and the level look-up the encounter uses for "Slap" and "Earning".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace sf {

// One upgradable stat; its level is saved as an integer under its Name.
struct UpgradUnit {
    std::string Name;
    int32_t UnitUpgradLevel = 0;  // 1 or more once refreshed
    Ref<Text> NeededMoneyText;    // optional: price or "Max"
    Ref<Text> CurrentLevel;       // optional: "LV " and the level
    Ref<Image> UpgradeButton;     // optional: dimmed when the level cannot be bought
    Ref<Slider> SliderValue;      // optional: the level against the maximum
    int32_t NeededMoney = 0;      // price of the next level, set at each refresh
    int32_t MaxUpgrade = 0;
    float a = 7;   // price slope per level
    float b = 10;  // price base
    static void describe(Fields<UpgradUnit>& f);
};

// One menu of the shop.
struct UpgradMenu {
    std::string Name;
    Ref<Tween> MainUiAnimation;  // restarted to show, played backwards to hide
    bool ShowUI = false;
    int32_t ProgressUnitsStart = 0;
    int32_t progressUnitsCount = 0;  // end index into units, exclusive
    static void describe(Fields<UpgradMenu>& f);
};

// Subscribers of a shop event; raised synchronously, nothing in the game listens.
template <class Handler>
class ShopEvent {
public:
    using Token = uint32_t;
    Token subscribe(Handler h) {
        handlers_.push_back({++last_, std::move(h)});
        return last_;
    }
    void unsubscribe(Token t) {
        for (size_t i = 0; i < handlers_.size(); ++i)
            if (handlers_[i].token == t) {
                handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    bool hasSubscribers() const { return !handlers_.empty(); }
    void raise() {
        // A handler may subscribe or unsubscribe while it runs.
        auto snapshot = handlers_;
        for (auto& e : snapshot) e.handler();
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    Token last_ = 0;
};

class UpgradeSystem final : public Component {
public:
    using OnUpgrad = std::function<void()>;
    using OnShowValue = std::function<void()>;

    Ref<Tween> MainUI;                                  // a slot for the scene; nothing reads it
    static inline Ref<UpgradeSystem> init;              // published on creation
    static inline ShopEvent<OnUpgrad> onUpgrade;        // after each purchase
    static inline ShopEvent<OnShowValue> onShowValues;  // at the end of each refresh
    std::vector<UpgradUnit> units;                      // in display order
    std::vector<UpgradMenu> Menus;

    // Refreshes units[StartFrom .. progressUnitsCount) from the store; a range past the list is clamped.
    void ShowUnits(int32_t StartFrom, int32_t progressUnitsCount);
    void Show(const std::string& UiName);
    void Hide(const std::string& UiName);
    int32_t GetUpgradeLevel(const std::string& UpgradName) const;
    void Upgrade(const std::string& UpgradeName);

    static void describe(TypeInfo<UpgradeSystem>& t);

private:
    void Awake() override;
    void Start() override;

    std::vector<std::string> overCapLogged_;  // units whose stored level past the cap was reported
};

}  // namespace sf
