/*
 * Backs the engine tests with probe components and a temporary content directory.
 * LifecycleRecorder callbacks append to one shared log that tests compare as a sequence, while the
 * describe functions register fields and methods under string names. ScratchContent creates its
 * directory on construction, fills it through write or copyRepoTestContent, and deletes it on
 * destruction.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef SLAPFLY_CONTENT_DIR
#define SLAPFLY_CONTENT_DIR "content"
#endif

namespace sft {

std::vector<std::string>& events() {
    // Built on the first call and shared by all callers, so entries stay until someone clears
    // them.
    static std::vector<std::string> e;
    return e;
}

void LifecycleRecorder::describe(sf::TypeInfo<LifecycleRecorder>& t) {
    t.field("Peer", &LifecycleRecorder::Peer);
}

void LifecycleRecorder::note(const std::string& cb) {
    // Logged before the hook runs, so a hook already finds its own entry, such as "Pair.Awake", at
    // the end of the log.
    events().push_back(gameObject().name + "." + cb);
    if (hook) hook(*this, cb);
}

void LifecycleRecorder::Awake() {
    // Sampled before note, so a hook on Awake can read the result.
    peerSeenInAwake = static_cast<bool>(Peer);
    note("Awake");
}

void FieldProbe::describe(sf::TypeInfo<FieldProbe>& t) {
    t.field("Speed", &FieldProbe::Speed)
        .field("Power", &FieldProbe::Power)
        .field("Flag", &FieldProbe::Flag)
        .field("Text", &FieldProbe::Text)
        .field("Size", &FieldProbe::Size)
        .field("Dir", &FieldProbe::Dir)
        .field("Rot", &FieldProbe::Rot)
        .field("Tint", &FieldProbe::Tint)
        .field("Fade", &FieldProbe::Fade)
        .field("Mode", &FieldProbe::Mode)
        .field("Target", &FieldProbe::Target)
        .field("Peer", &FieldProbe::Peer)
        .field("Anchor", &FieldProbe::Anchor)
        .field("Spawn", &FieldProbe::Spawn)
        .field("OnHit", &FieldProbe::OnHit)
        .field("Counts", &FieldProbe::Counts)
        .field("Points", &FieldProbe::Points);
    t.method("Hit", &FieldProbe::Hit)
        .method("SetSpeed", &FieldProbe::SetSpeed)
        .method("SetPower", &FieldProbe::SetPower)
        .method("SetFlag", &FieldProbe::SetFlag)
        .method("Say", &FieldProbe::Say);
}

SF_COMPONENT(LifecycleRecorder);
SF_COMPONENT(FieldProbe);
SF_COMPONENT(EchoProbe);
SF_COMPONENT(HubProbe);
SF_COMPONENT(RoutineHost);

namespace fs = std::filesystem;

ScratchContent::ScratchContent() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/slapfly-content-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    fs::create_directories(content());
}

ScratchContent::~ScratchContent() {
    std::error_code ec;
    // The error_code overload reports filesystem errors through ec instead of throwing, which
    // matters in a destructor.
    fs::remove_all(root_, ec);
}

void ScratchContent::write(const std::string& rel, const std::string& text) const {
    fs::path p = fs::path(content()) / rel;
    fs::create_directories(p.parent_path());
    // Binary mode keeps line endings exactly as given; an existing file is replaced.
    std::ofstream(p, std::ios::binary) << text;
}

void ScratchContent::copyRepoTestContent() const {
    // Without an overwrite option, copy throws if a target file already exists, so call this
    // before writing files at the same paths.
    fs::copy(sf::test::testContentDir(), content(), fs::copy_options::recursive);
}

}  // namespace sft
