// Serves a document root over HTTP on 127.0.0.1 for the benchmark, as the Wi-Fi screen would.
// Usage: http_bench_server ROOT PORT; prints "ready PORT", stops when standard input ends.

#include "network/UI/HTTPServer.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ROOT PORT\n", argv[0]);
        return 2;
    }
    HTTPServer server;
    server.setDocumentRoot(argv[1]);
    server.setPort(static_cast<uint16_t>(std::atoi(argv[2])));
    server.setInterface("127.0.0.1");
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "cannot start: %s\n", error.c_str());
        return 1;
    }
    std::printf("ready %u\n", static_cast<unsigned>(server.listeningPort()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) { }
    server.stop();
    return 0;
}
