#pragma once
// A machine whose kernel refuses namespaces, as a container's seccomp profile makes it: a
// filter on the calling thread answers unshare() with EPERM. Threads and processes the thread
// starts afterwards inherit the filter; the rest of the test process keeps its namespaces.

#include <cerrno>
#include <cstddef>
#include <functional>
#include <sched.h>
#include <thread>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace docview_test {

enum class Refused {
    nothing,
    // A network namespace alone (as for a user without privileges); one that comes with a user
    // namespace of its own is allowed.
    networkAlone,
    every,
};

inline bool refuseNamespacesOnThisThread(Refused refused)
{
    if (refused == Refused::nothing)
        return true;
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    std::vector<sock_filter> filter {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    if (refused == Refused::networkAlone) {
        // The flags' low word (little-endian): allowed when they ask for a user namespace.
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_NEWUSER, 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    sock_fprog program { static_cast<unsigned short>(filter.size()), filter.data() };
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Runs `start` on a thread of its own that the kernel refuses `refused` to; false when the
// refusal could not be set up.
inline bool runWithNamespacesRefused(Refused refused, const std::function<void()>& start)
{
    bool installed = false;
    std::thread([&] {
        installed = refuseNamespacesOnThisThread(refused);
        if (installed)
            start();
    }).join();
    return installed;
}

} // namespace docview_test
