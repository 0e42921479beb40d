#pragma once
// The upload server's own part: routing inside the document root, the directory pages, and
// the reception of multipart uploads into the media folder. HTTPServer makes one
// UploadConnection per request; nothing here is shared between requests except the file
// system.

#include "network/UI/MultipartReader.h"
#include "network/UI/StreamedText.h"
#include "platform/foundation/FileDescriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One reply, independent of the HTTP library: `body`, or a directory `page` made as it is sent,
// or an open `file` of `fileSize` bytes, which is always offered as a download named
// `downloadName`.
struct UploadResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::shared_ptr<StreamedText> page;
    std::string location; // for redirects
    std::shared_ptr<foundation::FileDescriptor> file;
    uint64_t fileSize = 0;
    std::string downloadName;
};

class UploadConnection : public MultipartReaderDelegate {
public:
    static constexpr const char* kUploadPath = "/upload.html";
    static constexpr const char* kMediaFolder = "Media";
    static constexpr const char* kTemplateName = "upload.html";
    static constexpr const char* kLogoPath = "/Media/.Thumbnails/weblogo.jpg";
    static constexpr const char* kTemplateSeparator = "%";
    static constexpr const char* kTemplateKey = "MyFiles";
    static constexpr const char* kUploadOK = "Upload OK!";
    static constexpr const char* kUploadFailed = "Upload failed!";
    // Upload data is gathered into blocks of this size before each write.
    static constexpr size_t kWriteBlockSize = 256 * 1024;

    // `documentRoot` must name an existing folder; links in it are resolved once here.
    explicit UploadConnection(const std::string& documentRoot);
    ~UploadConnection() override;
    UploadConnection(const UploadConnection&) = delete;
    UploadConnection& operator=(const UploadConnection&) = delete;

    // Methods answered by this connection rather than the server's defaults.
    static bool supportsMethodAtPath(const std::string& method, const std::string& path);
    // The boundary of a "multipart/form-data" Content-Type; nothing when the request carries
    // no multipart form.
    static std::optional<std::string> multipartBoundary(const std::string& contentType);
    // Whether a request brings an upload body: POST on the upload page with a multipart
    // form that names its boundary.
    static bool expectsRequestBodyFromMethodAtPath(
        const std::string& method, const std::string& path, const std::string& contentType);

    // The reply to `method` on the decoded request `path`.
    UploadResponse httpResponseForMethodURI(const std::string& method, const std::string& path);

    // Upload body, in the order the multipart reader calls them.
    void prepareForBodyWithSize(uint64_t size);
    // The reply that refuses a body of `size` bytes, read or not, when storing it would leave
    // less than the disk reserve free in the media folder; nothing when it fits.
    std::optional<UploadResponse> refusalForBodySize(uint64_t size);
    // `filename` is the part's raw "filename" parameter; `hasFilename` false when the part has none.
    void processStartOfPartWithHeader(const std::string& filename, bool hasFilename) override;
    bool processContentWithHeader(const char* data, size_t length) override;
    void processEndOfPartWithHeader() override;
    // The body ended early or was malformed: the part being received is discarded.
    void abandonBody();
    // The reply page once the body has been read; `bodyComplete` false after abandonBody().
    UploadResponse uploadReply(bool bodyComplete);

    // Entries the current upload request stored ("/Media/<name>"), in order.
    const std::vector<std::string>& uploadedFiles() const { return uploadedFiles_; }

    // The directory page of request path `requestPath` (ending in "/") for the folder `fullPath`,
    // made a piece at a time as the folder is read; nothing when the folder cannot be read. It
    // keeps what it needs of this connection and may outlive it.
    std::unique_ptr<StreamedText> pageWithPath(const std::string& requestPath, const std::string& fullPath) const;
    // The same page whole.
    std::optional<std::string> htmlWithPath(const std::string& requestPath, const std::string& fullPath) const;
    static bool isDirectory(const std::string& path);
    // The item's size in bytes; 0 when it cannot be read.
    static uint64_t fileSize(const std::string& path);

    // The size column: "%8lluB" up to 1 KiB, "%4.2fKB" up to 1 MiB, "%4.2fMB" above.
    static std::string formattedSize(uint64_t bytes);
    // "&", "<", ">", '"' and "'" as entities.
    static std::string escapeHTML(const std::string& text);
    // Every byte but unreserved characters and "/" as %XX.
    static std::string percentEncode(const std::string& text);
    // The last path component of an uploaded file's name, after "/" or "\\"; nothing when it is
    // not one safe file name (empty, ".", "..", a NUL or another control character, or not UTF-8).
    static std::optional<std::string> safeUploadName(const std::string& filename);

private:
    enum class PartResult { Stored, Refused, Failed };
    struct Part;

    // The resolved path of `requestPath` inside the root, or nothing when it leaves the root,
    // does not exist or is kept private.
    std::optional<std::string> resolveInsideRoot(const std::string& requestPath) const;
    UploadResponse fileResponse(const std::string& path) const;
    std::string replyTemplate() const;
    void finishPart(bool complete);

    std::string root_; // resolved, without a trailing "/"
    std::vector<std::string> uploadedFiles_;
    std::vector<PartResult> results_;
    std::unique_ptr<Part> part_;
};
