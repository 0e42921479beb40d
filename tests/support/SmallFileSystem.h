#pragma once
// A small file system of the test's own (tmpfs) mounted over a folder, for tests of what
// happens when a disk fills. The mount lives in a mount namespace of this process, so no other
// process sees it: as root the process takes one directly; otherwise it first becomes root of
// a user namespace of its own, which lasts for the rest of the process. Either needs the
// process to have a single thread, so a test mounts before it starts any server; and since the
// namespaces stay, the tests that use it run one process per case.

#include <cstdint>
#include <string>

namespace testsupport {

class SmallFileSystem {
public:
    // Mounts `bytes` of tmpfs over the existing folder `folder`.
    SmallFileSystem(const std::string& folder, uint64_t bytes);
    // Unmounts.
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Why it is not mounted.
    const std::string& error() const { return error_; }
    // Bytes an unprivileged writer may still use, and the size.
    uint64_t freeBytes() const;
    uint64_t totalBytes() const;

private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

} // namespace testsupport
