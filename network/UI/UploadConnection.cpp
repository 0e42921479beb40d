/*
 * Serves the document root over HTTP and receives form uploads into its media folder.
 * httpResponseForMethodURI sends a request path through resolveInsideRoot and answers with a
 * directory page, an open file, a redirect or an error status. An upload begins with
 * prepareForBodyWithSize, goes on with start, content and end calls for its parts, and finishes
 * with uploadReply; abandonBody comes before the reply when the body breaks off. These calls share
 * part_, the file being received, and results_, to which finishPart adds that file's outcome and
 * from which uploadReply derives the status and the text.
 */
#include "network/UI/UploadConnection.h"

#include "network/UI/DiskReserve.h"
#include "network/UI/FolderEntries.h"
#include "network/UI/ReplacingFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathConfinement.h"
#include "platform/foundation/StringEncoding.h"
#include "platform/foundation/SystemLog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using foundation::NSLog;

namespace {

// Items of the document root that the server never lists or serves: the private folder, the
// hidden saved lists and the SMB server list.
constexpr std::array<const char*, 3> kPrivateItems = { "PG", ".zvflash", "settings.plist" };
// Counted in bytes, not characters: with a NAME_MAX of 255, a name of three-byte UTF-8 characters
// may have 85 of them.
constexpr size_t kMaxNameBytes = NAME_MAX;

constexpr const char* kHtmlType = "text/html; charset=UTF-8";
constexpr int kInsufficientStorage = 507;

// Leaves the body and the table open: the rows of DirectoryPage go straight after it, and
// kPageTail closes both.
const char* const kPageHead
    = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
      "<title>Zvplayer</title><style>html {background-color:#eeeeee} body { background-color:#FFFFFF; "
      "font-family:Tahoma,Arial,Helvetica,sans-serif; font-size:18x; margin-left:15%; margin-right:15%; "
      "border:2px groove #006600; padding:15px; } </style></head><body>"
      "<img src=\"/Media/.Thumbnails/weblogo.jpg\" width=\"32\" height=\"32\" class=\"left\">&nbsp;"
      "<b>Zvplayer - Advanced Video Player</b><br><hr align=\"left\" width=\"360\" size=\"1\">"
      "<table border=\"0\"><tr><td><a href=\"..\">[parent directory]</a></td></tr>";
// The form's action has to stay equal to kUploadPath and its encoding multipart, or
// expectsRequestBodyFromMethodAtPath no longer accepts what the page sends.
const char* const kPageTail
    = "</table><br><b>Upload a file...</b><br><hr align=\"left\" width=\"360\" size=\"1\">"
      "<form action=\"/upload.html\" method=\"post\" enctype=\"multipart/form-data\" accept-charset=\"utf-8\">"
      "<input type=\"file\" name=\"file\"><input type=\"submit\" value=\" Send \"></form></body></html>";
// Used only when neither the document root nor the bundle has the reply template.
const char* const kFallbackTemplate = "<html><body><p>%MyFiles%</p><a href=\"/Media/\">Media</a></body></html>";

std::string contentTypeForPath(const std::string& path)
{
    static const std::pair<const char*, const char*> types[] = {
        { "html", "text/html; charset=UTF-8" },
        { "htm", "text/html; charset=UTF-8" },
        { "txt", "text/plain; charset=UTF-8" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "png", "image/png" },
        { "gif", "image/gif" },
        { "mp4", "video/mp4" },
        { "m4v", "video/mp4" },
        { "mov", "video/quicktime" },
        { "mkv", "video/x-matroska" },
        { "avi", "video/x-msvideo" },
        { "mp3", "audio/mpeg" },
        { "m4a", "audio/mp4" },
        { "pdf", "application/pdf" },
    };
    // The extension arrives in lower case, so a new entry in the table must be lower case too or
    // it never matches.
    const std::string extension = foundation::lowercasePathExtension(path);
    for (const auto& [name, type] : types)
        if (extension == name)
            return type;
    return "application/octet-stream";
}

std::optional<std::string> readRegularFile(const std::string& path)
{
    // An empty path, as a bundle lookup may give, and anything that is not a regular file count as
    // absent, which lets replyTemplate move on to its next source.
    struct stat status { };
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return foundation::FileManager::defaultManager().contentsAtPath(path);
}

// A name from outside as one log line.
std::string printable(std::string text)
{
    // The cast keeps UTF-8 text whole: where char is signed, a byte such as 0xC3 would otherwise
    // compare as negative and turn into "?".
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

std::string errorText(int error)
{
    // The returned string is a copy, so a later strerror call cannot change it.
    return std::strerror(error);
}

// Whether `resolved` (inside `root`) is one of the items never served or listed.
bool isPrivate(const std::string& root, const std::string& resolved)
{
    // The root itself is not private. This function only cuts off the root's length, so callers
    // must make sure that the path lies inside the root.
    if (resolved.size() <= root.size() + 1)
        return false;
    // With root "/srv" and path "/srv/PG/a.mp4" the relative part is "PG/a.mp4" and its first
    // component "PG", so everything below a private folder is private as well.
    const std::string relative = resolved.substr(root == "/" ? 1 : root.size() + 1);
    const std::string first = relative.substr(0, relative.find('/'));
    return std::any_of(kPrivateItems.begin(), kPrivateItems.end(), [&](const char* item) { return first == item; });
}

bool isHiddenEntry(const std::string& root, const std::string& folder, const std::string& name)
{
    // The leading dot also drops "." and "..". The two substring tests are case-sensitive and
    // affect listings only: resolveInsideRoot does not apply them, so such an item is still served
    // when asked for by its path.
    if (name.empty() || name[0] == '.' || name.find("upload") != std::string::npos
        || name.find("Downloads") != std::string::npos)
        return true;
    const std::string path = folder + "/" + name;
    if (isPrivate(root, path))
        return true;
    // A link to a private item is kept out as well.
    struct stat status { };
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // The inside check must come before isPrivate, which assumes it. A link that dangles or
        // leads out of the root stays in the listing, but a request for it ends in 404.
        std::optional<std::string> target = foundation::realPath(path);
        return target && foundation::isPathInside(*target, root) && isPrivate(root, *target);
    }
    return false;
}

// The directory page of one folder, its rows made as the folder is read.
class DirectoryPage : public StreamedText {
public:
    // entries_ is built from the member folder_, as the parameter has been moved from by then;
    // folder_ must therefore stay declared before entries_.
    DirectoryPage(std::string root, std::string requestPath, std::string folder)
        : root_(std::move(root))
        , requestPath_(std::move(requestPath))
        , folder_(std::move(folder))
        , entries_(folder_)
    {
    }
    bool isOpen() const { return entries_.isOpen(); }

