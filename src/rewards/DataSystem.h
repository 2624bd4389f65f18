#pragma once
// Development table of settings-store entries: shows their stored values as text, deletes one
// entry or wipes the whole store; key A adds money.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sf {

enum class DataType : int32_t { String = 0, Intiger = 1, Float = 2, Booloean = 3 };
SF_ENUM_NAMES(DataType, String, Intiger, Float, Booloean)

struct Data {
    DataType dataType = DataType::String;
    std::string Name;   // the settings-store key
    std::string Value;  // the stored value as text, written by LoadAll
    static void describe(Fields<Data>& f);
};

class DataSystem final : public Component {
public:
    std::vector<Data> SavedData;

    // Re-reads every entry; a key missing from the store shows "Null". Booloean entries keep their text.
    void LoadAll();
    // Deletes the key of entry Index, then re-reads the table. BadData outside the table.
    void ClearData(int32_t Index);
    // Wipes the whole store (every part's keys), then re-reads the table.
    void DeletEverything();
    static void describe(TypeInfo<DataSystem>& t);

private:
    void Start() override;
    void Update() override;
};

}  // namespace sf
