#pragma once
// The loopback HTTP(S) server of http_test_server.py, run as a child process for one test:
// its port, the URLs of its paths, the requests it saw, and the bytes its /file path serves.
// A server that cannot start leaves `started()` false with the reason in `error()`.

#include "tests/support/TestSupport.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace httptest {

class HttpTestServer {
public:
    struct Options {
        // PEM files of a certificate and its key: the server speaks https.
        std::string certificate;
        std::string key;
        // Another server script of the same protocol (port on its first line, --log, --cert,
        // --key, ends when its standard input closes), with more arguments of its own.
        std::string script;
        std::vector<std::string> arguments;
    };

    HttpTestServer()
        : HttpTestServer(Options {})
    {
    }

    explicit HttpTestServer(Options options)
        : tls_(!options.certificate.empty())
    {
        if (!testsupport::haveTool("python3")) {
            error_ = "python3 is not installed";
            return;
        }
        std::string script = options.script.empty()
            ? testsupport::sourceDir() + "/tests/platform/foundation/http_test_server.py"
            : options.script;
        std::vector<std::string> args = { "python3", script, "--log", logPath() };
        args.insert(args.end(), options.arguments.begin(), options.arguments.end());
        if (tls_) {
            args.insert(args.end(), { "--cert", options.certificate, "--key", options.key });
        }
        int out[2], in[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
            error_ = "no pipes";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        std::string line;
        pollfd p { out[0], POLLIN, 0 };
        while (line.find('\n') == std::string::npos && poll(&p, 1, kStartTimeoutMs) > 0) {
            char buffer[64];
            ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        port_ = std::atoi(line.c_str());
        if (port_ <= 0)
            error_ = "the test server did not start";
    }

    ~HttpTestServer()
    {
        if (stdin_ >= 0)
            close(stdin_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool started() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    std::string url(const std::string& pathAndQuery) const
    {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
    }

    // One line per request: "METHOD PATH|range=RANGE|auth=AUTHORIZATION".
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::readFile(logPath()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The first `size` bytes of every resource of /file: each 4-byte word is its index.
    static std::string resource(size_t size, size_t from = 0)
    {
        std::string bytes;
        bytes.reserve(size > from ? size - from : 0);
        for (size_t i = from; i < size; ++i)
            bytes.push_back(static_cast<char>((static_cast<uint32_t>(i / 4) >> (8 * (3 - i % 4))) & 0xff));
        return bytes;
    }

    // A self-signed certificate for 127.0.0.1 made with the openssl tool; false when it
    // could not be made.
    static bool makeCertificate(const std::string& folder, std::string* certificate, std::string* key)
    {
        if (!testsupport::haveTool("openssl"))
            return false;
        *certificate = folder + "/cert.pem";
        *key = folder + "/key.pem";
        return testsupport::run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout "
                   + *key + " -out " + *certificate + " >/dev/null 2>&1")
            == 0;
    }

private:
    static constexpr int kStartTimeoutMs = 10000;
    std::string logPath() const { return folder_.path() + "/requests.log"; }

    testsupport::TempDir folder_;
    bool tls_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
    std::string error_;
};

} // namespace httptest