    bool appendNext(std::string& out, size_t want) override
    {
        // The state moves from Head through Rows to Done. The call that appends the tail already
        // returns false, so a caller has to send what was appended even then.
        if (state_ == State::Done)
            return false;
        if (state_ == State::Head) {
            out += kPageHead;
            state_ = State::Rows;
        }
        // Only whole rows are added, so the text may run past `want` by part of a row. Hidden
        // entries add nothing and the loop simply reads on.
        while (out.size() < want) {
            std::optional<std::string> name = entries_.next();
            if (!name) {
                out += kPageTail;
                state_ = State::Done;
                return false;
            }
            appendRow(out, *name);
        }
        return true;
    }

private:
    enum class State { Head, Rows, Done };

    void appendRow(std::string& out, const std::string& name) const
    {
        if (isHiddenEntry(root_, folder_, name))
            return;
        // lstat describes a link itself: it is shown as type "l" with its own size. A link to a
        // folder gets no trailing "/", and opening it leads to the redirect in
        // httpResponseForMethodURI.
        const std::string path = folder_ + "/" + name;
        struct stat status { };
        if (::lstat(path.c_str(), &status) != 0)
            return; // gone since the folder was read
        const bool folder = S_ISDIR(status.st_mode);
        // Percent-encoding comes first, for the URL, then HTML escaping, for the attribute. A
        // folder "a b" on the page "/Media/" becomes "/Media/a%20b/".
        const std::string target
            = UploadConnection::escapeHTML(UploadConnection::percentEncode(requestPath_ + name + (folder ? "/" : "")));
        const std::string text = UploadConnection::escapeHTML(name) + (folder ? "/" : "");
        struct tm utc { };
        const time_t modified = status.st_mtime;
        // Times are shown in UTC. tm_year counts from 1900 and tm_mon from 0, so a modification
        // time of 0 prints as "1970/01/01 00:00:00".
        gmtime_r(&modified, &utc);
        char date[64];
        snprintf(date, sizeof date, "%04d/%02d/%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
            utc.tm_hour, utc.tm_min, utc.tm_sec);
        const char type = folder ? 'd' : S_ISLNK(status.st_mode) ? 'l' : '-';

        out += "<tr><td width=\"500\"><font size=\"2\"><a href=\"" + target + "\">" + text + "</a></font></td>";
        out += "<td width=\"100\" align=\"right\"><font size=\"2\">";
        if (!folder)
            out += "<b>"
                + UploadConnection::escapeHTML(UploadConnection::formattedSize(static_cast<uint64_t>(status.st_size)))
                + "</b> ";
        out += "</font></td><td width=\"300\" align=\"left\">&nbsp;<font size=\"2\">";
        out += std::string(date) + " &nbsp; " + type + " </font></td></tr>";
    }

