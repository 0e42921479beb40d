#pragma once
// What the upload-server tests share: a container in a temporary folder, the server on a free
// loopback port over its Documents folder, the system log captured, and a raw HTTP exchange
// for requests whose exact bytes matter.

#include "network/UI/HTTPServer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/SystemLog.h"
#include "shell/PathTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace httptest {

namespace fs = std::filesystem;

struct Reply {
    int status = 0;
    std::string headers; // the status line and header lines, CR LF kept
    std::string body;
};

// A chunked body's content; a body that does not end with its last chunk is returned as far
// as it goes, followed by "<unterminated>".
inline std::string dechunked(const std::string& body)
{
    std::string content;
    size_t at = 0;
    while (true) {
        const size_t lineEnd = body.find("\r\n", at);
        if (lineEnd == std::string::npos)
            break;
        const size_t size = std::strtoul(body.substr(at, lineEnd - at).c_str(), nullptr, 16);
        if (size == 0)
            return body.compare(lineEnd, 4, "\r\n\r\n") == 0 ? content : content + "<unterminated>";
        if (lineEnd + 2 + size + 2 > body.size())
            break;
        content.append(body, lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
    return content + "<unterminated>";
}

// A loopback connection to `port` that gives up reading after 10 s, its receive buffer set to
// `receiveBuffer` bytes when not 0; -1 when it cannot connect.
inline int connectLoopback(uint16_t port, int receiveBuffer = 0)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    struct timeval timeout {
        10, 0
    };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A connected socket from `from` (a loopback address), or -1.
inline int connectFrom(uint16_t port, const char* from)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server ends the connection within `seconds` (the reply, if any, is read and dropped).
inline bool serverCloses(int fd, int seconds = 10)
{
    char buffer[4096];
    while (true) {
        pollfd ready { fd, POLLIN, 0 };
        if (::poll(&ready, 1, seconds * 1000) <= 0)
            return false;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true;
    }
}

inline bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// A reply as read off the connection, its body out of its chunks.
inline Reply parseReply(const std::string& data)
{
    Reply reply;
    size_t end = data.find("\r\n\r\n");
    if (end == std::string::npos || data.size() < 12)
        return reply;
    reply.status = std::atoi(data.c_str() + 9);
    reply.headers = data.substr(0, end + 2);
    reply.body = data.substr(end + 4);
    if (reply.headers.find("\r\nTransfer-Encoding: chunked\r\n") != std::string::npos)
        reply.body = dechunked(reply.body);
    return reply;
}

// One request on a fresh connection; the reply is read until the server closes.
inline Reply exchange(uint16_t port, const std::string& request)
{
    int fd = connectLoopback(port);
    if (fd < 0)
        return Reply();
    sendAll(fd, request);
    std::string data;
    char buffer[65536];
    while (true) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return parseReply(data);
}

// A multipart/form-data body with one part per (field, filename, content); an empty-named
// field gets no filename parameter.
struct FormPart {
    std::string filename;
    std::string content;
    bool hasFilename = true;
};

inline std::string multipartBody(const std::string& boundary, const std::vector<FormPart>& parts)
{
    std::string body;
    for (const FormPart& part : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"";
        if (part.hasFilename)
            body += "; filename=\"" + part.filename + "\"";
        body += "\r\nContent-Type: application/octet-stream\r\n\r\n" + part.content + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

inline std::string uploadRequest(const std::string& body, const std::string& boundary)
{
    return "POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: multipart/form-data; boundary="
        + boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline int count(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

// Bytes that differ from position to position, so that a shifted or dropped block shows.
inline std::string patternBytes(size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZV_BUNDLE_DIR", (testsupport::sourceDir() + "/shell/resources").c_str(), 1);
        foundation::Container::initializeWithHome(home_.path());
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
        documents = documents_dir;
        media = media_dir;
        fs::create_directories(media + "/.Thumbnails");
        foundation::setSystemLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_ += line + "\n";
        });
        int port = testsupport::freeLoopbackPort();
        ASSERT_GT(port, 0);
        server.setPort(static_cast<uint16_t>(port));
        server.setInterface("127.0.0.1");
        server.setDocumentRoot(documents);
        std::string error;
        ASSERT_TRUE(server.start(&error)) << error;
        ASSERT_EQ(server.listeningPort(), port);
    }
    void TearDown() override
    {
        server.stop();
        foundation::setSystemLogSink({});
    }

    // The server again, on the same port, held to `limits`.
    void restartWith(const HttpLimits& limits)
    {
        server.stop();
        server.setLimits(limits);
        std::string error;
        ASSERT_TRUE(server.start(&error)) << error;
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server.listeningPort()) + path;
    }
    Reply get(const std::string& path) const
    {
        return exchange(
            server.listeningPort(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    }
    Reply upload(const std::vector<FormPart>& parts, const std::string& boundary = "zvBoundary7MA4YWxk") const
    {
        return exchange(server.listeningPort(), uploadRequest(multipartBody(boundary, parts), boundary));
    }
    std::string logText()
    {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    // Waits (at most 10 s) until the log holds `text`.
    bool waitForLog(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (logText().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The names in the media folder, hidden ones included.
    std::vector<std::string> mediaNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(media))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs a shell command in a scratch folder; its output (both streams) in `output`.
    int shell(const std::string& command, std::string* output = nullptr) const
    {
        std::string all;
        int status = testsupport::run("cd '" + work.path() + "' && " + command + " 2>&1", &all);
        if (output)
            *output = all;
        return status;
    }

    testsupport::TempDir home_;
    testsupport::TempDir work;
    std::string documents;
    std::string media;
    HTTPServer server;

private:
    std::mutex logMutex_;
    std::string log_;
};

} // namespace httptest
