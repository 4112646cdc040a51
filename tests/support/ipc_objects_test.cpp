/*
 * Exercises named mutexes, events, the name builder, security attributes and the choice of ipc
 * folder, with forked children acting as the second process. Named objects appear as files in the
 * folder that QX_IPC_DIR names, so several tests list that folder or read the modes of its files.
 * The folder tests point the variable elsewhere and put it back at their end, because the
 * environment is shared by the whole process. Children answer through their exit code: 0 means
 * success, and another number tells which step failed.
 */
#include <qx_test/forked_child.h>
#include "log_capture.h"

#include <qx/support/ipc.h>
#include <qx/support/ipc_pipe_server.h>
#include <qx/support/trace.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using qx_test::forked_child_ct;

namespace {

// Reads the variable on each call, so the result follows any setenv made by a test. The variable
// must be set, since a string cannot be built from a null pointer.
std::string ipc_dir() { return std::getenv("QX_IPC_DIR"); }

// Lists one level of the folder, without subfolders. A set makes two snapshots comparable with ==,
// whatever order the directory is read in.
std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(IpcNames, PrefixPartsAndTypeTags) {
    ipc_mutex_ct mutex;
    // Without a prefix the name starts with Local, the parts are joined with nothing between them,
    // and a null tag is replaced by the type's own.
    EXPECT_STREQ(mutex.makeObjectName(nullptr, L"Cam", L"01", nullptr), L"Local\\Cam01.mutex");
    EXPECT_STREQ(mutex.makeObjectName(L"", L"Cam", L"01", nullptr), L"Local\\Cam01.mutex");
    EXPECT_STREQ(mutex.makeObjectName(L"zorup", nullptr, L"Cam", L".mutex"), L"zorup\\Cam.mutex");
    // A tag that is already there is not added twice, but a name that is nothing but the tag
    // counts as untagged and gets another.
    EXPECT_EQ(mutex.copyName(L"a.mutex"), 1);
    EXPECT_STREQ(mutex.getName(), L"a.mutex");
    EXPECT_EQ(mutex.copyName(L".mutex"), 1);
    EXPECT_STREQ(mutex.getName(), L".mutex.mutex");

    ipc_event_ct event;
    EXPECT_STREQ(event.makeObjectName(nullptr, L"Cam", L"01", nullptr), L"Local\\Cam01.event");

    // 255 characters with the tag fit; one more is refused and leaves the name empty.
    const std::wstring fits(255 - 6, L'n');
    // 249 characters plus the 6 of ".mutex" make exactly 255.
    EXPECT_EQ(mutex.copyName(fits.c_str()), 1);
    EXPECT_EQ(std::wcslen(mutex.getName()), 255u);
    EXPECT_EQ(mutex.copyName((fits + L"n").c_str()), 0);
    EXPECT_STREQ(mutex.getName(), L"");
    EXPECT_EQ(mutex.copyName(nullptr), 0);
    // The limit covers the whole joined name: 6 for "Local\", 249, 1 and 6 for the tag make 262,
    // so the result is empty.
    EXPECT_STREQ(mutex.makeObjectName(nullptr, fits.c_str(), L"x", nullptr), L"");
}

TEST(IpcNames, NamespaceAndMakeObjectName) {
    ipc_event_ct event;
    EXPECT_EQ(QXL_MakeObjectName(nullptr, L"Cam", L"01", nullptr), -459);
    EXPECT_EQ(QXL_MakeObjectName(&event, L"Cam", L"", nullptr), 0);
    EXPECT_EQ(QXL_MakeObjectName(&event, L"Cam", nullptr, nullptr), 0);

    ipc_PNS_ct* ns = QXL_CheckNamespace();
    ASSERT_NE(ns, nullptr);
    EXPECT_STREQ(ns->getName(), L"zorup");
    // Later calls hand out the same object, so closing it through ns below affects whoever else
    // uses that pointer.
    EXPECT_EQ(QXL_CheckNamespace(), ns);
    // With the namespace open, a null prefix means "zorup" here, whereas the member makeObjectName
    // falls back to Local. After ns->close() the same call yields Global.
    EXPECT_EQ(QXL_MakeObjectName(&event, L"Cam", L"01", nullptr), 1);
    EXPECT_STREQ(event.getName(), L"zorup\\Cam01.event");
    ASSERT_EQ(event.create(nullptr, 1), 1);  // a null name makes an unnamed event
    ASSERT_EQ(event.create(event.makeObjectName(L"zorup", L"Cam", L"01", nullptr), 1), 1);

    // A second holder joins; the namespace stays until the last one lets go.
    ipc_PNS_ct other;
    EXPECT_EQ(other.create(L"zorup"), 1);
    other.close();
    EXPECT_STREQ(other.getName(), L"Global");
    ns->close();
    EXPECT_STREQ(ns->getName(), L"Global");
    EXPECT_EQ(QXL_MakeObjectName(&event, L"Cam", L"01", nullptr), 1);
    EXPECT_STREQ(event.getName(), L"Global\\Cam01.event");
}

// Hostile names never leave the ipc dir, and distinct names stay distinct objects.
TEST(IpcNames, NamesStayInsideTheIpcDir) {
    const fs::path dir = ipc_dir();
    const fs::path parent = dir.parent_path();
    // Taken before any object exists; a file that escaped the ipc dir into its parent would show
    // up as a difference later.
    const auto before = entries(parent);
    const std::wstring longA = std::wstring(300, L'a').substr(0, 240) + L"A";
    const std::wstring longB = std::wstring(300, L'a').substr(0, 240) + L"B";
    // The order matters: longA is at index 9, which the lock check below relies on.
    const std::wstring names[] = {L"..\\..\\escape", L"../../escape", L"/etc/passwd", L"..", L".", L".hidden",
                                  L"a/b\\c", L"", L"%2E%2E", longA, longB, L"\u00e9t\u00e9/\u4e2d"};
    // Keeps all the mutexes open together, so that their files exist side by side when the folder
    // is listed.
    std::vector<std::unique_ptr<ipc_mutex_ct>> held;
    for (const auto& name : names) {
        auto m = std::make_unique<ipc_mutex_ct>();
        // An empty name gets only the tag: ".mutex" is a name too.
        ASSERT_EQ(m->create(name.c_str()), 1) << "name " << held.size();
        EXPECT_EQ(m->getOrigin(), 1);
        held.push_back(std::move(m));
    }
    EXPECT_EQ(entries(parent), before);
    const auto inside = entries(dir);
    // Equal counts prove that no two names were mapped to the same file, for instance ".." and
    // "%2E%2E".
    EXPECT_EQ(inside.size(), std::size(names));
    for (const auto& file : inside) {
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_NE(file[0], '.');
        EXPECT_LE(file.size(), 255u);
        EXPECT_TRUE(fs::is_regular_file(dir / file)) << file;
        EXPECT_EQ(fs::status(dir / file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    // The two long names share their first 240 characters, yet lock independently.
    ASSERT_EQ(held[9]->lock(), 0u);
    // Another process is needed because the mutex is recursive: a second lock from this thread
    // would succeed even if both names meant one object. With no waiting time, a shared lock shows
    // up as exit code 3.
    forked_child_ct child([&](int) {
        ipc_mutex_ct m;
        if (!m.open(longB.c_str())) return 2;
        return m.tryLockTimeout(0) == 0 ? 0 : 3;
    });
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(held[9]->unlock(), 0u);

    held.clear();
    EXPECT_TRUE(entries(dir).empty()) << "the last holder removes an object's file";
}

TEST(IpcMutex, KilledOwnerLeavesItAbandoned) {
    const wchar_t* name = L"Local\\abandon.mutex";
    // Reports only once the lock is held, then sleeps, so the parent cannot get to the mutex first
    // and the owner never unlocks.
    forked_child_ct owner([&](int report) {
        ipc_mutex_ct m;
        if (!m.create(name) || m.lock() != 0) return 2;
        forked_child_ct::report(report);
        ::pause();
        return 0;
    });
    ASSERT_TRUE(owner.awaitReport());
    ipc_mutex_ct m;
    ASSERT_EQ(m.open(name), 1);
    // For a mutex, open() gives origin 0 and create() gives 1, even when create() finds an
    // existing one.
    EXPECT_EQ(m.getOrigin(), 0);
    EXPECT_EQ(m.tryLockTimeout(50), 0x102u);
    owner.kill();
    // Waiting for the child makes sure that the owner is gone before the lock is tried.
    owner.wait();
    // Taking over from a dead owner still returns 0; only getLastError() tells it apart from an
    // ordinary lock.
    EXPECT_EQ(m.lock(), 0u);
    EXPECT_EQ(m.getLastError(), 128u);
    // Recursive: the holder may lock again, and must unlock as often.
    EXPECT_EQ(m.tryLockTimeout(0), 0u);
    EXPECT_EQ(m.unlock(), 0u);
    EXPECT_EQ(m.unlock(), 0u);
    // Two locks were matched by two unlocks, so a third finds no hold left and is refused.
    EXPECT_EQ(m.unlock(), static_cast<std::uint32_t>(EPERM));

    forked_child_ct next([&](int) {
        ipc_mutex_ct again;
        if (!again.open(name)) return 2;
        return again.tryLockTimeout(1000) == 0 ? 0 : 3;
    });
    EXPECT_EQ(next.wait(), 0) << "after the takeover the mutex is consistent again";
}

TEST(IpcMutex, OpenCreateAndUse) {
    ipc_mutex_ct m;
    EXPECT_EQ(m.open(L"Local\\missing.mutex"), 0);
    EXPECT_EQ(m.getLastError(), static_cast<std::uint32_t>(ENOENT));
    // The failed open() left no mutex behind the object, so locking it is an error, not a wait.
    EXPECT_EQ(m.lock(), static_cast<std::uint32_t>(EBADF));
    EXPECT_EQ(ipc_mutex_ct::isUsedName(L"Local\\x.mutex"), 0);
    m.makeObjectName(nullptr, L"x", L"", nullptr);
    ASSERT_EQ(m.create(nullptr), 1);  // the stored name
    EXPECT_STREQ(m.getName(), L"Local\\x.mutex");
    EXPECT_NE(m.operator void*(), reinterpret_cast<void*>(-1));
    EXPECT_EQ(ipc_mutex_ct::isUsedName(L"Local\\x.mutex"), 1);
    EXPECT_EQ(ipc_mutex_ct::isUsedName(L"Local\\x"), 0) << "no tag is added to a full name";
    ipc_mutex_ct second;
    // create() adds the missing tag, so this reaches the same mutex as m, while isUsedName() takes
    // its argument as it stands.
    EXPECT_EQ(second.create(L"Local\\x"), 1);
    EXPECT_EQ(second.getOrigin(), 1) << "creating an existing mutex opens it";
    m.close();
    second.close();
    EXPECT_EQ(m.getOrigin(), -1);
    // The name becomes free only after both holders have closed.
    EXPECT_EQ(ipc_mutex_ct::isUsedName(L"Local\\x.mutex"), 0);
}

TEST(IpcEvent, ManualAndAutomaticResetAcrossProcesses) {
    ipc_event_ct manual, automatic;
    ASSERT_EQ(manual.create(L"Global\\manual", 1), 1);
    ASSERT_EQ(automatic.create(L"Global\\auto", 0), 1);
    // Wait() returns 1 for signalled and 0 for a timeout, with the reason in getLastError().
    // WaitTimeout() is the other way round: 0 for signalled, 0x102 for a timeout.
    EXPECT_EQ(manual.Wait(0), 0);
    EXPECT_EQ(manual.getLastError(), 0x102u);

    // The child waits for both; the manual one it sees twice, the automatic one once.
    forked_child_ct child([&](int report) {
        ipc_event_ct m, a;
        if (!m.open(L"Global\\manual") || !a.open(L"Global\\auto")) return 2;
        forked_child_ct::report(report);
        // The second wait has no time to spare, so it passes only if the first one left the event
        // set.
        if (m.WaitTimeout(10000) != 0 || m.WaitTimeout(0) != 0) return 3;
        if (a.WaitTimeout(10000) != 0) return 4;
        if (a.WaitTimeout(100) != 0x102) return 5;
        return 0;
    });
    ASSERT_TRUE(child.awaitReport());
    EXPECT_EQ(manual.Signal(), 1);
    EXPECT_EQ(automatic.Signal(), 1);
    // The child must finish before the checks below, since a Wait(0) here could otherwise take the
    // automatic event's single signal from it.
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(manual.Wait(0), 1) << "a manual-reset event stays set";
    EXPECT_EQ(automatic.Wait(0), 0) << "the child took the automatic one";
    EXPECT_EQ(manual.Reset(), 1);
    EXPECT_EQ(manual.Wait(20), 0);
}

TEST(IpcEvent, OriginsAndLocalNames) {
    ipc_event_ct first, second, local, local2;
    ASSERT_EQ(first.create(L"Global\\e", 0), 1);
    EXPECT_EQ(first.getOrigin(), 1);
    // Asks for manual reset, but the name exists: the call succeeds, reports origin 0 and EEXIST,
    // and ignores the requested kind.
    ASSERT_EQ(second.create(L"Global\\e", 1), 1);
    EXPECT_EQ(second.getOrigin(), 0);
    EXPECT_EQ(second.getLastError(), static_cast<std::uint32_t>(EEXIST));
    // The existing event keeps its automatic reset.
    ASSERT_EQ(first.Signal(), 1);
    // This wait uses up the signal sent through first. Had second's manual reset been applied,
    // first would still see it set.
    EXPECT_EQ(second.Wait(0), 1);
    EXPECT_EQ(first.Wait(0), 0);

    EXPECT_EQ(local.open(L"Local\\none"), 0) << "a local event must exist to be opened";
    ASSERT_EQ(local.create(L"Local\\l", 1), 1);
    ASSERT_EQ(local2.create(L"Local\\l", 1), 1);
    EXPECT_EQ(local2.getOrigin(), 1) << "local names always report origin 1";
    ipc_event_ct opened;
    EXPECT_EQ(opened.open(L"Global\\fresh"), 1) << "a shared name is created when missing";
    EXPECT_EQ(opened.getOrigin(), 1);

    // Once the last holder closes, the name makes a new event.
    opened.Signal();
    opened.close();
    ASSERT_EQ(opened.open(L"Global\\fresh"), 1);
    EXPECT_EQ(opened.Wait(0), 0);
}

TEST(IpcSecurity, AttributesFromSddl) {
    ipc_security_ct object;
    ipc_securityAttributes_st* defaults = object.getAttributes(nullptr);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->mode, 0660u) << "authenticated users may read and write";
    EXPECT_EQ(defaults->nLength, sizeof(ipc_securityAttributes_st));

    ipc_security_ct own;
    ipc_securityAttributes_st* first = own.getAttributes(L"D:(A;;GA;;;BA)");
    ASSERT_NE(first, nullptr);
    // The first successful parse is kept for the life of the object, and later calls return the
    // same pointer whatever string they pass.
    EXPECT_EQ(own.getAttributes(L"D:(A;;GR;;;WD)"), first) << "the first attributes stay";
    EXPECT_EQ(own.getAttributes(nullptr), first);

    for (const wchar_t* bad : {L"", L"O:BAD:(A;;GA;;;BA)", L"D:(D;;GA;;;BA)", L"D:(A;;GA;;;S-1-5-32-544)",
                               L"D:(A;;XX;;;BA)", L"D:(A;;GA;;;BA", L"D:(A;ZZ;GA;;;BA)"}) {
        // A fresh object for each string, because one that already holds attributes would return
        // those instead of parsing.
        ipc_security_ct refused;
        EXPECT_EQ(refused.getAttributes(bad), nullptr) << "accepted: " << bad;
        EXPECT_EQ(refused.getLastError(), static_cast<std::uint32_t>(EINVAL));
    }
}

// Group-shared ipc dirs give objects group access; any wider or foreign folder is refused.
TEST(IpcDir, SharedFolderAndRefusals) {
    const fs::path base = fs::path(ipc_dir()).parent_path();
    const fs::path group = base / "group";
    // The mode is set separately because create_directory is subject to the umask. The
    // set-group-ID bit makes new files take the folder's group.
    fs::create_directory(group);
    ::chmod(group.c_str(), 02770);
    // A grant to authenticated users opens an object to the group only in a group folder.
    const auto mode_of = [](const fs::path& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    ipc_event_ct privateEvent, sharedEvent;
    ASSERT_EQ(privateEvent.create(L"Global\\e", 1), 1);
    // The file name is the object name with the backslash written as its hex code, "%5C", and the
    // tag at the end.
    EXPECT_EQ(mode_of(fs::path(ipc_dir()) / "Global%5Ce.event"), 0600u);
    ::setenv("QX_IPC_DIR", group.c_str(), 1);
    // The variable changed between two creates in one process, so the folder has to be looked up
    // anew for each object.
    ASSERT_EQ(sharedEvent.create(L"Global\\e", 1), 1);
    EXPECT_EQ(sharedEvent.getOrigin(), 1) << "another folder, another object";
    EXPECT_EQ(mode_of(group / "Global%5Ce.event"), 0660u);
    const fs::path open = base / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    const fs::path foreign = base / "foreign";
    fs::create_directory(foreign);
    ::chmod(foreign.c_str(), 0700);
    // Its modes are private, so the owner is the only ground for refusing it. Giving a folder away
    // needs root.
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    // Leads to a folder that is accepted by its own path, so the refusal is due to the link alone.
    const fs::path link = base / "link";
    fs::create_directory_symlink(ipc_dir(), link);
    for (const fs::path& refused : {open, foreign, link, base / "missing"}) {
        ::setenv("QX_IPC_DIR", refused.c_str(), 1);
        ipc_mutex_ct m;
        EXPECT_EQ(m.create(L"Local\\r"), 0) << refused;
        EXPECT_NE(m.getLastError(), 0u);
    }
    ::setenv("QX_IPC_DIR", (base / "ipc").c_str(), 1);
}

// Without QX_IPC_DIR a $XDG_RUNTIME_DIR/qx that someone else could use is logged and passed over
// for a private folder in the home, which is made 0700 with its parents; objects work there.
TEST(IpcDir, FallbackIsAPrivateFolderInTheHome) {
    const std::string saved = ipc_dir();
    const fs::path base = fs::path(saved).parent_path() / "fallback";
    const fs::path runtime = base / "run";
    const fs::path home = base / "home";
    fs::create_directories(runtime / "qx");
    fs::create_directories(home);
    ::unsetenv("QX_IPC_DIR");
    ::setenv("HOME", home.c_str(), 1);
    ConsoleLog_Init2(QX_LOG_ERROR | QX_LOG_TO_DEBUGGER);
    struct {
        const char* what;
        // 0 stands for no runtime folder at all, in which case the variable is removed rather than
        // the folder changed.
        mode_t mode;
        bool foreign;
    } cases[] = {
        {"wider modes", 0755, false},
        {"another owner", 0700, true},
        {"no runtime folder", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mode == 0) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::chmod((runtime / "qx").c_str(), c.mode);
            if (c.foreign && ::chown((runtime / "qx").c_str(), 65534, 65534) != 0) continue;  // needs root
        }
        std::string lines;
        {
            // Covers only the mutex's creation, and its text is copied out before the scope ends
            // the capture.
            qx_test::debug_capture_ct capture;
            ipc_mutex_ct m;
            EXPECT_EQ(m.create(L"Local\\fallback"), 1) << m.getLastError();
            EXPECT_TRUE(fs::exists(home / ".cache/qx/ipc/Local%5Cfallback.mutex"));
            lines = capture.joined();
        }
        // lstat looks at the entry itself, so a symbolic link in this place would not pass with
        // its target's modes.
        struct stat st {};
        ASSERT_EQ(::lstat((home / ".cache/qx/ipc").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        if (c.mode != 0) {
            EXPECT_NE(lines.find("\"" + (runtime / "qx").string() + "\" is not a private folder"), std::string::npos)
                << lines;
        }
        // The pipe server must settle on the same folder as the mutex did.
        ipc_pipeServer_ct pipe;
        EXPECT_EQ(pipe.create(L"\\\\.\\pipe\\fallback", 0), 0);
        EXPECT_EQ(fs::path(pipe.path()).parent_path(), home / ".cache/qx/ipc");
    }
    ConsoleLog_Init2(0);
    ::setenv("QX_IPC_DIR", saved.c_str(), 1);
}
