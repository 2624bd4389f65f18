// The settings store on SQLite: an in-memory cache for reads, one committed transaction per write.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/float_text.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "settings.sqlite3";
constexpr const char* kNotSaved = "settings will not be saved this session";
constexpr const char* kMemory = ":memory:";
// Long enough to ride out another connection's recovery, short enough not to stall start-up.
constexpr int kBusyMs = 1000;
// A commit from the game's thread waits no longer than this for another process's lock; what it
// cannot write then is saved by the background writer.
constexpr int kCommitBusyMs = 5;

// `value` has no declared type so SQLite keeps each value's own storage class (no text-to-number coercion).
// The check is spelled with ORs: an IN list builds a temporary index in every write (~40 us and a malloc).
constexpr const char* kCreateSchema =
    "BEGIN;"
    "CREATE TABLE settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type = 'int' OR type = 'float' OR type = 'string'),"
    " value"
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";
// Rows the game could not read, or read as another type, land here before their key is rewritten.
constexpr const char* kKeptTable = "settings_kept";
constexpr const char* kKeptSchema =
    "CREATE TABLE IF NOT EXISTS settings_kept (key, type, value, kept_at TEXT NOT NULL)";
constexpr const char* kKeep =
    "INSERT INTO settings_kept (key, type, value, kept_at)"
    " SELECT key, type, value, strftime('%Y-%m-%dT%H:%M:%SZ', 'now') FROM settings WHERE key = ?1";

enum class Kind { Int, Float, String };

struct Entry {
    Kind kind = Kind::Int;
    int i = 0;
    float f = 0;
    std::string s;
    bool loaded = false;          // read from the file and not rewritten since
    mutable bool warned = false;  // a read with another type was logged
};

// Transparent comparator: lookups by string_view never build a std::string.
using Cache = std::map<std::string, Entry, std::less<>>;

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
struct FinalizeStmt {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

std::string errnoText(int e) {
    return std::error_code(e, std::generic_category()).message();
}

bool pathExists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// sqlite3_bind_text reads a null pointer as SQL NULL, so an empty view must still point somewhere.
const char* textPtr(std::string_view v) {
    return v.data() ? v.data() : "";
}

std::string columnText(sqlite3_stmt* st, int col) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

struct Opened {
    Db db;
    std::string error;
};

Opened openDb(const std::string& name, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) return {nullptr, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
    sqlite3_busy_timeout(raw, kBusyMs);
    return {std::move(db), {}};
}

// Runs fixed SQL, handing each row to `row`; returns the first failure's code or SQLITE_OK.
template <class Row>
int query(sqlite3* db, const char* sql, Row&& row) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Stmt st(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) row(raw);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

enum class Verdict { Ok, Fresh, ReadOnly, Busy, Unreadable, Damaged };

// What opening found. `why` reads after the file name ("... is not a SQLite database").
struct Inspection {
    Verdict verdict = Verdict::Ok;
    std::string why;
    std::string error;  // SQLite's own words, when it refused
    Cache cache;
    int ignored = 0;
    std::string firstIgnored;
    std::vector<std::string> unreadableKeys;
};

Inspection outcome(Verdict verdict, std::string why, std::string error = {}) {
    Inspection r;
    r.verdict = verdict;
    r.why = std::move(why);
    r.error = std::move(error);
    return r;
}

Inspection failure(sqlite3* db, int rc) {
    std::string error = sqlite3_errmsg(db);
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
            return outcome(Verdict::Damaged, "is not a SQLite database", error);
        case SQLITE_CORRUPT:
            return outcome(Verdict::Damaged, "is corrupt (" + error + ")", error);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return outcome(Verdict::Busy, "is locked by another process", error);
        default:
            return outcome(Verdict::Unreadable, "cannot be opened (" + error + ")", error);
    }
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// Reads one row into `e`; false (with why) when the stored value does not fit its declared type.
bool readEntry(sqlite3_stmt* st, Entry& e, std::string& why) {
    std::string type = columnText(st, 1);
    int storage = sqlite3_column_type(st, 2);
    const char* storageName = storage == SQLITE_INTEGER ? "an integer"
                              : storage == SQLITE_FLOAT ? "a real"
                              : storage == SQLITE_TEXT  ? "text"
                              : storage == SQLITE_BLOB  ? "a blob"
                                                        : "null";
    if (type == "int" && storage == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(st, 2);
        if (v >= INT_MIN && v <= INT_MAX) {
            e.kind = Kind::Int;
            e.i = static_cast<int>(v);
            return true;
        }
        why = "out of range for int";
        return false;
    }
    if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER || storage == SQLITE_NULL)) {
        e.kind = Kind::Float;
        // SQLite stores a bound NaN as NULL.
        e.f = storage == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                     : static_cast<float>(sqlite3_column_double(st, 2));
        return true;
    }
    if (type == "string" && storage == SQLITE_TEXT) {
        e.kind = Kind::String;
        e.s = columnText(st, 2);
        return true;
    }
    why = std::string(storageName) + " under type '" + type + "'";
    return false;
}

