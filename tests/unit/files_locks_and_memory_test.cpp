// The folder locks' order, and the file that lives in memory only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/directory_lock.h"
#include "platform/files/files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Whether `condition` comes to hold within a bound far beyond any wait it
// stands for (a handshake between threads, not a measure of time).
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        ::poll(nullptr, 0, 1);
    }
    return condition();
}

// A directory's lock as another program would take it: a descriptor of its own.
class OtherHolder {
public:
    explicit OtherHolder(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OtherHolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;
    bool take() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    void let_go() { ::flock(fd_, LOCK_UN); }

private:
    int fd_;
};

std::pair<dev_t, ino_t> identity(const std::string& dir) {
    struct stat st {};
    ::stat(dir.c_str(), &st);
    return {st.st_dev, st.st_ino};
}

}  // namespace

// Two folders are always locked in (device, inode) order, whichever order
// the caller names them in: while the lock waits for the folder held by
// another program, the folder after it in that order is not yet taken, and
// the one before it is.
TEST(DirectoryLockOrder, FoldersAreTakenInTheirOwnOrderWhicheverWayRoundTheyAreNamed) {
    TempDir root;
    std::string a = root.file("A"), b = root.file("B");
    fs::create_directory(a);
    fs::create_directory(b);
    // `first` comes first in (device, inode) order.
    const std::string first = identity(a) < identity(b) ? a : b;
    const std::string second = first == a ? b : a;

    struct Case {
        const char* what;
        std::vector<std::string> named;
        bool first_held;   // which one another program holds while the lock waits
    };
    const Case cases[] = {
        {"named in order, the first held", {first, second}, true},
        {"named the other way round, the first held", {second, first}, true},
        {"named in order, the second held", {first, second}, false},
        {"named the other way round, the second held", {second, first}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OtherHolder held(c.first_held ? first : second);
        ASSERT_TRUE(held.take());
        OtherHolder probe(c.first_held ? second : first);

        const std::int64_t waits = platform::lock_waits();
        bool locked = false;
        std::thread saver([&] {
            platform::DirectoryLock lock;
            locked = lock.lock(c.named, 60000);
        });
        ASSERT_TRUE(eventually([&] { return platform::lock_waits() > waits; }));
        // Waiting for the first: the second is not taken yet. Waiting for
        // the second: the first is taken already.
        const bool other_free = probe.take();
        if (other_free) probe.let_go();
        EXPECT_EQ(other_free, c.first_held);
        held.let_go();
        saver.join();
        EXPECT_TRUE(locked);
    }
}

// The packet held in memory reads from its first byte without a seek first,
// as a packet file just opened does.
TEST(MemoryFile, ReadsFromItsFirstByteWithoutASeek) {
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    platform::File file;
    ASSERT_TRUE(file.open_memory("ARCHIVE:ENTRY", bytes));
    std::vector<std::uint8_t> read(bytes.size() + 10);
    std::size_t got = 0;
    for (std::size_t n; got < read.size() && (n = file.read(read.data() + got, read.size() - got)) > 0;) got += n;
    read.resize(got);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(file.length(), static_cast<std::int64_t>(bytes.size()));
}