    // Own copies rather than references, because the page is still being read after the connection
    // that made it may be gone.
    const std::string root_;
    const std::string requestPath_;
    const std::string folder_;
    FolderEntries entries_;
    State state_ = State::Head;
};

} // namespace

// One file part being received, put in place under its name only once it is complete.
struct UploadConnection::Part {
    std::string name;
    // Never null while the part is held in part_: processStartOfPartWithHeader installs a part
    // only after its file was created, and finishPart uses it unchecked.
    std::unique_ptr<ReplacingFile> file;
    // Data received but not yet written; finishPart must flush it before the commit.
    std::string buffer;
    // Set by the first write error and never reset, so the rest of the part is dropped and the
    // file is not committed.
    bool failed = false;
};

UploadConnection::UploadConnection(const std::string& documentRoot)
    : root_(foundation::realPath(documentRoot).value_or(documentRoot))
{
    // isPrivate takes one "/" after the root for granted, so trailing ones are removed, also when
    // realPath failed and the path is used as given. A root of "/" stays as it is.
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
}

UploadConnection::~UploadConnection()
{
    // A connection that ends in the middle of a part discards it, and the older file of that name
    // stays.
    if (part_)
        finishPart(false);
}

bool UploadConnection::supportsMethodAtPath(const std::string& method, const std::string& path)
{
    // POST is accepted on the upload page alone, GET and HEAD on every path.
    if (method == "POST" && path == kUploadPath)
        return true;
    return method == "GET" || method == "HEAD";
}

std::optional<std::string> UploadConnection::multipartBoundary(const std::string& contentType)
{
    // The text before the first ";" must equal the type exactly, letter case included. In
    // "multipart/form-data; boundary=abc" the semicolon is at 19, the length of the type.
    const size_t semicolon = contentType.find(';');
    if (semicolon == std::string::npos || contentType.compare(0, semicolon, "multipart/form-data") != 0)
        return std::nullopt;
    std::optional<std::string> boundary = MultipartReader::headerParameter(contentType, "boundary");
    // An empty boundary counts as none, so expectsRequestBodyFromMethodAtPath turns the request
    // down as an upload.
    if (boundary && boundary->empty())
        return std::nullopt;
    return boundary;
}

bool UploadConnection::expectsRequestBodyFromMethodAtPath(
    const std::string& method, const std::string& path, const std::string& contentType)
{
    return method == "POST" && path == kUploadPath && multipartBoundary(contentType).has_value();
}

