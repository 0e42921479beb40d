/*
 * Turns an office document into a PDF by running LibreOffice in a scratch folder, and keeps the
 * result in a cache named by the document's content. The constructor starts a thread that looks in
 * the cache, runs the converter when nothing is there and posts the result to the main run loop.
 * The destructor sets a flag in the shared state, wakes the thread and waits for it, so a
 * conversion ends with its owner. The result carries a hold on the cached file, which keeps it
 * from being pruned on its way to the receiver.
 */
#include "network/DocView/OfficeDocumentConverter.h"

#include "network/DocView/OfficeProfileLockdown.h"
#include "network/DocView/OfflineProcess.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::array<const char*, 7> kOfficeExtensions { "doc", "docx", "xls", "xlsx", "ppt", "pptx", "rtf" };
constexpr const char* kCacheFolderName = "ConvertedDocuments";
// How often the worker looks whether the converter has ended (a cancel wakes it at once).
constexpr std::chrono::milliseconds kExitPoll { 50 };
constexpr const char* kFailedMessage = "The document could not be converted for viewing.";

std::string sha256(const std::vector<std::uint8_t>& data)
{
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, data.data(), data.size());
    std::string hex = digest ? digest : "";
    g_free(digest);
    return hex;
}

// A private working folder beside the cache, removed with everything in it (the converter's
// profile included) when the conversion is over.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& parent)
    {
        std::string pattern = parent + "/.convert-XXXXXX";
        // mkdtemp fills in the X's in place, so pattern then holds the real name. On failure path_
        // stays empty, which convert tests and the destructor skips.
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~WorkFolder()
    {
        if (path_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The last line the converter wrote (its verdict), for the log.
std::string lastLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

} // namespace

bool OfficeDocumentConverter::isOfficeDocument(const std::string& fileName)
{
    std::string ext = foundation::lowercasePathExtension(fileName);
    return std::any_of(kOfficeExtensions.begin(), kOfficeExtensions.end(), [&](const char* e) { return ext == e; });
}

std::string OfficeDocumentConverter::cacheFolder()
{
    return foundation::stringByAppendingPathComponent(foundation::Container::cachesDirectory(), kCacheFolderName);
}

// Named by content, so the same document under another file name finds the same PDF, and a changed
// document gets a new one.
std::string OfficeDocumentConverter::cachedPdfPath(const std::vector<std::uint8_t>& data)
{
    return foundation::stringByAppendingPathComponent(cacheFolder(), sha256(data) + ".pdf");
}

OfficeDocumentConverter::OfficeDocumentConverter(
    const std::string& fileName, std::vector<std::uint8_t> data, std::function<void(const Result&)> done)
    : shared_(std::make_shared<Shared>())
{
    // The thread shares ownership of the state, because the closure it posts can run after the
    // converter has been destroyed.
    worker_ = std::thread([shared = shared_, extension = foundation::lowercasePathExtension(fileName),
                              data = std::move(data), done = std::move(done)]() mutable {
        Result result = convert(extension, data, *shared);
        foundation::RunLoop::main().post([shared, result = std::move(result), done = std::move(done)] {
            // Looked at on delivery and not on posting: the owner may go while the closure waits
            // in the run loop, and done must not be called then.
            bool cancelled;
            {
                std::lock_guard lock(shared->mutex);
                cancelled = shared->cancelled;
            }
            if (!cancelled)
                done(result);
        });
    });
}

// Blocks until the worker has ended, which includes killing and reaping a running converter and
// clearing its folder.
OfficeDocumentConverter::~OfficeDocumentConverter()
{
    {
        // Changed under the mutex the worker waits with, so the wake cannot fall between its test
        // of the flag and its sleep.
        std::lock_guard lock(shared_->mutex);
        shared_->cancelled = true;
    }
    shared_->wake.notify_all();
    if (worker_.joinable())
        worker_.join();
}

OfficeDocumentConverter::Result OfficeDocumentConverter::convert(
    const std::string& extension, const std::vector<std::uint8_t>& data, Shared& shared)
{
    Result result;
    const std::string cached = cachedPdfPath(data);
    // Held before looking, so no other conversion's pruning removes it meanwhile.
    ConvertedDocumentCache::Use use(cached);
    struct stat st;
    // An empty file does not count as a cached PDF and is converted anew.
    if (::stat(cached.c_str(), &st) == 0 && st.st_size > 0) {
        ConvertedDocumentCache::markUsed(cached);
        result.pdfPath = cached;
        result.fromCache = true;
        result.use = use;
        return result;
    }
    // Set in advance so that the early returns below carry a message; a missing program and a
    // timeout replace it, and success clears it.
    result.error = kFailedMessage;
    foundation::FileError folderError;
    if (!foundation::FileManager::defaultManager().createDirectoryAtPath(cacheFolder(), true, &folderError)) {
        foundation::NSLog("documents: cannot make %s: %s", cacheFolder().c_str(), folderError.description.c_str());
        return result;
    }
    // Lies inside the cache folder so that the final rename stays on one file system. Pruning
    // passes it over, as it is a directory and has no .pdf extension.
    WorkFolder work(cacheFolder());
    if (work.path().empty()) {
        foundation::NSLog("documents: no working folder for a conversion: %s", std::strerror(errno));
        return result;
    }
    // A fixed name: nothing of the document's own name reaches the converter's command line.
    const std::string input = work.path() + "/document." + extension;
    const std::string output = work.path() + "/out";
    const std::string log = work.path() + "/log";
    if (!foundation::writeFileAtomically(input, std::string(data.begin(), data.end()), 0600)
        || ::mkdir(output.c_str(), 0700) != 0) {
        foundation::NSLog("documents: cannot write the document for its conversion");
        return result;
    }

    // Its own profile, so neither a running office suite nor an earlier run takes part; it
    // forbids what a document could fetch or run, for where the converter shares the network.
    // The profile is named by a file URL, escaped like any other.
    const std::string profileFolder = work.path() + "/profile";
    if (!write_office_profile_lockdown(profileFolder)) {
        foundation::NSLog("documents: cannot prepare the converter's profile in %s", work.path().c_str());
        return result;
    }
    gchar* profile = g_filename_to_uri(profileFolder.c_str(), nullptr, nullptr);
    if (!profile) {
        foundation::NSLog("documents: no profile address for %s", work.path().c_str());
        return result;
    }
    std::vector<std::string> args { kProgram, std::string("-env:UserInstallation=") + profile, "--headless",
        "--norestore", "--nologo", "--nolockcheck", "--convert-to", "pdf", "--outdir", output, input };
    g_free(profile);

    // With no network: a document it converts can neither signal that it was opened nor probe
    // the hosts around.
    OfflineProcess converter = start_offline_process(args, log);
    if (converter.pid < 0) {
        foundation::NSLog("documents: cannot run %s: %s", kProgram, std::strerror(converter.error));
        // ENOENT means the program itself was not found, which the user can act on, so it gets its
        // own message.
        if (converter.error == ENOENT)
            result.error = "Showing this document needs LibreOffice, which is not installed.";
        return result;
    }
    const pid_t pid = converter.pid;
    result.ownNetwork = converter.ownNetwork;
    if (!converter.ownNetwork)
        foundation::NSLog("documents: no network namespace for %s; its profile's settings keep it offline", kProgram);

    // A steady clock, so setting the system time neither shortens nor stretches the limit.
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    int status = 0;
    bool stopped = false;
    for (;;) {
        // With WNOHANG a converter still running gives 0 and the loop goes on; an interrupted call
        // is simply repeated.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        std::unique_lock lock(shared.mutex);
        // Sleeps at most 50 ms between looks at the process, but returns at once when the flag is
        // set.
        shared.wake.wait_for(lock, kExitPoll, [&] { return shared.cancelled; });
        if (shared.cancelled || std::chrono::steady_clock::now() >= deadline) {
            stopped = true;
            break;
        }
    }
    if (stopped) {
        ::kill(-pid, SIGKILL);
        // Reaps the killed process so that no zombie stays, and waits for its end before the
        // working folder is removed. The negative pid in the kill reaches the whole process group,
        // helpers included.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        foundation::NSLog("documents: conversion %s", shared.cancelled ? "cancelled" : "stopped after the time limit");
        if (!shared.cancelled)
            result.error = "Converting the document took too long.";
        return result;
    }

    // The converter also ends well when it could not read the document: the PDF tells.
    const std::string pdf = output + "/document.pdf";
    bool made = ::stat(pdf.c_str(), &st) == 0 && st.st_size > 0;
    // All three must hold: a PDF that is not empty, a normal exit and status 0. A PDF left by a
    // converter that crashed midway is not kept.
    if (!made || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        foundation::NSLog("documents: %s made no PDF (%s)", kProgram, lastLine(log).c_str());
        return result;
    }
    // The rename puts the finished file in place in one step, so another conversion looking in the
    // cache sees a whole PDF or none.
    if (::rename(pdf.c_str(), cached.c_str()) != 0) {
        foundation::NSLog("documents: cannot keep the PDF: %s", std::strerror(errno));
        return result;
    }
    ConvertedDocumentCache::markUsed(cached);
    // The new PDF is already held by use, so it survives this even when it alone exceeds the
    // limit.
    ConvertedDocumentCache::prune(cacheFolder(), ConvertedDocumentCache::kSizeLimit);
    result.pdfPath = cached;
    result.use = use;
    result.error.clear();
    return result;
}
