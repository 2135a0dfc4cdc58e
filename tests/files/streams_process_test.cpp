// Share codes and region locks between two processes of the runtime.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/files/files_fixture.h"

namespace {

using StreamsBetweenProcesses = FilesTest;

// A child process of the runtime that opens (and maybe locks) a file, reports over a pipe
// and holds on until the parent closes its end.
class HoldingChild {
public:
    HoldingChild(const std::string& name, int32_t share, int64_t lock_first, int64_t lock_last) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            const int32_t s = open_stream(name, READ_WRITE, share, DISPOSITION_READ_WRITE);
            char answer = s >= 0 && (lock_first < 0 || stream_lock(s, lock_first, lock_last) == 0)
                              ? 'y'
                              : 'n';
            if (write(ready[1], &answer, 1) != 1) _exit(2);
            char ignored;
            while (read(release[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char answer = 'n';
        held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~HoldingChild() {
        if (release_ >= 0) close(release_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

TEST_F(StreamsBetweenProcesses, ShareCodesAndRegionLocksHoldAgainstAnotherProcess) {
    write_file("between.dat", std::string(64, 'z'));
    {
        HoldingChild child("between.dat", SHARE_NONE, -1, -1);
        ASSERT_TRUE(child.held());
        EXPECT_EQ(open_error("between.dat", FILE_MODE_BINARY, 1), ERROR_PERMISSION_DENIED);
        EXPECT_EQ(open_error("between.dat", FILE_MODE_INPUT, 1), ERROR_PERMISSION_DENIED);
    }
    {
        HoldingChild child("between.dat", SHARE_READ_WRITE, 8, 15);
        ASSERT_TRUE(child.held());
        ASSERT_EQ(open_error("between.dat", FILE_MODE_BINARY, 1), 0u);
        const int32_t s = file_stream_of(1);
        EXPECT_EQ(stream_lock(s, 0, 8), STREAM_DENIED);
        EXPECT_EQ(stream_lock(s, 16, 20), STREAM_OK);
        EXPECT_EQ(stream_unlock(s, 8, 15), STREAM_DENIED) << "the child's region, not ours";
        close_file(1, GIVEN);
    }
    // The child has ended: its share code and locks are gone with it.
    ASSERT_EQ(
        open_error("between.dat", FILE_MODE_BINARY, 1, OPEN_ACCESS_DEFAULT, OPEN_LOCK_READ_WRITE),
        0u);
    EXPECT_EQ(stream_lock(file_stream_of(1), 0, -1), STREAM_OK);
}

}  // namespace
