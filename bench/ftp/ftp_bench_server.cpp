// Serves a folder over FTP on 127.0.0.1 for the benchmark: the login comes from the settings
// of a container made in a temporary home, as the Wi-Fi screen would store it.
// Usage: ftp_bench_server HOME FOLDER PORT USER PASSWORD; prints "ready PORT", stops when
// standard input ends. All clients come from loopback here, so the cap per address is the
// same as the one on all connections, as vsftpd's configuration in `run` has it.

#include "network/UI/FtpLoginSettings.h"
#include "network/UI/FtpServer.h"
#include "platform/foundation/Container.h"
#include "platform/security/Keychain.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s HOME FOLDER PORT USER PASSWORD\n", argv[0]);
        return 2;
    }
    foundation::Container::initializeWithHome(argv[1]);
    security::Keychain::setShared(security::Keychain::makeMemoryKeychain());
    if (!FtpLoginSettings::setLogin(argv[4], argv[5])) {
        std::fprintf(stderr, "cannot store the login\n");
        return 1;
    }
    std::string error;
    FtpLimits limits;
    limits.maxConnectionsPerAddress = limits.maxConnections;
    auto server = FtpServer::initWithPortWithDirNotifyObject(
        static_cast<uint16_t>(std::atoi(argv[3])), argv[2], nullptr, &error, "127.0.0.1", limits);
    if (!server) {
        std::fprintf(stderr, "cannot start: %s\n", error.c_str());
        return 1;
    }
    std::printf("ready %u\n", static_cast<unsigned>(server->portNumber()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) { }
    server->stopFtpServer();
    return 0;
}
