#pragma once
// The local HTTPS fake of the cloud services (cloud_fake.py), started for one test with a
// certificate made by the openssl tool at test time, which the URL connections trust as their
// authority. Files the fake serves go under dataDir(): dropbox/, box/, docs/, files/, and the
// repository's search feed in search.atom.

#include "platform/foundation/URLConnection.h"
#include "tests/platform/foundation/HttpTestServer.h"
#include "tests/support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace cloudtest {

class CloudFake {
public:
    CloudFake()
    {
        std::string certificate, key;
        if (!httptest::HttpTestServer::makeCertificate(keys_.path(), &certificate, &key)) {
            error_ = "openssl could not make a test certificate";
            return;
        }
        certificate_ = certificate;
        httptest::HttpTestServer::Options options;
        options.certificate = certificate;
        options.key = key;
        options.script = testsupport::sourceDir() + "/tests/network/cloud/cloud_fake.py";
        options.arguments = { "--data", data_.path() };
        server_ = std::make_unique<httptest::HttpTestServer>(options);
        if (!server_->started())
            error_ = server_->error();
        else
            foundation::URLConnection::setCertificateAuthorityFile(certificate_);
    }
    ~CloudFake() { foundation::URLConnection::setCertificateAuthorityFile(""); }

    bool started() const { return server_ && server_->started(); }
    const std::string& error() const { return error_; }
    const std::string& certificate() const { return certificate_; }
    std::string base() const { return server_->url(""); }
    int port() const { return server_->port(); }
    std::string url(const std::string& path) const { return server_->url(path); }
    std::string dataDir() const { return data_.path(); }
    std::string file(const std::string& relative) const { return data_.path() + "/" + relative; }

    // A behaviour of the fake (see cloud_fake.py): a blocking request of its own.
    bool control(const std::string& query) const
    {
        return testsupport::run("curl -sS --cacert " + certificate_ + " '" + url("/control?" + query) + "' >/dev/null")
            == 0;
    }

    // Every request the fake saw, oldest first.
    std::vector<nlohmann::json> requests() const
    {
        std::vector<nlohmann::json> seen;
        for (const auto& line : server_->requests()) {
            auto json = nlohmann::json::parse(line, nullptr, false);
            if (!json.is_discarded() && json.value("path", "").rfind("/control", 0) != 0)
                seen.push_back(json);
        }
        return seen;
    }
    // The requests whose path starts with `prefix`.
    std::vector<nlohmann::json> requestsTo(const std::string& prefix) const
    {
        std::vector<nlohmann::json> found;
        for (auto& request : requests())
            if (request.value("path", "").rfind(prefix, 0) == 0)
                found.push_back(request);
        return found;
    }

private:
    testsupport::TempDir keys_;
    testsupport::TempDir data_;
    std::string certificate_;
    std::string error_;
    std::unique_ptr<httptest::HttpTestServer> server_;
};

} // namespace cloudtest