// Looks without writing: integrity, our table's shape, then every row into the cache.
Inspection inspect(sqlite3* db) {
    std::string check;
    int rc = query(db, "PRAGMA quick_check", [&](sqlite3_stmt* st) {
        if (check.empty()) check = columnText(st, 0);
    });
    if (rc != SQLITE_OK) return failure(db, rc);
    std::replace(check.begin(), check.end(), '\n', ' ');  // SQLite's report spans lines; the log keeps one
    if (check != "ok") return outcome(Verdict::Damaged, "failed its integrity check (" + check + ")");

    int objects = 0;
    bool haveTable = false;
    std::string others;
    rc = query(db, "SELECT type, name FROM sqlite_schema", [&](sqlite3_stmt* st) {
        ++objects;
        std::string type = columnText(st, 0), name = columnText(st, 1);
        if (type == "table" && sameName(name, "settings"))
            haveTable = true;
        else if ((type == "table" || type == "view") && name.rfind("sqlite_", 0) != 0)
            others += (others.empty() ? "" : ", ") + name;
    });
    if (rc != SQLITE_OK) return failure(db, rc);
    if (objects == 0) return outcome(Verdict::Fresh, {});
    if (!haveTable)
        return outcome(Verdict::Damaged, "has no settings table (it holds " +
                                             (others.empty() ? std::string("no tables") : others) + ")");

    std::string columns;
    bool key = false, type = false, value = false;
    int count = 0;
    rc = query(db, "SELECT name, pk FROM pragma_table_info('settings')", [&](sqlite3_stmt* st) {
        std::string name = columnText(st, 0);
        int pk = sqlite3_column_int(st, 1);
        columns += (columns.empty() ? "" : ", ") + name;
        ++count;
        key |= sameName(name, "key") && pk == 1;
        type |= sameName(name, "type") && pk == 0;
        value |= sameName(name, "value") && pk == 0;
    });
    if (rc != SQLITE_OK) return failure(db, rc);
    if (count != 3 || !key || !type || !value)
        return outcome(Verdict::Damaged, "has a settings table with columns (" + columns +
                                             ") instead of (key primary key, type, value)");

    Inspection r;
    rc = query(db, "SELECT key, type, value FROM settings", [&](sqlite3_stmt* st) {
        std::string why = "a null key";
        Entry e;
        const bool hasKey = sqlite3_column_type(st, 0) != SQLITE_NULL;
        if (hasKey && readEntry(st, e, why)) {
            e.loaded = true;
            r.cache.insert_or_assign(columnText(st, 0), std::move(e));
            return;
        }
        if (r.ignored++ == 0) r.firstIgnored = "'" + columnText(st, 0) + "': " + why;
        if (hasKey) r.unreadableKeys.push_back(columnText(st, 0));
    });
    if (rc != SQLITE_OK) return failure(db, rc);
    if (sqlite3_db_readonly(db, "main") == 1) r.verdict = Verdict::ReadOnly;
    return r;
}

// A file:// name for SQLite's URI parser; every byte outside the unreserved set is escaped.
std::string fileUri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

