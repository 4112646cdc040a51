// Another user's process meets our pipes. Needs root, to make a folder two users share and to run
// a child as another user; skipped otherwise.
#include <qx_test/forked_child.h>

#include <qx/support/ipc_pipe.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace fs = std::filesystem;
using qx_test::forked_child_ct;

namespace {

// An account nobody uses on the test machines; a process only needs the ids, not a user entry.
constexpr uid_t kOtherUid = 54321;
constexpr gid_t kOtherGid = 54321;

// A group ipc dir that the other user may enter (what QX_IPC_DIR offers for sharing), in place of
// the test's own while it lives.
class shared_ipc_dir_ct {
public:
    shared_ipc_dir_ct() : m_saved(std::getenv("QX_IPC_DIR") ? std::getenv("QX_IPC_DIR") : "") {
        // Under /tmp: the other user must be able to pass through every parent folder.
        char name[] = "/tmp/qx-pipe-users-XXXXXX";
        if (::mkdtemp(name)) m_path = name;
        if (!m_path.empty() && (::chown(m_path.c_str(), 0, kOtherGid) != 0 || ::chmod(m_path.c_str(), 02770) != 0))
            m_path.clear();
        if (!m_path.empty()) ::setenv("QX_IPC_DIR", m_path.c_str(), 1);
    }
    ~shared_ipc_dir_ct() {
        ::setenv("QX_IPC_DIR", m_saved.c_str(), 1);
        if (!m_path.empty()) fs::remove_all(m_path);
    }
    bool ready() const { return !m_path.empty(); }
    // The socket file of the one pipe served in the folder.
    std::string onlySocket() const {
        for (const auto& entry : fs::directory_iterator(m_path))
            if (entry.is_socket()) return entry.path().string();
        return {};
    }

private:
    std::string m_saved;
    std::string m_path;
};

bool become_other_user() {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherGid, kOtherGid, kOtherGid) == 0 &&
           ::setresuid(kOtherUid, kOtherUid, kOtherUid) == 0;
}

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

}  // namespace

class IpcPipeOtherUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
        ASSERT_TRUE(m_dir.ready());
    }
    shared_ipc_dir_ct m_dir;
};

TEST_F(IpcPipeOtherUser, CannotConnectToOurPipe) {
    ipc_pipe_ct server;
    ASSERT_EQ(server.create(L"guarded"), 1);
    const std::string path = m_dir.onlySocket();
    ASSERT_FALSE(path.empty());
    forked_child_ct intruder([&](int report) {
        if (!become_other_user()) return 2;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = address_of(path);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            forked_child_ct::report(report);
            return 0;  // the file's modes kept it out already
        }
        forked_child_ct::report(report);
        char byte;
        return ::recv(fd, &byte, 1, 0) <= 0 ? 0 : 3;  // turned away: no byte of ours ever comes
    });
    ASSERT_TRUE(intruder.awaitReport());
    forked_child_ct client([](int) {
        ipc_pipe_ct pipe;
        if (!pipe.open(L"guarded", 1, 10000)) return 2;
        return pipe.write("ours", 4) == 0 && pipe.flush() ? 0 : 3;
    });
    ASSERT_EQ(server.waitToConnect(), 1);
    char text[4];
    ASSERT_EQ(server.read(text, 4), 0);
    EXPECT_EQ(std::string(text, 4), "ours") << "the connection taken is our user's, not the intruder's";
    EXPECT_EQ(intruder.wait(), 0);
    EXPECT_EQ(client.wait(), 0);
}

TEST_F(IpcPipeOtherUser, CannotStandInForItsServer) {
    std::string path;
    {
        ipc_pipe_ct probe;  // where the pipe's socket lives; gone again when the probe closes
        ASSERT_EQ(probe.create(L"posed"), 1);
        path = m_dir.onlySocket();
    }
    ASSERT_FALSE(path.empty());
    forked_child_ct impostor([&](int report) {
        if (!become_other_user()) return 2;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = address_of(path);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 3;
        ::chmod(path.c_str(), 0666);
        if (::listen(fd, 4) != 0) return 4;
        forked_child_ct::report(report);
        const int victim = ::accept(fd, nullptr, nullptr);
        if (victim >= 0) (void)!::send(victim, "fake", 4, MSG_NOSIGNAL);
        ::pause();  // keeps serving the name until the test ends it
        return 0;
    });
    ASSERT_TRUE(impostor.awaitReport());
    ipc_pipe_ct client;
    EXPECT_EQ(client.open(L"posed", 1, 2000), 0);
    EXPECT_EQ(client.getLastError(), static_cast<std::uint32_t>(EACCES));
    EXPECT_EQ(client.isOpened(), 0);
    ipc_pipe_ct server;
    EXPECT_EQ(server.create(L"posed"), 0) << "the name is held by a live server, if not ours";
}
