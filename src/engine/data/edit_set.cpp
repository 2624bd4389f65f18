// Saving edits: each edit's value is taken from the live object the way the dumper writes it, compared
// with its file's entry, and spliced into that file's text.
#include "data/edit_set.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "data/dumper.h"
#include "data/json_edit.h"
#include "data/source.h"

namespace sf {

using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// saveEdits refuses other keys with this test. A key added here also needs a line there that reads
// its live value, or null would be written.
bool isObjectKey(const std::string& k) {
    return k == "name" || k == "tag" || k == "layer" || k == "active" || k == "position" || k == "rotation" ||
           k == "scale";
}

// Binary mode keeps the bytes exact, since the text is both hashed and edited in place. An empty
// file reads as an empty string and succeeds; false means it could not be opened or read.
bool readText(const std::string& full, std::string& out) {
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

// The new bytes go to a temporary file beside the old one, synced, then renamed over it.
std::string writeWhole(const std::string& full, const std::string& text) {
    // Makes overrides/ subdirectories on first use. The error is not checked here because a
    // missing directory makes the fopen below fail.
    std::error_code ec;
    fs::create_directories(fs::path(full).parent_path(), ec);
    const std::string tmp = full + ".saving";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return "cannot be written";
    // The order matters: fflush hands the buffered bytes to the system, fsync puts them on disk,
    // and only then may the rename make them the real file.
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
                    fsync(fileno(f)) == 0;
    // fclose comes first in the condition so the file is closed even when the write has already
    // failed.
    if (std::fclose(f) != 0 || !ok) {
        fs::remove(tmp, ec);
        return "cannot be written (disk full?)";
    }
    fs::rename(tmp, full, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return "cannot be replaced: " + ec.message();
    }
    // An empty string means success; anything else is the reason, worded to follow the file's
    // name.
    return {};
}

// Floats as the shortest decimal that reads back the same, everywhere in a dumped value.
// `finite` goes false at a NaN or an infinity, which JSON cannot hold.
ojson tidy(const nlohmann::json& v, bool& finite) {
    // A float 0.1 reaches here as the double 0.10000000149..., so it is narrowed back to float
    // before floatValue picks its digits. `finite` is only ever lowered, so the caller must start
    // it at true.
    if (v.is_number_float()) {
        finite = finite && std::isfinite(v.get<double>());
        return floatValue(static_cast<float>(v.get<double>()));
    }
    if (v.is_array()) {
        ojson a = ojson::array();
        for (const auto& e : v) a.push_back(tidy(e, finite));
        return a;
    }
    if (v.is_object()) {
        ojson o = ojson::object();
        for (const auto& [k, e] : v.items()) o[k] = tidy(e, finite);
        return o;
    }
    // Strings, integers, booleans and null cross between the two JSON types as text.
    return ojson::parse(v.dump());
}

// Three numbers are read as Euler angles, four as the quaternion's own components in order.
// Anything else returns false and leaves `q` untouched.
bool asQuat(const ojson& v, Quat& q) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    float a[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        a[i] = v[i].get<float>();
    }
    q = v.size() == 3 ? Quat::euler(a[0], a[1], a[2]) : Quat{a[0], a[1], a[2], a[3]};
    return true;
}

// Whether the file already says what the live object has: numbers as 32-bit floats, rotations as
// rotations (-90 and 270 are one angle).
bool same(const ojson& file, const ojson& live, bool rotation) {
    // The flag is also set for a list or record that merely contains a rotation. Such a value
    // usually fails asQuat and falls through to the plain comparison below.
    if (rotation) {
        Quat a, b;
        if (asQuat(file, a) && asQuat(live, b)) return a == b;
    }
    // The file's 0.1 parses as a double that differs from the live float 0.1f; narrowing both
    // makes them equal. It also lets 1 match 1.0.
    if (file.is_number() && live.is_number()) return file.get<float>() == live.get<float>();
    if (file.is_array() && live.is_array()) {
        if (file.size() != live.size()) return false;
        for (size_t i = 0; i < file.size(); ++i)
            if (!same(file[i], live[i], false)) return false;
        return true;
    }
    if (file.is_object() && live.is_object()) {
        // Equal sizes plus every live key found in the file means the key sets match, whatever
        // their order. A record that leaves out a field in the file therefore counts as different.
        if (file.size() != live.size()) return false;
        for (const auto& [k, e] : live.items())
            if (!file.contains(k) || !same(file[k], e, false)) return false;
        return true;
    }
    return file == live;
}

// Starts past the leading slash: "/objects/3/children/0" gives "objects", "3", "children", "0".
// The empty pointer, which means the whole document, gives no segments.
std::vector<std::string> split(const std::string& ptr) {
    std::vector<std::string> out;
    for (size_t b = 1; b <= ptr.size();) {
        size_t e = ptr.find('/', b);
        if (e == std::string::npos) e = ptr.size();
        out.push_back(ptr.substr(b, e - b));
        b = e + 1;
    }
    return out;
}

// An entry's name among its siblings: its id ("#id"), else its name with "[n]" for the n-th repeat,
// under its parent's. The generator finds entries the same way (tools/content/overrides.py).
std::string step(const ojson& list, size_t idx, const std::string& parent) {
    const ojson& e = list.at(idx);
    // An id stands alone without the parent's path, so moving the entry under another parent does
    // not change its address.
    if (e.contains("id") && e["id"].is_string()) return "#" + e["id"].get<std::string>();
    auto nameOf = [](const ojson& x) {
        return x.contains("name") && x["name"].is_string() ? x["name"].get<std::string>() : std::string();
    };
    const std::string name = nameOf(e);
    // Counts earlier siblings with the same name, including those that have ids: the first "Crate"
    // stays "Crate", the third becomes "Crate[2]".
    int n = 0;
    for (size_t i = 0; i < idx; ++i) n += nameOf(list[i]) == name;
    const std::string seg = n ? name + "[" + std::to_string(n) + "]" : name;
    return parent.empty() ? seg : parent + "/" + seg;
}

// The entry at an object pointer, by ids and names rather than positions, so it survives the generator
// adding objects before it.
std::string address(const ojson& doc, const std::string& at) {
    // The pointer must already resolve in `doc`, because the const lookups below do not check for
    // missing keys; saveEdits tests this first. With objects[2] named "Car" and its first child
    // "Wheel", neither having an id, "/objects/2/children/0" becomes "Car/Wheel".
    const std::vector<std::string> seg = split(at);
    size_t k = 0;
    std::string addr;
    const ojson* entry = nullptr;
    if (doc.contains("objects")) {
        const size_t i = std::stoul(seg.at(1));
        addr = step(doc["objects"], i, "");
        entry = &doc["objects"][i];
        k = 2;
    } else {
        // Without an "objects" list the document is itself the root entry. It is wrapped in a
        // one-element array so that step can name it like a sibling, while `entry` still points
        // into `doc`.
        addr = step(ojson::array({doc}), 0, "");
        entry = &doc;
    }
    // The rest of the pointer comes in pairs, "children" and an index, so each round goes down one
    // level.
    for (; k + 1 < seg.size(); k += 2) {
        const size_t i = std::stoul(seg[k + 1]);
        addr = step((*entry)["children"], i, addr);
        entry = &(*entry)["children"][i];
    }
    return addr;
}

// "Rigidbody", or "Rigidbody[1]" for an entry's second one.
std::string componentKey(const ojson& comps, size_t idx) {
    const std::string type = comps.at(idx).value("type", "");
    int n = 0;
    // Only earlier components of the same type count, so adding one of another type before it does
    // not change the key.
    for (size_t i = 0; i < idx; ++i) n += comps[i].value("type", "") == type;
    return n ? type + "[" + std::to_string(n) + "]" : type;
}

// One edit that passed its checks, with the value read from the live object and the JSON pointer
// of its entry. The shared_ptr keeps the SourceFile alive for the raw pointers saveEdits collects
// per file.
struct Change {
    std::shared_ptr<SourceFile> file;
    std::string at, key, label;
    ojson value;
    bool rotation = false, component = false;
    size_t edit = 0;  // index into the set
};

// A missing generated.txt gives an empty set, so no file counts as generated. Blank lines and
// those starting with # are skipped.
std::set<std::string> generatedPaths(World& w) {
    std::set<std::string> out;
    std::ifstream in(w.contentPath("generated.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.insert(line);
    return out;
}

}  // namespace

// Called before each insertion, so entries for destroyed objects do not pile up.
void EditSet::forgetGone() {
    std::erase_if(edits_, [](const Edit& e) { return !e.target.valid(); });
}

// Records only which key was touched, not its value. Changing a position many times leaves one
// edit, and saveEdits reads whatever the object holds at that moment.
void EditSet::object(GameObject& o, const std::string& key) {
    forgetGone();
    for (const Edit& e : edits_)
        if (!e.isComponent && e.target.object() == &o && e.key == key) return;
    edits_.push_back({RefBase(&o), false, key});
}

// The isComponent flag stored here decides which type saveEdits casts the target to, so it must
// match the object passed in.
void EditSet::component(Component& c, const std::string& field) {
    forgetGone();
    for (const Edit& e : edits_)
        if (e.isComponent && e.target.object() == &c && e.key == field) return;
    edits_.push_back({RefBase(&c), true, field});
}

// Counts without removing, so edits() can hold more entries than this reports until the next
// insertion or save.
size_t EditSet::size() const {
    return static_cast<size_t>(
        std::count_if(edits_.begin(), edits_.end(), [](const Edit& e) { return e.target.valid(); }));
}

bool isGenerated(World& w, const std::string& rel) {
    return generatedPaths(w).count(rel) > 0;
}

std::string savedWhere(World& w, const GameObject& o) {
    const SourceInfo* s = o.source().get();
    if (!s) return "made by the game while it runs, not read from a file: its edits cannot be saved";
    const std::string& f = s->file->path;
    std::string out = f;
    // An object can have its components recorded against a second file, so both destinations are
    // named. The rfind at position 0 is a prefix test.
    if (s->base)
        out += ", components to " + s->base->path + " (every copy)";
    else if (f.rfind("templates/", 0) == 0)
        out += " (every copy)";
    if (s->placedByCode) out += "; placed by the game: its transform is not saved";
    // Either destination being generated is enough for the note, since object keys and component
    // fields may go to different files.
    if (isGenerated(w, f) || (s->base && isGenerated(w, s->base->path)))
        out += "; generated: also to overrides/";
    return out;
}

// Works in three passes: live values become Changes, Changes are grouped by file and each file is
// checked, edited and replaced, then the set is cut down to the edits to retry. One file's refusal
// does not stop the others.
SaveReport saveEdits(World& w, EditSet& set) {
    SaveReport rep;
    std::vector<EditSet::Edit>& edits = set.edits();
    std::vector<Change> changes;
    // Only `refuse` sets an entry to true. Edits that were written, already matched the file, can
    // never be saved or lost their object all stay false and are dropped.
    std::vector<bool> keep(edits.size(), false);
    for (size_t i = 0; i < edits.size(); ++i) {
        const EditSet::Edit& e = edits[i];
        Object* target = e.target.object();
        if (!target) continue;  // gone (a rebuilt level): nothing on screen to save
        Change c;
        c.edit = i;
        c.key = e.key;
        if (!e.isComponent) {
            auto& o = static_cast<GameObject&>(*target);
            c.label = o.path() + ": " + e.key;
            const SourceInfo* s = o.source().get();
            if (!s) {
                rep.notSaved.push_back(c.label + ": made by the game while it runs, not read from a file");
                continue;
            }
            // Only the transform keys are refused; name, tag, layer and active of such an object
            // can still be saved.
            if (s->placedByCode && (e.key == "position" || e.key == "rotation" || e.key == "scale")) {
                rep.notSaved.push_back(c.label + ": placed by the game when it made this copy");
                continue;
            }
            if (!isObjectKey(e.key)) {
                rep.notSaved.push_back(c.label + ": not an object's key");
                continue;
            }
            c.file = s->file;
            c.at = s->at;
            const Transform& t = o.transform();
            auto vec = [](Vec3 v) {
                return ojson::array({floatValue(v.x), floatValue(v.y), floatValue(v.z)});
            };
            if (e.key == "name") c.value = o.name;
            if (e.key == "tag") c.value = o.tag;
            if (e.key == "layer") c.value = o.layer;
            if (e.key == "active") c.value = o.activeSelf();
            if (e.key == "position") c.value = vec(t.localPosition());
            if (e.key == "rotation") c.value = vec(t.localEulerAngles());
            if (e.key == "scale") c.value = vec(t.localScale());
            c.rotation = e.key == "rotation";
        } else {
            auto& comp = static_cast<Component&>(*target);
            c.label = comp.gameObject().path() + ": " + comp.typeName() + "/" + e.key;
            // The component's own source is used, not its object's, because the two can come from
            // different files.
            const SourceInfo* s = comp.source().get();
            const TypeDesc* t = comp.type();
            if (!s || !t) {
                rep.notSaved.push_back(c.label + ": added by the game while it runs, not read from a file");
                continue;
            }
            c.file = s->file;
            c.at = s->at;
            c.component = true;
            // "enabled" is not looked up among the registered fields, so it is handled before that
            // lookup.
            if (e.key == "enabled") {
                c.value = comp.enabled();
            } else {
                const FieldDesc* f = t->field(e.key);
                if (!f) {
                    rep.notSaved.push_back(c.label + ": no such field");
                    continue;
                }
                // References are written by id, and only to objects of the same file.
                bool outside = false;
                // The callback must return some string, so an unusable reference sets `outside`
                // and gives a placeholder that is discarded with the whole value. Files are
                // compared by path, since two objects may hold separate SourceFile instances for
                // one file.
                Dumper d([&](const GameObject& to) {
                    if (to.source() && to.source()->file->path == s->file->path && !to.localId().empty())
                        return to.localId();
                    outside = true;
                    return std::string("?");
                });
                f->visit(t->self(&comp), d, *f);
                if (outside) {
                    rep.notSaved.push_back(c.label +
                                           ": refers to an object without an id in this file, which a file "
                                           "cannot name");
                    continue;
                }
                bool finite = true;
                c.value = tidy(d.out, finite);
                c.rotation = d.sawQuat;
                if (!finite) {
                    rep.notSaved.push_back(c.label + ": not a finite number");
                    continue;
                }
            }
        }
        changes.push_back(std::move(c));
    }

    // One file at a time, in the order first met.
    std::vector<std::string> order;
    for (const Change& c : changes)
        if (std::find(order.begin(), order.end(), c.file->path) == order.end()) order.push_back(c.file->path);
    const std::set<std::string> generated = generatedPaths(w);
    for (const std::string& rel : order) {
        std::vector<const Change*> mine;
        // Objects built at different times may hold different SourceFile instances for this path,
        // each with its own hash, so all of them are checked and later updated.
        std::set<SourceFile*> reads;
        for (const Change& c : changes)
            if (c.file->path == rel) {
                mine.push_back(&c);
                reads.insert(c.file.get());
            }
        // Keeps all of this file's edits for a retry. It is called only while the content file is
        // still unreplaced, so a retry starts from the same text.
        auto refuse = [&](const std::string& why) {
            rep.errors.push_back("content/" + rel + ": " + why);
            for (const Change* c : mine) keep[c->edit] = true;
        };
        const std::string full = w.contentPath(rel);
        std::string text;
        if (!readText(full, text)) {
            refuse("cannot be read");
            continue;
        }
        const size_t hash = hashText(text);
        // Entries are found by position, so after an outside change "/objects/3" could be a
        // different object. One stale instance is enough to refuse the file.
        if (std::any_of(reads.begin(), reads.end(), [&](SourceFile* f) { return f->hash != hash; })) {
            refuse(
                "changed on disk since these objects were built from it; not overwritten (let it reload, "
                "then edit again)");
            continue;
        }
        ojson doc;
        try {
            doc = ojson::parse(text);
        } catch (const std::exception& ex) {
            refuse(std::string("is not valid JSON: ") + ex.what());
            continue;
        }
        std::vector<JsonEdit> fileEdits;
        std::vector<const Change*> written;
        bool bad = false;
        for (const Change* c : mine) {
            const ojson::json_pointer p(c->at);
            // A single entry that does not resolve refuses the whole file, so it is never written
            // with only some of its edits.
            if (!doc.contains(p) || !doc[p].is_object()) {
                bad = true;
                break;
            }
            const ojson& entry = doc[p];
            // A value the file already has is skipped and its edit dropped. A key missing from the
            // entry is written whatever its value.
            if (entry.contains(c->key) && same(entry[c->key], c->value, c->rotation)) continue;
            fileEdits.push_back({c->at, c->key, c->value});
            written.push_back(c);
        }
        if (bad) {
            refuse("no longer has the entries these objects were built from");
            continue;
        }
        if (fileEdits.empty()) continue;
        std::string out;
        try {
            // The edits go into the text; `doc` keeps the old values and is still used below to
            // work out override addresses.
            out = editJsonText(text, fileEdits);
        } catch (const std::exception& ex) {
            refuse(std::string("could not be edited: ") + ex.what());
            continue;
        }
        // Generated: the change also goes where the generator's next run picks it up.
        std::string ovRel, ovText;
        if (generated.count(rel)) {
            ovRel = "overrides/" + rel;
            ojson ov = ojson::object();
            // Existing overrides are loaded first so that earlier saved edits stay beside the new
            // ones. Bad JSON is refused here, before either file has been written.
            if (readText(w.contentPath(ovRel), ovText)) {
                try {
                    ov = ojson::parse(ovText);
                } catch (const std::exception&) {
                    refuse("its override file content/" + ovRel + " is not valid JSON; fix or delete it");
                    continue;
                }
            }
            for (const Change* c : written) {
                if (!c->component) {
                    // The address comes from the unedited `doc`, so a rename is stored under the
                    // name the entry had before it.
                    ov[address(doc, c->at)][c->key] = c->value;
                    continue;
                }
                // ".../components/N": the object's entry, then which of its components.
                const size_t cut = c->at.rfind("/components/");
                const std::string objAt = c->at.substr(0, cut);
                // 12 is the length of "/components/". For "/objects/2/components/1" the cut is at
                // 10, leaving "/objects/2" as the object and 1 as the index.
                const size_t idx = std::stoul(c->at.substr(cut + 12));
                const ojson& comps = doc[ojson::json_pointer(objAt)]["components"];
                // Missing levels are created on the way, giving the address, then "components",
                // then a key such as "Rigidbody[1]", then the field.
                ov[address(doc, objAt)]["components"][componentKey(comps, idx)][c->key] = c->value;
            }
            ovText = ov.dump(1) + "\n";
        }
        if (std::string why = writeWhole(full, out); !why.empty()) {
            refuse(why);
            continue;
        }
        rep.written.push_back("content/" + rel);
        if (!ovRel.empty()) {
            // The content file is already replaced by now, so a failure is reported without
            // keeping the edits: on a retry they would match the file and be skipped.
            if (std::string why = writeWhole(w.contentPath(ovRel), ovText); !why.empty())
                rep.errors.push_back("content/" + ovRel + " " + why +
                                     ": the generator's next run would undo this edit");
            else
                rep.written.push_back("content/" + ovRel);
        }
        // The objects built from the old bytes still match the file: only values changed or were added.
        for (SourceFile* f : reads) f->hash = hashText(out);
        // Counts values put into the content file; their copies in the override file are not
        // counted again.
        rep.changes += static_cast<int>(written.size());
    }
    std::vector<EditSet::Edit> left;
    // `keep` is matched by index, so the edits must not be reordered or removed before this point.
    for (size_t i = 0; i < edits.size(); ++i)
        if (keep[i]) left.push_back(edits[i]);
    edits = std::move(left);
    return rep;
}

}  // namespace sf