std::optional<std::string> UploadConnection::resolveInsideRoot(const std::string& requestPath) const
{
    // A NUL would end the path early in the system calls, so that another item than the one
    // checked could be opened.
    if (requestPath.find('\0') != std::string::npos || !foundation::isValidUTF8(requestPath))
        return std::nullopt;
    // Dots are resolved on the text first: "/Media/../a.txt" leaves only "a.txt", while
    // "/../a.txt" finds nothing to take back and is refused, even if it would lead into the root
    // again.
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= requestPath.size()) {
        size_t end = requestPath.find('/', start);
        if (end == std::string::npos)
            end = requestPath.size();
        const std::string component = requestPath.substr(start, end - start);
        if (component == "..") {
            if (components.empty())
                return std::nullopt;
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string full = root_;
    for (const std::string& component : components)
        full += "/" + component;
    // The checks run on the real path, since a link below the root may point outside it or at a
    // private item. Items that do not exist end here too.
    std::optional<std::string> resolved = foundation::realPath(full);
    if (!resolved || !foundation::isPathInside(*resolved, root_) || isPrivate(root_, *resolved))
        return std::nullopt;
    return resolved;
}

bool UploadConnection::isDirectory(const std::string& path)
{
    // Links are not followed, so a link to a folder is not a folder here.
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

uint64_t UploadConnection::fileSize(const std::string& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return 0;
    return static_cast<uint64_t>(status.st_size);
}

std::string UploadConnection::formattedSize(uint64_t bytes)
{
    constexpr uint64_t kKilo = 1024;
    constexpr uint64_t kMega = 1024 * 1024;
    char text[64];
    // Each limit belongs to the smaller unit: 1024 gives "    1024B", 1536 gives "1.50KB" and
    // 1048576 gives "1024.00KB".
    if (bytes <= kKilo)
        snprintf(text, sizeof text, "%8lluB", static_cast<unsigned long long>(bytes));
    else if (bytes <= kMega)
        snprintf(text, sizeof text, "%4.2fKB", static_cast<double>(bytes) / kKilo);
    else
        snprintf(text, sizeof text, "%4.2fMB", static_cast<double>(bytes) / kMega);
    return text;
}

std::string UploadConnection::escapeHTML(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the "&" that starts an inserted entity is not escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string UploadConnection::percentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    // The bytes must be unsigned: isalnum is undefined for negative values, and the shift indexes
    // the digit table. The byte 0xC3 gives digits 12 and 3, hence "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

std::optional<std::string> UploadConnection::safeUploadName(const std::string& filename)
{
    if (filename.find('\0') != std::string::npos || !foundation::isValidUTF8(filename))
        return std::nullopt;
    // Browsers on Windows may send the whole path, with backslashes.
    constexpr const char* kSeparators = "/\\";
    std::string trimmed = filename;
    // Trailing separators go first, so "clips/" yields "clips" and not an empty name. A lone
    // separator is left over and refused by the check below.
    while (trimmed.size() > 1 && std::strchr(kSeparators, trimmed.back()))
        trimmed.pop_back();
    const size_t slash = trimmed.find_last_of(kSeparators);
    std::string name = (slash == std::string::npos || trimmed.size() == 1) ? trimmed : trimmed.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find_first_of(kSeparators) != std::string::npos
        || name.size() > kMaxNameBytes)
        return std::nullopt;
    // Control characters would break listings and log lines.
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return std::nullopt;
    return name;
}

std::unique_ptr<StreamedText> UploadConnection::pageWithPath(
    const std::string& requestPath, const std::string& fullPath) const
{
    // The page opens the folder at once, so an unreadable one is known here, before a status has
    // been chosen.
    auto page = std::make_unique<DirectoryPage>(root_, requestPath, fullPath);
    if (!page->isOpen())
        return nullptr;
    return page;
}

std::optional<std::string> UploadConnection::htmlWithPath(
    const std::string& requestPath, const std::string& fullPath) const
{
    std::unique_ptr<StreamedText> page = pageWithPath(requestPath, fullPath);
    if (!page)
        return std::nullopt;
    return page->drain();
}

UploadResponse UploadConnection::fileResponse(const std::string& path) const
{
    UploadResponse response;
    // Non-blocking, so that a FIFO put into the folder cannot hold the connection.
    auto file = std::make_shared<foundation::FileDescriptor>(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // Type and size come from the open descriptor, so they belong to the very file that is sent
    // even if an upload replaces the name meanwhile.
    struct stat status { };
    if (!file->isValid() || ::fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        response.status = 404;
        return response;
    }
    response.contentType = contentTypeForPath(path);
    // An empty file is answered with status 200, its content type and an empty body; neither file
    // nor downloadName is set.
    if (status.st_size == 0)
        return response;
    NSLog("%s", path.c_str());
    response.downloadName = foundation::lastPathComponent(path);
    response.file = std::move(file);
    response.fileSize = static_cast<uint64_t>(status.st_size);
    return response;
}

UploadResponse UploadConnection::httpResponseForMethodURI(const std::string& method, const std::string& path)
{
    UploadResponse response;
    if (method == "POST" && path == kUploadPath) {
        // Results are cleared first, so uploadReply finds none and gives status 400 with a single
        // failure text.
        prepareForBodyWithSize(0);
        return uploadReply(false);
    }
    if (!supportsMethodAtPath(method, path)) {
        response.status = 405;
        return response;
    }
    std::optional<std::string> resolved = resolveInsideRoot(path);
    if (!resolved) {
        // The logo lives in the bundle until the library has copied it into place.
        if (path == kLogoPath) {
            std::string logo = foundation::Bundle::mainBundle().pathForResource("weblogo", "jpg");
            if (!logo.empty())
                return fileResponse(logo);
        }
        response.status = 404;
        return response;
    }
    struct stat status { };
    // If the item vanished after it was resolved, stat fails and fileResponse answers 404.
    if (::stat(resolved->c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        if (path.empty() || path.back() != '/') {
            // Links on the page are relative to a folder path that ends in "/".
            response.status = 301;
            // The request path arrives decoded, so it has to be encoded again for the header: "/My
            // Videos" becomes "/My%20Videos/".
            response.location = percentEncode(path + "/");
            return response;
        }
        std::unique_ptr<StreamedText> page = pageWithPath(path, *resolved);
        if (!page) {
            response.status = 500;
            return response;
        }
        response.contentType = kHtmlType;
        response.page = std::move(page);
        return response;
    }
    return fileResponse(*resolved);
}

void UploadConnection::prepareForBodyWithSize(uint64_t)
{
    // The discard must come before the clearing, because finishPart adds a failure to results_
    // that would otherwise show up in the next reply.
    if (part_)
        finishPart(false);
    uploadedFiles_.clear();
    results_.clear();
}

std::optional<UploadResponse> UploadConnection::refusalForBodySize(uint64_t size)
{
    const std::string folder = root_ + "/" + kMediaFolder;
    if (diskreserve::hasRoomAt(folder, size))
        return std::nullopt;
    NSLog("Refused an upload of %llu bytes: the disk would be too full", static_cast<unsigned long long>(size));
    // Replaces all earlier results, so the page shows exactly one failure. uploadReply would make
    // that status 500, which is then overwritten.
    results_.assign(1, PartResult::Failed);
    UploadResponse response = uploadReply(true);
    response.status = kInsufficientStorage;
    return response;
}

void UploadConnection::processStartOfPartWithHeader(const std::string& filename, bool hasFilename)
{
    // A new part that starts without an end call for the last one completes that one and puts it
    // in place.
    if (part_)
        finishPart(true);
    // A form field, or a file input with nothing chosen.
    if (!hasFilename || filename.empty())
        return;
    // Each early return below leaves part_ empty, so the content of that part is ignored while
    // later parts are still received. Refused stands for a name that cannot be taken, Failed for
    // trouble on the server's side.
    std::optional<std::string> name = safeUploadName(filename);
    if (!name) {
        NSLog("Refused upload name \"%s\"", printable(filename).c_str());
        results_.push_back(PartResult::Refused);
        return;
    }
    // The media folder may itself be a link, so its real path has to pass the same checks as a
    // requested one.
    std::optional<std::string> folder = foundation::realPath(root_ + "/" + kMediaFolder);
    if (!folder || !foundation::isPathInside(*folder, root_) || isPrivate(root_, *folder)) {
        NSLog("Cannot save uploads: no media folder in %s", root_.c_str());
        results_.push_back(PartResult::Failed);
        return;
    }
    const std::string target = *folder + "/" + *name;
    struct stat status { };
    // A file cannot be renamed over a folder, so this is settled before data is received. stat
    // follows links, which refuses a link to a folder as well.
    if (::stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        NSLog("Refused upload over the folder %s", target.c_str());
        results_.push_back(PartResult::Refused);
        return;
    }

    auto part = std::make_unique<Part>();
    part->name = *name;
    part->file = ReplacingFile::create(target);
    if (!part->file) {
        NSLog("Cannot save upload %s: %s", target.c_str(), errorText(errno).c_str());
        results_.push_back(PartResult::Failed);
        return;
    }
    NSLog("Saving file to %s", target.c_str());
    part->buffer.reserve(kWriteBlockSize);
    part_ = std::move(part);
}

bool UploadConnection::processContentWithHeader(const char* data, size_t length)
{
    // Data without a part, or for one that failed, is dropped and still answered with true; the
    // failure is reported through results_ only.
    if (!part_ || part_->failed)
        return true;
    Part& part = *part_;
    // Small pieces are gathered into blocks; a large one goes to the file as it is.
    const bool direct = part.buffer.empty() && length >= kWriteBlockSize / 2;
    // Direct writing needs an empty buffer, or the new data would land ahead of older bytes.
    // Pieces of 100 KiB are gathered until the third brings the buffer to 300 KiB, which is then
    // written as one block.
    if (!direct)
        part.buffer.append(data, length);
    if (direct || part.buffer.size() >= kWriteBlockSize) {
        const bool written
            = direct ? part.file->write(data, length) : part.file->write(part.buffer.data(), part.buffer.size());
        if (!written) {
            NSLog("Cannot write upload %s: %s", part.file->target().c_str(), errorText(errno).c_str());
            part.failed = true;
        }
        // Cleared after a failed write too, as a failed part is never written again.
        part.buffer.clear();
    }
    return true;
}

void UploadConnection::processEndOfPartWithHeader()
{
    if (part_)
        finishPart(true);
}

void UploadConnection::abandonBody()
{
    if (part_)
        finishPart(false);
}

void UploadConnection::finishPart(bool complete)
{
    // Taking the part out first leaves part_ empty on every way out. `target` refers into the
    // part's file and stays valid because the part lives until the function returns.
    std::unique_ptr<Part> part = std::move(part_);
    const std::string& target = part->file->target();
    bool stored = false;
    if (complete && !part->failed) {
        // The remaining buffer is written before the commit, which closes the file. The target is
        // replaced only if both succeed; otherwise the file is discarded together with the part.
        stored = part->buffer.empty() || part->file->write(part->buffer.data(), part->buffer.size());
        if (!stored)
            NSLog("Cannot write upload %s: %s", target.c_str(), errorText(errno).c_str());
        else if (!(stored = part->file->commit()))
            NSLog("Cannot save upload %s: %s", target.c_str(), errorText(errno).c_str());
    }
    if (stored) {
        uploadedFiles_.push_back(std::string("/") + kMediaFolder + "/" + part->name);
        results_.push_back(PartResult::Stored);
        return;
    }
    NSLog("Upload of %s failed", target.c_str());
    results_.push_back(PartResult::Failed);
}

std::string UploadConnection::replyTemplate() const
{
    // A template in the document root takes precedence over the bundle's, and the built-in text is
    // the last resort.
    if (std::optional<std::string> text = readRegularFile(root_ + "/" + kTemplateName))
        return *text;
    if (std::optional<std::string> text
        = readRegularFile(foundation::Bundle::mainBundle().pathForResource("upload", "html")))
        return *text;
    return kFallbackTemplate;
}

UploadResponse UploadConnection::uploadReply(bool bodyComplete)
{
    // A post that brought no file (none chosen, or a body cut before its first) is answered
    // all the same: the page must tell the user that nothing was stored.
    if (results_.empty()) {
        NSLog("An upload brought no file");
        results_.push_back(PartResult::Refused);
    }
    // One text per result, joined without a separator: a stored part and a failed one give "Upload
    // OK!Upload failed!".
    std::string results;
    bool failed = false;
    bool refused = false;
    for (PartResult result : results_) {
        results += result == PartResult::Stored ? kUploadOK : kUploadFailed;
        failed = failed || result == PartResult::Failed;
        refused = refused || result == PartResult::Refused;
    }
    // An incomplete body outweighs everything with 400. Otherwise one failed part gives 500 even
    // beside refused or stored ones, a refused part gives 400, and 200 needs every part stored.
    UploadResponse response;
    // A cut or malformed body is the client's fault even when it cost a part.
    response.status = !bodyComplete ? 400 : failed ? 500 : refused ? 400 : 200;
    response.contentType = kHtmlType;
    response.body = replyTemplate();
    const std::string key = std::string(kTemplateSeparator) + kTemplateKey + kTemplateSeparator;
    // Every "%MyFiles%" in the template is replaced. The search goes on behind the inserted text,
    // so that text is never searched itself.
    for (size_t at = response.body.find(key); at != std::string::npos; at = response.body.find(key, at)) {
        response.body.replace(at, key.size(), results);
        at += results.size();
    }
    return response;
}
