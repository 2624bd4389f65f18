/*
 * Shows selected settings-store entries as text, one row of SavedData for each. LoadAll rewrites
 * the rows from the store; it runs at Start and again after ClearData or DeletEverything, so the
 * texts follow the deletions. Text flows only from store to table: editing a Value here stores
 * nothing.
 */
#include "rewards/DataSystem.h"

#include <charconv>

#include "flow/GameManager.h"
#include "platform/float_text.h"
#include "platform/settings.h"

namespace sf {

void Data::describe(Fields<Data>& f) {
    f.field("dataType", &Data::dataType).field("Name", &Data::Name).field("Value", &Data::Value);
}

void DataSystem::describe(TypeInfo<DataSystem>& t) {
    t.field("SavedData", &DataSystem::SavedData);
    t.method("LoadAll", &DataSystem::LoadAll)
        .method("ClearData", &DataSystem::ClearData)
        .method("DeletEverything", &DataSystem::DeletEverything);
}
SF_COMPONENT(DataSystem);

void DataSystem::Start() {
    LoadAll();
}

void DataSystem::Update() {
    if (input().keyDown('a')) GameManager::inst->AddMoney(5);
}

void DataSystem::LoadAll() {
    Settings& store = settings();
    for (Data& d : SavedData) {
        switch (d.dataType) {
            case DataType::String:
                // Asking hasKey first keeps a missing key apart from a stored empty string.
                d.Value = store.hasKey(d.Name) ? store.getString(d.Name) : "Null";
                break;
            case DataType::Intiger:
                d.Value = store.hasKey(d.Name) ? std::to_string(store.getInt(d.Name)) : "Null";
                break;
            case DataType::Float:
                if (store.hasKey(d.Name)) {
                    // Shortest text that reads back as the same float, with a '.' whatever the locale.
                    char buf[32];
                    // floatToChars returns the end of the text it wrote, and assign copies from
                    // buf up to there, so no terminating zero is needed.
                    d.Value.assign(buf, floatToChars(buf, buf + sizeof buf, store.getFloat(d.Name)));
                } else {
                    d.Value = "Null";
                }
                break;
            default:
                break;
        }
    }
}

void DataSystem::ClearData(int32_t Index) {
    if (Index < 0 || static_cast<size_t>(Index) >= SavedData.size())
        throw BadData("ClearData: index " + std::to_string(Index) + " outside the table of " +
                      std::to_string(SavedData.size()) + " entries");
    // Only the stored key goes; the row stays in the table, and LoadAll gives every String,
    // Intiger or Float row with that Name the text "Null".
    settings().deleteKey(SavedData[static_cast<size_t>(Index)].Name);
    LoadAll();
}

void DataSystem::DeletEverything() {
    settings().deleteAll();
    LoadAll();
}

}  // namespace sf
