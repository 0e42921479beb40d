// Programs started without a network: whatever the kernel allows, a listener on this machine's
// loopback is out of their reach, or the caller is told that the program shares the network.

#include "network/DocView/OfflineProcess.h"
#include "tests/network/docview/NamespaceRefusal.h"
#include "tests/platform/net/LoopbackWebServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

using docview_test::Refused;
using testsupport::TempDir;

namespace {

int exitStatusOf(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(OfflineProcessTest, AListenerOnLoopbackIsOutOfReachWhereverTheKernelGivesANamespace)
{
    if (getuid() != 0 && access("/proc/self/ns/user", F_OK) != 0)
        GTEST_SKIP() << "no namespaces on this kernel";
    if (!testsupport::haveTool("curl"))
        GTEST_SKIP() << "curl is not installed";
    webtest::LoopbackWebServer listener;
    ASSERT_TRUE(listener.started());
    listener.serve("/probe", "here");
    struct Case {
        const char* name;
        Refused refused;
        bool ownNetwork;
    };
    const Case cases[] = {
        { "network namespace", Refused::nothing, true },
        { "inside a user namespace", Refused::networkAlone, true },
        // The listener answers a program that shares the network: it would see a leak.
        { "no namespace", Refused::every, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string log = folder.path() + "/log";
        const std::size_t seen = listener.requests().size();
        OfflineProcess process;
        ASSERT_TRUE(docview_test::runWithNamespacesRefused(c.refused, [&] {
            process = start_offline_process({ "curl", "-sS", "--max-time", "30", listener.url("/probe") }, log);
        }));
        ASSERT_GT(process.pid, 0) << std::strerror(process.error);
        EXPECT_EQ(process.ownNetwork, c.ownNetwork);
        const int status = exitStatusOf(process.pid);
        EXPECT_EQ(listener.requests().size() - seen, c.ownNetwork ? 0u : 1u);
        EXPECT_EQ(status == 0, !c.ownNetwork) << testsupport::readFile(log);
        if (!c.ownNetwork)
            EXPECT_EQ(testsupport::readFile(log), "here");
    }
}

TEST(OfflineProcessTest, AProgramThatCannotStartSaysWhy)
{
    TempDir folder;
    struct Case {
        std::vector<std::string> argv;
        int error;
    };
    const Case cases[] = {
        { { "no-such-program-anywhere" }, ENOENT },
        { { folder.path() + "/missing" }, ENOENT },
        { { folder.path() }, EACCES },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.front());
        OfflineProcess process = start_offline_process(c.argv, folder.path() + "/log");
        EXPECT_EQ(process.pid, -1);
        EXPECT_EQ(process.error, c.error);
    }
}
