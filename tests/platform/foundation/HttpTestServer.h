#pragma once
// The loopback HTTP(S) server of http_test_server.py, run as a child process for one test:
// its port, the URLs of its paths, the requests it saw, and the bytes its /file path serves.
// A server that cannot start leaves `started()` false with the reason in `error()`; unless
// python3 is missing, that is also a failure of the test.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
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
        // It prints its port once it listens, and ends when its input closes.
        peer_ = std::make_unique<testsupport::PeerProcess>(args);
        port_ = std::atoi(peer_->readLine().c_str());
        if (port_ <= 0) {
            error_ = "the test server did not start";
            ADD_FAILURE() << error_;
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

    // A certificate authority named `name` (authority.pem and authority.key in `folder`) and a
    // certificate for 127.0.0.1 that it signed (cert.pem and key.pem), made with the openssl
    // tool; false when they could not be made.
    static bool makeSignedCertificate(const std::string& folder, const std::string& name, std::string* authority,
        std::string* certificate, std::string* key)
    {
        if (!testsupport::haveTool("openssl"))
            return false;
        *authority = folder + "/authority.pem";
        *certificate = folder + "/cert.pem";
        *key = folder + "/key.pem";
        const std::string newKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string quiet = " >/dev/null 2>&1";
        return testsupport::run("openssl req -x509 " + newKey + " -days 1 -subj '/CN=" + name + "' -keyout " + folder
                   + "/authority.key -out " + *authority + quiet)
            == 0
            && testsupport::run("openssl req -new " + newKey
                   + " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + *key + " -out " + folder
                   + "/request.csr" + quiet)
            == 0
            && testsupport::run("openssl x509 -req -days 1 -copy_extensions copy -in " + folder + "/request.csr -CA "
                   + *authority + " -CAkey " + folder + "/authority.key -CAcreateserial -out " + *certificate + quiet)
            == 0;
    }

private:
    std::string logPath() const { return folder_.path() + "/requests.log"; }

    testsupport::TempDir folder_;
    bool tls_;
    std::unique_ptr<testsupport::PeerProcess> peer_;
    int port_ = 0;
    std::string error_;
};

} // namespace httptest