// Reads a store where nothing can be written: plainly read-only first, then as immutable when the
// folder will not even take the shared-memory file.
Inspection inspectReadOnly(const std::string& file) {
    Inspection last = outcome(Verdict::Unreadable, "cannot be opened");
    for (const std::string& name : {file, fileUri(file) + "?immutable=1"}) {
        Opened o = openDb(name, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        if (!o.db) continue;
        last = inspect(o.db.get());
        if (last.verdict != Verdict::Unreadable) return last;
    }
    return last;
}

std::string utcStamp() {
    std::time_t t = std::time(nullptr);
    std::tm u{};
    gmtime_r(&t, &u);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &u);
    return text;
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// A rename that refuses to replace anything, so a damaged store is never overwritten.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (pathExists(to)) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves the store and its journal files to <file>.damaged-<UTC>[-n]; returns the new name or "" and error.
std::string moveAside(const std::string& file, std::string& error) {
    const std::string base = file + ".damaged-" + utcStamp();
    for (int n = 1; n < 1000; ++n) {
        std::string to = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = pathExists(to);
        for (const char* c : kCompanions) taken = taken || pathExists(to + c);
        if (taken) continue;
        if (int e = renameNoReplace(file, to)) {
            if (e == EEXIST) continue;
            error = errnoText(e);
            return {};
        }
        for (const char* c : kCompanions) {
            if (!pathExists(file + c)) continue;
            if (int e = renameNoReplace(file + c, to + c)) {
                error = "moved it to " + to + " but not its " + c + " file: " + errnoText(e);
                return {};
            }
        }
        return to;
    }
    error = "no free name beside it";
    return {};
}

// Folds the write-ahead log into the file from its own connection, so commits never pay for the fsync.
class WalCheckpointer {
public:
    explicit WalCheckpointer(std::string file) : file_(std::move(file)), thread_([this] { run(); }) {}
    ~WalCheckpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Called inside a commit: only a flag, and a wake-up when the flag was clear.
    void request() {
        if (requested_.exchange(true, std::memory_order_acq_rel)) return;
        {
            std::lock_guard lock(mutex_);
        }  // orders the flag with the worker's wait so the wake-up is not lost
        wake_.notify_one();
    }

    // Checkpoints on the caller's connection after any round of the worker ends; SQLite would
    // otherwise answer BUSY while the worker holds its checkpoint lock.
    void checkpointOn(sqlite3* db) {
        std::lock_guard lock(round_);
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

private:
    void run() {
        Opened o = openDb(file_, SQLITE_OPEN_READWRITE);
        // A connection only learns the file is in WAL mode on its first read; until then checkpoints do
        // nothing.
        if (o.db && exec(o.db.get(), "SELECT count(*) FROM sqlite_schema") != SQLITE_OK) o.db.reset();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || requested_.load(std::memory_order_acquire); });
            if (stop_) break;
            requested_.store(false, std::memory_order_release);
            lock.unlock();
            if (o.db) checkpointOn(o.db.get());
            lock.lock();
        }
    }

    std::string file_;
    std::mutex mutex_;
    std::mutex round_;  // held for one checkpoint, by whichever thread runs it
    std::condition_variable wake_;
    std::atomic<bool> requested_{false};
    bool stop_ = false;
    std::thread thread_;  // last, so everything it touches exists first
};

// One change the file has not taken yet.
struct Pending {
    bool erase = false;
    Kind kind = Kind::Int;
    int i = 0;
    float f = 0;
    std::string s;
    bool keep = false;  // copy the row on disk to the kept table first
};

// Changes in the order that matters: every key at its latest value, after an optional wipe.
struct Batch {
    bool clearAll = false;
    std::map<std::string, Pending, std::less<>> ops;
    bool empty() const { return !clearAll && ops.empty(); }
    // `later` was made after this batch: it wins key by key, and a wipe in it supersedes everything.
    void append(Batch&& later) {
        if (later.clearAll) {
            *this = std::move(later);
            return;
        }
        for (auto& [key, op] : later.ops) {
            auto it = ops.find(key);
            if (it == ops.end()) {
                ops.emplace(key, std::move(op));
            } else {
                op.keep |= it->second.keep;
                it->second = std::move(op);
            }
        }
    }
};

void bindValue(sqlite3_stmt* st, Kind kind, int i, float f, std::string_view s) {
    switch (kind) {
        case Kind::Int:
            sqlite3_bind_text(st, 2, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int(st, 3, i);
            break;
        case Kind::Float:
            sqlite3_bind_text(st, 2, "float", 5, SQLITE_STATIC);
            sqlite3_bind_double(st, 3, static_cast<double>(f));
            break;
        case Kind::String:
            sqlite3_bind_text(st, 2, "string", 6, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, textPtr(s), static_cast<int>(s.size()), SQLITE_STATIC);
            break;
    }
}

// Steps `sql` once with `key` bound as ?1 (and a value as ?2, ?3 when `op` is a set).
int stepOnce(sqlite3* db, const char* sql, std::string_view key, const Pending* op = nullptr) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Stmt st(raw);
    if (rc != SQLITE_OK) return rc;
    if (sqlite3_bind_parameter_count(raw) > 0)
        sqlite3_bind_text(raw, 1, textPtr(key), static_cast<int>(key.size()), SQLITE_STATIC);
    if (op) bindValue(raw, op->kind, op->i, op->f, op->s);
    rc = sqlite3_step(raw);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Writes a whole batch as one transaction; the error text when the file refused it.
bool applyBatch(sqlite3* db, const Batch& b, std::string& error) {
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && b.clearAll) rc = exec(db, kDeleteAll);
    for (auto it = b.ops.begin(); rc == SQLITE_OK && it != b.ops.end(); ++it) {
        const Pending& op = it->second;
        if (op.keep) {
            rc = exec(db, kKeptSchema);
            if (rc == SQLITE_OK) rc = stepOnce(db, kKeep, it->first);
        }
        if (rc == SQLITE_OK)
            rc = op.erase ? stepOnce(db, kDelete, it->first) : stepOnce(db, kUpsert, it->first, &op);
    }
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    if (rc == SQLITE_OK) return true;
    error = sqlite3_errmsg(db);
    exec(db, "ROLLBACK");
    return false;
}

