#pragma once
// A desktop keyring of the test's own: a private session bus and, on it, a real keyring daemon,
// both keeping everything in a temporary folder. While it lives, this process's session bus is
// the private one; the user's bus and keyring are never reached.

#include "tests/support/TestSupport.h"

#include <memory>
#include <string>

namespace testsupport {

class PrivateKeyring {
public:
    // `withService` false gives a bus on which nothing offers a keyring.
    explicit PrivateKeyring(const std::string& folder, bool withService = true);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Empty when the bus (and the keyring, when asked for) answer; else why not.
    const std::string& failure() const { return failure_; }

    // The keyring daemon ends, or starts again on the keyrings it left; the bus stays.
    void stopService();
    bool startService();
    // Unsets the default keyring: items stay where they are, but a new one has nowhere to go.
    bool dropDefaultKeyring();

private:
    std::string folder_;
    std::string address_;
    std::string previousAddress_;
    bool hadAddress_ = false;
    std::string failure_;
    std::unique_ptr<PeerProcess> bus_;
    std::unique_ptr<PeerProcess> service_;
};

} // namespace testsupport
