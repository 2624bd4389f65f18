#pragma once
// Edits made to live objects (the inspector's), written back to the scene or template entry each one
// was built from. A file the content generator writes also gets the change in
// content/overrides/<same path>, which the generator merges last, so a re-run keeps it.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sf {

class EditSet {
public:
    // `key`: name, tag, layer, active, position, rotation or scale.
    void object(GameObject& o, const std::string& key);
    // `field`: one of the component's registered fields (a whole list or record), or "enabled".
    void component(Component& c, const std::string& field);

    struct Edit {
        RefBase target;  // the GameObject or the Component
        bool isComponent = false;
        std::string key;
    };
    // Edits whose object is still there.
    size_t size() const;
    bool empty() const { return size() == 0; }
    void clear() { edits_.clear(); }
    std::vector<Edit>& edits() { return edits_; }

private:
    void forgetGone();  // edits of objects a rebuilt level took away
    std::vector<Edit> edits_;
};

struct SaveReport {
    std::vector<std::string> written;   // "content/templates/ragdoll.json", each file once
    std::vector<std::string> notSaved;  // "Guy: position: why", edits that can never be saved (dropped)
    std::vector<std::string> errors;    // "content/x.json: why": that file's edits are kept for a retry
    int changes = 0;                    // values written
};

// Writes the set's edits whose value differs from its file, then drops from the set all but the ones
// in files that could not be written. A file that changed on disk since the objects were built from it
// is left alone (its entries may have moved); every file is replaced through a temporary file and a
// rename, so a crash never leaves half of one.
SaveReport saveEdits(World& w, EditSet& edits);

// Where edits to this object go, for people: "templates/ragdoll.json (every copy of it)", or why they
// cannot be saved.
std::string savedWhere(World& w, const GameObject& o);

// The content paths the generator writes (content/generated.txt), whose edits also go to overrides/.
bool isGenerated(World& w, const std::string& rel);

}  // namespace sf