// Holds the writes the file refused and retries them from its own connection, so that no frame
// waits for another process's lock and no change is dropped.
class BackgroundWriter {
public:
    explicit BackgroundWriter(std::string file) : file_(std::move(file)), thread_([this] { run(); }) {}
    ~BackgroundWriter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // True from the first held change until the file has taken all of them.
    bool active() const { return active_.load(std::memory_order_acquire); }

    // A key already held is updated in place, so a stream of sets to one key does not allocate.
    void hold(std::string_view key, bool erase, Kind kind, int i, float f, std::string_view s, bool keep) {
        {
            std::lock_guard lock(mutex_);
            auto it = queue_.ops.find(key);
            if (it == queue_.ops.end()) it = queue_.ops.emplace(std::string(key), Pending{}).first;
            Pending& op = it->second;
            op.erase = erase;
            op.kind = kind;
            op.i = i;
            op.f = f;
            op.s.assign(s);
            op.keep |= keep;
            ++held_;
            active_.store(true, std::memory_order_release);
        }
        wake_.notify_all();
    }
    void holdClearAll() {
        {
            std::lock_guard lock(mutex_);
            queue_ = {};
            queue_.clearAll = true;
            ++held_;
            active_.store(true, std::memory_order_release);
        }
        wake_.notify_all();
    }

    // Waits up to `ms` for the file to take everything; the number of changes still held.
    int drain(int ms) {
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !active(); });
        return active() ? held_ : 0;
    }
    std::string lastError() {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

    // Lines for the log, which only the game's thread writes.
    void takeReports(std::vector<std::string>& out) {
        if (!haveReports_.load(std::memory_order_acquire)) return;
        std::lock_guard lock(mutex_);
        for (auto& r : reports_) out.push_back(std::move(r));
        reports_.clear();
        haveReports_.store(false, std::memory_order_release);
    }

private:
    void run() {
        Db db;
        int delayMs = 10;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) break;
            Batch batch = std::move(queue_);
            queue_ = {};
            lock.unlock();
            std::string error;
            if (!db) {
                Opened o = openDb(file_, SQLITE_OPEN_READWRITE);
                db = std::move(o.db);
                error = o.error;
                // Short tries with pauses between them, so closing the store never waits long for this
                // thread; its commits fold the log themselves, never through SQLite's 1000-page default.
                if (db) sqlite3_busy_timeout(db.get(), 100);
                if (db) exec(db.get(), "PRAGMA wal_autocheckpoint = 0");
            }
            const bool ok = db && applyBatch(db.get(), batch, error);
            if (ok) sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
            if (ok && queue_.empty()) {
                reports_.push_back("settings: " + file_ + " took writes again; saved the " +
                                   std::to_string(held_) + " change" + (held_ == 1 ? "" : "s") +
                                   " held since");
                haveReports_.store(true, std::memory_order_release);
                held_ = 0;
                delayMs = 10;
                active_.store(false, std::memory_order_release);
                idle_.notify_all();
                continue;
            }
            if (ok) continue;
            batch.append(std::move(queue_));
            queue_ = std::move(batch);
            lastError_ = error;
            wake_.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return stop_; });
            delayMs = std::min(delayMs * 2, 500);
        }
    }

    std::string file_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    Batch queue_;
    int held_ = 0;  // changes made since the file last took everything
    std::string lastError_;
    std::vector<std::string> reports_;
    std::atomic<bool> haveReports_{false};
    std::atomic<bool> active_{false};
    bool stop_ = false;
    std::thread thread_;  // last, so everything it touches exists first
};

// One running game per data folder: an advisory lock on the folder itself, which the kernel drops
// when the process ends, however it ends.
class FolderLock {
public:
    enum State { Ours, Taken, Unsupported };
    explicit FolderLock(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            state_ = Ours;
            return;
        }
        if (errno == EWOULDBLOCK) state_ = Taken;
        ::close(fd_);
        fd_ = -1;
    }
    FolderLock(FolderLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)), state_(o.state_) {}
    FolderLock& operator=(FolderLock&&) = delete;
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    State state() const { return state_; }
    static FolderLock none() { return FolderLock(); }

private:
    FolderLock() = default;
    int fd_ = -1;
    State state_ = Unsupported;
};

