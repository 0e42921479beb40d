#include "player/engine/SmbClientContext.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(SmbClientContext, CredentialsGoOnlyToTheirServer)
{
    smb_set_server_credentials("10.1.1.5", "alice", "pw-a");
    smb_set_server_credentials("NAS", "bob", "pw-b");
    struct Case {
        const char* server;
        bool known;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        { "10.1.1.5", true, "alice", "pw-a" },
        { "nas", true, "bob", "pw-b" }, // host names compare without case
        { "10.1.1.50", false, "", "" },
        { "10.1.1", false, "", "" },
        { "", false, "", "" },
    };
    for (const auto& c : cases) {
        std::string user = "stale", password = "stale";
        EXPECT_EQ(smb_credentials_for(c.server, &user, &password), c.known) << c.server;
        EXPECT_EQ(user, c.user) << c.server;
        EXPECT_EQ(password, c.password) << c.server;
    }
    smb_forget_server_credentials("NAS");
    std::string user, password;
    EXPECT_FALSE(smb_credentials_for("nas", &user, &password));
}

// The client library and the eighty it needs stay out of a process that never reaches a share.
TEST(SmbClientContext, TheClientLibraryIsLoadedOnFirstUse)
{
    EXPECT_EQ(dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded with the program";
    ASSERT_EQ(smb_context_init(), 0);
    void* library = dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr);
    if (library)
        dlclose(library);
}

TEST(SmbClientContext, LockIsRecursiveForCallbacksInsideCalls)
{
    auto outer = smb_context_lock();
    auto inner = smb_context_lock();
    EXPECT_TRUE(inner.owns_lock());
}

} // namespace
