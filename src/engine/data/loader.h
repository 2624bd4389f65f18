#pragma once
// Builds live object trees from one scene or template file: objects first, references and bound
// calls once everything in the file exists.
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/json_reader.h"
#include "data/source.h"
#include "platform/engine.h"

namespace sf {

namespace detail {
struct TemplateData {
    std::string path;  // relative to content/
    nlohmann::json doc;
    std::shared_ptr<SourceTable> sources;  // the read `doc` came from, and its entries
    std::string rootName = "GameObject";
    bool checking = false;  // its first build (the load-time check) is under way
    // A template a scene's field names is read on a worker and built for the first time when first used
    // or between frames, whichever comes first: a level list then costs the start one level, not all.
    mutable bool checked = true;
    mutable std::future<nlohmann::json> parsing;  // valid until its worker's result is taken
    std::string namedAt;                          // "content/<scene>: <location>" of the field naming it
    mutable std::string error;                    // why it cannot be built, once known
    mutable bool raised = false;                  // that error has been thrown to a caller
};
}  // namespace detail

// A template named by a scene field: its file read and parsed on a worker from now on; nothing is built.
Prefab deferTemplate(World& w, const std::string& rel, const std::string& where);
// Takes the worker's parse of `d` when there is one; a parse that failed becomes d.error.
void collectParse(const detail::TemplateData& d);

// Marks a template as being built, so a template that contains itself is refused instead of recursing.
struct OpenTemplate {
    std::vector<std::string>& open;
    OpenTemplate(std::vector<std::string>& o, std::string path) : open(o) { open.push_back(std::move(path)); }
    ~OpenTemplate() { open.pop_back(); }
};

// Deepest nesting of objects in one built tree, template instances included: deeper data is refused
// long before the builder's recursion could run out of stack.
inline constexpr int kMaxObjectDepth = 256;

class Loader final : public FieldVisitor {
public:
    using json = nlohmann::json;

    // `depth`: how deep in a tree the file's root object is built (a nested template instance).
    Loader(World& w, std::string file, int depth = 0) : w_(w), r_(std::move(file)), depth_(depth) {}
    // Objects and components built are marked with their entry in this read of the file.
    void recordSource(std::shared_ptr<SourceTable> t) { sources_ = std::move(t); }

    // Builds a scene's root objects. Templates its own fields name are left to deferTemplate.
    std::vector<GameObject*> buildScene(const json& doc);
    // Builds the object at `loc` (a JSON pointer) under `parent`; every object made is added to `created`.
    GameObject& buildObject(const json& j, Transform* parent, const std::string& loc);
    // Sets the references and bound calls met while building; call once the whole file is built.
    void resolve();
    std::vector<GameObject*> created;
    // Removes a half-built tree: every created object whose parent was not created with it.
    static void discard(World& w, const std::vector<GameObject*>& made);

    [[noreturn]] void fail(const std::string& what) const { r_.fail(what); }

    // FieldVisitor: reads the current JSON value into the field.
    void visit(bool& v) override { v = r_.boolean(*cur_); }
    void visit(int32_t& v) override { v = r_.integer(*cur_); }
    void visit(float& v) override { v = r_.number(*cur_); }
    void visit(std::string& v) override { v = r_.string(*cur_); }
    void visit(Vec2& v) override { v = r_.vec2(*cur_); }
    void visit(Vec3& v) override { v = r_.vec3(*cur_); }
    void visit(Quat& v) override;
    void visit(Color& v) override { v = r_.colour(*cur_); }
    void visit(Gradient& g) override;
    void visitEnum(int32_t& v) override;
    void visitRef(RefBase& r, const RefTraits& t) override;
    void visitPrefab(Prefab& p) override;
    void visitAsset(AssetBase& a, const std::type_info& t) override;
    void visitCallbacks(CallbackList& c) override;
    void visitList(ListAccess& l) override;
    void visitRecord(const RecordDesc& d, void* rec) override;

    // The fields of `j` into the record at `owner`, except the keys in the null-ended `skip`.
    void readFields(const RecordDesc& d, void* owner, const json& j, const char* const* skip);

private:
    struct RefFix {
        RefBase* ref;
        const RefTraits* traits;
        std::string target;
        std::string loc;
    };
    struct CallFix {
        CallbackList* list;
        const json* source;
        std::string loc;
    };

    // "a -> b -> a" when `rel` is one of the templates being built, so using it again would never end.
    std::string cycleTo(const std::string& rel) const;
    // The checked path a field names; the location text for an error is made only when it is refused.
    const std::string& dataPath(const std::string& text);
    void applyTransform(GameObject& o, const json& j);
    GameObject& instanceOf(const json& path, Transform* parent);
    void addComponents(GameObject& o, const json& arr);
    Object* lookupRef(const std::string& target);
    void resolveCall(CallbackList& list, const json& s);
    void readCallTarget(const json& s, const std::string& method, CallbackList::Call& call);
    void readCallArg(const json& s, const std::string& method, CallbackList::Call& call);

    World& w_;
    JsonReader r_;
    std::shared_ptr<SourceTable> sources_;
    size_t nextSource_ = 0;
    // The next entry's record: the table's, or a new one on the file's first recorded build.
    std::shared_ptr<const SourceInfo> sourceAt(const std::string& at,
                                               const std::shared_ptr<SourceFile>& base);
    int depth_ = 0;
    bool scene_ = false;  // reading a scene file (not a template)
    const json* cur_ = nullptr;
    std::map<std::string, Object*> ids_;
    std::vector<RefFix> refs_;
    std::vector<CallFix> calls_;
};

}  // namespace sf