class SqliteSettings final : public Settings {
public:
    // Sets up a file store that inspect() passed; nullptr and `error` when the file refuses writes.
    static std::unique_ptr<SqliteSettings> onFile(Db db, const std::string& file, Inspection& found, Log& log,
                                                  const SettingsTuning& tuning, FolderLock&& lock,
                                                  std::string& error) {
        sqlite3* h = db.get();
        std::string mode;
        int rc = query(h, "PRAGMA journal_mode = WAL", [&](sqlite3_stmt* st) { mode = columnText(st, 0); });
        // WAL commits need no fsync to survive a crash of the game; only power loss could lose the last ones.
        if (rc == SQLITE_OK) rc = exec(h, "PRAGMA synchronous = NORMAL");
        if (rc == SQLITE_OK && found.verdict == Verdict::Fresh) rc = exec(h, kCreateSchema);
        // The automatic checkpoint fsyncs inside a commit; ours runs on the worker instead.
        if (rc == SQLITE_OK) rc = exec(h, "PRAGMA wal_autocheckpoint = 0");
        if (rc != SQLITE_OK) {
            error = sqlite3_errmsg(h);
            return nullptr;
        }
        std::unique_ptr<SqliteSettings> s(
            new SqliteSettings(std::move(db), file, true, log, tuning, std::move(lock)));
        if (!s->prepare(error)) return nullptr;
        s->cache_ = std::move(found.cache);
        s->unreadable_.insert(found.unreadableKeys.begin(), found.unreadableKeys.end());
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        sqlite3_busy_timeout(h, kCommitBusyMs);
        if (mode == "wal") {
            s->worker_ = std::make_unique<WalCheckpointer>(file);
            sqlite3_wal_hook(h, &SqliteSettings::onCommit, s.get());
        }
        return s;
    }

    // Nothing reaches the disk; the store still behaves the same for the session.
    static std::unique_ptr<SqliteSettings> inMemory(Cache cache, Log& log, std::string& error) {
        Opened o = openDb(kMemory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!o.db) {
            error = o.error;
            return nullptr;
        }
        if (exec(o.db.get(), kCreateSchema) != SQLITE_OK) {
            error = sqlite3_errmsg(o.db.get());
            return nullptr;
        }
        std::unique_ptr<SqliteSettings> s(
            new SqliteSettings(std::move(o.db), kMemory, false, log, {}, FolderLock::none()));
        if (!s->prepare(error)) return nullptr;
        s->cache_ = std::move(cache);
        return s;
    }

    ~SqliteSettings() override {
        if (writer_ && writer_->active()) {
            const int unsaved = writer_->drain(tuning_.exitWaitMs);
            flushReports();
            std::string why = writer_->lastError();
            if (why.empty()) why = error_;  // the writer's first try has not come back yet
            if (unsaved > 0)
                log_.alert("settings: " + path_ + " still refused writes at exit (" + why + "); " +
                           std::to_string(unsaved) + " change" + (unsaved == 1 ? " was" : "s were") +
                           " not saved");
        }
        flushReports();
        writer_.reset();
        checkpoint();
        worker_.reset();
    }

    int getInt(std::string_view key) const override {
        const Entry* e = find(key, Kind::Int);
        return e ? e->i : 0;
    }
    float getFloat(std::string_view key) const override {
        const Entry* e = find(key, Kind::Float);
        return e ? e->f : 0.0f;
    }
    std::string getString(std::string_view key) const override {
        const Entry* e = find(key, Kind::String);
        return e ? e->s : std::string();
    }
    bool hasKey(std::string_view key) const override { return cache_.find(key) != cache_.end(); }

    void setInt(std::string_view key, int value) override {
        auto it = cache_.find(key);
        if (unchanged(it, Kind::Int) && it->second.i == value) return;
        save(key, false, Kind::Int, value, 0, {}, keepFor(it, key, Kind::Int));
        Entry& e = slot(it, key, Kind::Int);
        e.i = value;
        if (onChange) onChange(onChangeCtx, "int", key, value, 0, {});
    }

    void setFloat(std::string_view key, float value) override {
        auto it = cache_.find(key);
        // Bitwise, so -0 vs 0 and NaN count as changes like any other.
        if (unchanged(it, Kind::Float) && floatBits(it->second.f) == floatBits(value)) return;
        save(key, false, Kind::Float, 0, value, {}, keepFor(it, key, Kind::Float));
        Entry& e = slot(it, key, Kind::Float);
        e.f = value;
        if (onChange) onChange(onChangeCtx, "float", key, 0, value, {});
    }

