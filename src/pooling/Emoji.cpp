/*
 * Gives each emoji template a pool of three objects and shows one on request by name, whatever the
 * letter case. Awake records the lowercased names and appends pool entries to ObjectPooler, whose
 * fill routine builds the objects later, so ObjectPooler::Instance must be set by then. Each
 * SetEmojie goes through TagFor and then asks the pooler for the next object; an unknown name
 * shows nothing.
 */
#include "pooling/Emoji.h"

#include <algorithm>
#include <cctype>

#include "pooling/ObjectPooler.h"

namespace sf {

namespace {
void toLower(std::string_view in, std::string& out) {
    out.assign(in.begin(), in.end());
    // tolower needs a value in unsigned char range, so a char that may be negative is converted
    // first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
}  // namespace

void Emoji::describe(TypeInfo<Emoji>& t) {
    t.field("EmojiesTemplates", &Emoji::EmojiesTemplates).field("Names", &Emoji::Names);
    t.published(inst);
}
SF_COMPONENT(Emoji);

void Emoji::Awake() {
    inst = this;
    Names.clear();
    ObjectPooler& pooler = *ObjectPooler::Instance;
    for (const Prefab& tpl : EmojiesTemplates) {
        std::string name;
        toLower(tpl.name(), name);
        Names.push_back(name);
        Pool p;
        p.tag = name + "_Emo";
        p.templateObject = tpl;
        p.size = 3;
        p.Parent = &transform();
        // FirstFrame leaves the filling to InstantiatAfter; that walk skips Creation pools, which
        // are built in the pooler's Awake.
        p.StartT = StartingTime::FirstFrame;
        p.parentType = ParentType::Manual;
        pooler.Pools.push_back(std::move(p));
    }
}

const std::string* Emoji::TagFor(std::string_view Name) {
    toLower(Name, lower_);
    auto it = std::find(Names.begin(), Names.end(), lower_);
    if (it == Names.end()) {
        debugLog("No Emoji With This Name");
        return nullptr;
    }
    tag_.assign(*it);
    tag_.append("_Emo");
    // Points to a member that the next lookup overwrites; "SMILE" gives "smile_Emo".
    return &tag_;
}

void Emoji::SetEmojie(std::string_view Name, Vec3 Pos) {
    if (const std::string* tag = TagFor(Name)) ObjectPooler::Instance->Instantiat(*tag, Pos);
}

void Emoji::SetEmojie(std::string_view Name, Vec3 Pos, Quat Rot) {
    if (const std::string* tag = TagFor(Name)) ObjectPooler::Instance->Instantiat(*tag, Pos, Rot);
}

void Emoji::SetEmojie(std::string_view Name, Vec3 Pos, bool FromPosToCamera) {
    const std::string* tag = TagFor(Name);
    if (!tag) return;
    Camera* cam = world().mainCamera();
    if (!cam) throw MissingReference("SetEmojie: no main camera");
    Vec3 p = FromPosToCamera ? cam->worldToScreenPoint(Pos) : cam->screenToWorldPoint(Pos);
    ObjectPooler::Instance->Instantiat(*tag, p);
}

}  // namespace sf
