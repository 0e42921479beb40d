#pragma once
// Office documents (doc, docx, xls, xlsx, ppt, pptx, rtf) shown as PDF: LibreOffice converts
// them in headless mode on a worker thread, with no network to reach, a profile folder of its
// own for each run and a time limit, and the PDF is kept under Library/Caches by the document's content hash, so a
// document converts once; the cache is bounded by size. The result comes back on the main thread.

#include "network/DocView/ConvertedDocumentCache.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class OfficeDocumentConverter {
public:
    struct Result {
        std::string pdfPath; // empty when the conversion failed
        std::string error; // why, for the user; empty on success
        bool fromCache = false;
        // The converter ran in a network namespace of its own (else only its settings kept it offline).
        bool ownNetwork = false;
        // Keeps the PDF from being pruned until the viewer holds it.
        ConvertedDocumentCache::Use use;
    };

    // The program run, found on PATH.
    static constexpr const char* kProgram = "soffice";
    static constexpr std::chrono::seconds kTimeLimit { 120 };

    static bool isOfficeDocument(const std::string& fileName);
    // Where the converted documents are kept.
    static std::string cacheFolder();
    // The cached PDF of a document with these bytes (it may not exist yet).
    static std::string cachedPdfPath(const std::vector<std::uint8_t>& data);

    // Starts converting the document; `done` runs on the main thread, unless this object is
    // gone by then. Main thread only.
    OfficeDocumentConverter(
        const std::string& fileName, std::vector<std::uint8_t> data, std::function<void(const Result&)> done);
    // Stops a conversion still running (the converter is killed) and waits for the worker.
    ~OfficeDocumentConverter();
    OfficeDocumentConverter(const OfficeDocumentConverter&) = delete;
    OfficeDocumentConverter& operator=(const OfficeDocumentConverter&) = delete;

private:
    // What the worker and the main thread share; `mutex` guards `cancelled`.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool cancelled = false;
    };

    static Result convert(const std::string& extension, const std::vector<std::uint8_t>& data, Shared& shared);

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};