    void setString(std::string_view key, std::string_view value) override {
        auto it = cache_.find(key);
        if (unchanged(it, Kind::String) && it->second.s == value) return;
        save(key, false, Kind::String, 0, 0, value, keepFor(it, key, Kind::String));
        Entry& e = slot(it, key, Kind::String);
        e.s.assign(value);  // reuses the old capacity when the key already held a string
        if (onChange) onChange(onChangeCtx, "string", key, 0, 0, e.s);
    }

    void deleteKey(std::string_view key) override {
        auto it = cache_.find(key);
        auto bad = unreadable_.find(key);
        if (it == cache_.end() && bad == unreadable_.end()) return;
        save(key, true, Kind::Int, 0, 0, {}, false);
        if (it != cache_.end() && spareKeys_.size() < kSpareKeys)
            spareKeys_.push_back(cache_.extract(it));
        else if (it != cache_.end())
            cache_.erase(it);
        if (bad != unreadable_.end()) unreadable_.erase(bad);
        if (onChange) onChange(onChangeCtx, "delete", key, 0, 0, {});
    }

    void deleteAll() override {
        flushReports();
        if (writer_ && writer_->active()) {
            writer_->holdClearAll();
        } else if (run(eraseAll_.get()) != SQLITE_OK) {
            refused("delete every key");
            if (writer_) writer_->holdClearAll();
        }
        cache_.clear();
        unreadable_.clear();
        if (onChange) onChange(onChangeCtx, "deleteAll", {}, 0, 0, {});
    }

    void checkpoint() override {
        flushReports();
        if (worker_)
            worker_->checkpointOn(db_.get());
        else
            sqlite3_wal_checkpoint_v2(db_.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    std::string path() const override { return path_; }
    bool persistent() const override { return persistent_; }

private:
    SqliteSettings(Db db, std::string path, bool persistent, Log& log, const SettingsTuning& tuning,
                   FolderLock&& lock)
        : lock_(std::move(lock)),
          db_(std::move(db)),
          path_(std::move(path)),
          persistent_(persistent),
          log_(log),
          tuning_(tuning) {
        Cache made;
        for (size_t i = 0; i < kSpareKeys; ++i) made.emplace(std::string(1, char('a' + i)), Entry{});
        spareKeys_.reserve(kSpareKeys);
        while (!made.empty()) {
            spareKeys_.push_back(made.extract(made.begin()));
            spareKeys_.back().key().reserve(kSpareKeyChars);
        }
    }

    bool prepare(std::string& error) {
        auto one = [&](const char* sql, Stmt& out) {
            sqlite3_stmt* raw = nullptr;
            int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
            out.reset(raw);
            return rc == SQLITE_OK;
        };
        if (one(kUpsert, upsert_) && one(kDelete, erase_) && one(kDeleteAll, eraseAll_)) return true;
        error = sqlite3_errmsg(db_.get());
        return false;
    }

    bool unchanged(Cache::iterator it, Kind kind) const {
        return it != cache_.end() && it->second.kind == kind;
    }

    // A value on disk that this session has not read as it is goes to the kept table before it is replaced.
    bool keepFor(Cache::iterator it, std::string_view key, Kind kind) {
        if (it != cache_.end()) return it->second.loaded && it->second.kind != kind;
        auto bad = unreadable_.find(key);
        if (bad == unreadable_.end()) return false;
        unreadable_.erase(bad);
        return true;
    }

    Entry& slot(Cache::iterator it, std::string_view key, Kind kind) {
        if (it == cache_.end() && !spareKeys_.empty()) {
            Cache::node_type n = std::move(spareKeys_.back());
            spareKeys_.pop_back();
            n.key().assign(key);
            n.mapped() = Entry{};
            it = cache_.insert(std::move(n)).position;
        } else if (it == cache_.end()) {
            it = cache_.emplace(std::string(key), Entry{}).first;
        }
        Entry& e = it->second;
        if (e.kind != kind) e.s.clear();
        e.kind = kind;
        e.loaded = false;
        e.warned = false;
        return e;
    }

    const Entry* find(std::string_view key, Kind kind) const {
        flushReports();
        auto it = cache_.find(key);
        if (it == cache_.end()) return nullptr;
        if (it->second.kind == kind) return &it->second;
        if (!it->second.warned) {
            it->second.warned = true;
            log_.alert("settings: '" + std::string(key) + "' in " + path_ + " holds " + describe(it->second) +
                       " but is read as " + kindName(kind) + ", which gives " + zeroOf(kind) +
                       (it->second.loaded ? "; the stored value is kept if the key is written again" : ""));
        }
        return nullptr;
    }

    static const char* kindName(Kind k) {
        return k == Kind::Int ? "an int" : k == Kind::Float ? "a float" : "a string";
    }
    static const char* zeroOf(Kind k) { return k == Kind::Int ? "0" : k == Kind::Float ? "0.0" : "\"\""; }
    static std::string describe(const Entry& e) {
        char text[64];
        if (e.kind == Kind::Int) std::snprintf(text, sizeof text, "an int (%d)", e.i);
        if (e.kind == Kind::Float)
            std::snprintf(text, sizeof text, "a float (%.9g)", static_cast<double>(e.f));
        if (e.kind == Kind::String) std::snprintf(text, sizeof text, "a string (%zu bytes)", e.s.size());
        return text;
    }

    static void bindKey(sqlite3_stmt* st, std::string_view key) {
        sqlite3_bind_text(st, 1, textPtr(key), static_cast<int>(key.size()), SQLITE_STATIC);
    }

    // One statement in autocommit mode: its own transaction, committed when step returns.
    int run(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(db_.get());
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // Saves one change: straight to the file when nothing is held, else behind the held changes so
    // the file only ever sees them in order.
    void save(std::string_view key, bool erase, Kind kind, int i, float f, std::string_view s, bool keep) {
        flushReports();
        if (!writer_ || !writer_->active()) {
            int rc;
            if (keep) {
                rc = keepAndWrite(key, erase, kind, i, f, s);
            } else {
                sqlite3_stmt* st = erase ? erase_.get() : upsert_.get();
                bindKey(st, key);
                if (!erase) bindValue(st, kind, i, f, s);
                rc = run(st);
            }
            if (rc == SQLITE_OK) return;
            refused("save '" + std::string(key) + "'");
            if (!writer_) return;
        }
        writer_->hold(key, erase, kind, i, f, s, keep);
    }

    // Rare (once per damaged or retyped key), so one explicit transaction with freshly prepared SQL.
    int keepAndWrite(std::string_view key, bool erase, Kind kind, int i, float f, std::string_view s) {
        Batch b;
        b.ops.emplace(std::string(key), Pending{erase, kind, i, f, std::string(s), true});
        return applyBatch(db_.get(), b, error_) ? SQLITE_OK : SQLITE_ERROR;
    }

    // The first refusal of a run of them is logged; the change itself is held, not dropped.
    void refused(const std::string& what) {
        if (!persistent_) {
            log_.alert("settings: could not " + what + " in memory (" + error_ + ")");
            return;
        }
        if (!writer_) writer_ = std::make_unique<BackgroundWriter>(path_);
        log_.alert("settings: could not " + what + " in " + path_ + " (" + error_ +
                   "); holding changes in memory and saving them in the background");
    }

    void flushReports() const {
        if (!writer_) return;
        std::vector<std::string> lines;
        writer_->takeReports(lines);
        for (auto& l : lines) log_.alert(l);
    }

    // Runs after each commit, with the write lock already released.
    static int onCommit(void* self, sqlite3* db, const char*, int pages) {
        auto* s = static_cast<SqliteSettings*>(self);
        // A write storm outruns the worker (each of its rounds ends behind the newest commit, so the
        // log never restarts); this one commit waits and folds everything, and the next one restarts it.
        if (pages >= s->tuning_.hardLimitPages)
            s->worker_->checkpointOn(db);
        else if (pages >= s->tuning_.checkpointPages)
            s->worker_->request();
        return SQLITE_OK;
    }

    FolderLock lock_;  // first, so the folder stays ours until the connection has closed
    Db db_;
    Stmt upsert_, erase_, eraseAll_;
    std::string path_;
    bool persistent_;
    Cache cache_;
    // A session's first writes of new keys (the best distance of a fresh store, at a level's rest)
    // take entries made at open, not the heap; a deleted key's entry comes back here.
    static constexpr size_t kSpareKeys = 16, kSpareKeyChars = 32;
    std::vector<Cache::node_type> spareKeys_;
    std::set<std::string, std::less<>> unreadable_;  // keys whose rows on disk could not be read
    Log& log_;
    SettingsTuning tuning_;
    std::string error_;                         // SQLite's words for the last refused write
    std::unique_ptr<BackgroundWriter> writer_;  // made at the first refused write
    std::unique_ptr<WalCheckpointer> worker_;   // last: stopped before the statements and connection go
};

std::unique_ptr<Settings> inMemory(Log& log, Cache cache, const std::string& line) {
    log.alert(line);
    std::string error;
    if (auto s = SqliteSettings::inMemory(std::move(cache), log, error)) return s;
    throw std::runtime_error("settings: cannot create even an in-memory store (" + error + ")");
}

std::string ignoredLine(const std::string& file, const Inspection& found) {
    return "settings: " + file + ": ignored " + std::to_string(found.ignored) + " unreadable entr" +
           (found.ignored == 1 ? "y" : "ies") + " (first " + found.firstIgnored +
           "); each is copied to table " + kKeptTable + " before its key is written again";
}

// The damaged file goes aside untouched and a fresh store takes its place.
std::unique_ptr<Settings> replaceDamaged(const std::string& file, const std::string& why, Log& log,
                                         const SettingsTuning& tuning, FolderLock&& lock) {
    std::string error;
    std::string moved = moveAside(file, error);
    if (moved.empty())
        return inMemory(
            log, {},
            "settings: " + file + " " + why + " and could not be moved aside (" + error + "); " + kNotSaved);
    Opened o = openDb(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    error = o.error;
    if (o.db) {
        Inspection fresh = inspect(o.db.get());
        if (fresh.verdict == Verdict::Fresh) {
            if (auto s = SqliteSettings::onFile(std::move(o.db), file, fresh, log, tuning, std::move(lock),
                                                error)) {
                log.alert("settings: " + file + " " + why + "; moved it to " + moved +
                          " and started a fresh store");
                return s;
            }
        } else {
            error = "the new file " + fresh.why;
        }
    }
    return inMemory(log, {},
                    "settings: " + file + " " + why + "; moved it to " + moved +
                        " but could not start a fresh store (" + error + "); " + kNotSaved);
}

}  // namespace

std::unique_ptr<Settings> Settings::open(const std::string& dir, Log& log) {
    return open(dir, log, {});
}

std::unique_ptr<Settings> Settings::open(const std::string& dir, Log& log, const SettingsTuning& tuning) {
    const fs::path folder = dir.empty() ? fs::path(".") : fs::path(dir);
    const std::string file = (folder / kFileName).string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return inMemory(
            log, {}, "settings: cannot create " + folder.string() + " (" + ec.message() + "); " + kNotSaved);

    // A second copy of the game on the same folder plays on the values it finds but never writes them,
    // so neither copy's progress goes backwards.
    FolderLock lock(folder.string());
    if (lock.state() == FolderLock::Taken) {
        Inspection ro = inspectReadOnly(file);
        const bool read = ro.verdict == Verdict::Ok || ro.verdict == Verdict::ReadOnly;
        return inMemory(log, read ? std::move(ro.cache) : Cache{},
                        "settings: " + folder.string() + " is in use by another running slapfly; " +
                            (read ? "loaded its values, " : "") + kNotSaved);
    }

    const bool existed = pathExists(file);
    Opened o = openDb(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!o.db && !existed)
        return inMemory(log, {}, "settings: cannot create " + file + " (" + o.error + "); " + kNotSaved);

    Inspection found = outcome(Verdict::Unreadable, "cannot be opened (" + o.error + ")", o.error);
    if (o.db) {
        // Until the file is known to be ours, closing must not fold a log into it.
        sqlite3_db_config(o.db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        found = inspect(o.db.get());
    }

    switch (found.verdict) {
        case Verdict::Ok:
        case Verdict::Fresh: {
            std::string error;
            const std::string note = found.ignored ? ignoredLine(file, found) : std::string();
            if (auto s = SqliteSettings::onFile(std::move(o.db), file, found, log, tuning, std::move(lock),
                                                error)) {
                if (!note.empty()) log.alert(note);
                return s;
            }
            // The values read fine, so the session keeps them even though the file refuses writes.
            return inMemory(log, std::move(found.cache),
                            "settings: cannot write " + file + " (" + error + "); " + kNotSaved);
        }
        case Verdict::ReadOnly:
            return inMemory(log, std::move(found.cache), "settings: " + file + " is read-only; " + kNotSaved);
        case Verdict::Busy:
            return inMemory(log, {}, "settings: " + file + " " + found.why + "; " + kNotSaved);
        case Verdict::Unreadable: {
            // Often the folder, not the file: a store that reads fine read-only is kept and used as it is.
            o.db.reset();
            Inspection ro = inspectReadOnly(file);
            if (ro.verdict == Verdict::Ok || ro.verdict == Verdict::ReadOnly || ro.verdict == Verdict::Fresh)
                return inMemory(log, std::move(ro.cache),
                                "settings: cannot write " + file + " (" + found.error +
                                    "); loaded it read-only, " + kNotSaved);
            if (ro.verdict == Verdict::Damaged) found.why = ro.why;
            return replaceDamaged(file, found.why, log, tuning, std::move(lock));
        }
        case Verdict::Damaged:
            o.db.reset();
            return replaceDamaged(file, found.why, log, tuning, std::move(lock));
    }
    return nullptr;
}

}  // namespace sf
