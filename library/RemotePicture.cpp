/*
 * Downloads a picture into memory with one blocking curl transfer and decodes it. The write
 * callback gathers the body and stops the transfer once it would pass the size cap; a failed
 * transfer is logged and gives null, so partial bytes never reach the decoder.
 */
#include "library/RemotePicture.h"

#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/SystemLog.h"

#include <curl/curl.h>

#include <cstdint>
#include <vector>

namespace {

struct Download {
    std::vector<std::uint8_t> bytes;
    bool tooBig = false;
};

size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* download = static_cast<Download*>(user);
    size_t n = size * count;
    // Checked before appending, so the buffer never exceeds the cap; a body of exactly 16 MiB
    // still passes.
    if (download->bytes.size() + n > REMOTE_PICTURE_MAX_BYTES) {
        download->tooBig = true;
        // Taking fewer bytes than offered makes curl abort with a write error; tooBig lets the log
        // name the real cause.
        return 0;
    }
    download->bytes.insert(download->bytes.end(), data, data + n);
    return n;
}

} // namespace

std::shared_ptr<gfx::Image> fetch_remote_picture(const std::string& url)
{
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return nullptr;
    CURL* curl = curl_easy_init();
    if (!curl)
        return nullptr;
    Download download;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, since the prefix test sees only the first
    // address.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, REMOTE_PICTURE_CONNECT_SECONDS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, REMOTE_PICTURE_TOTAL_SECONDS);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Turns HTTP statuses of 400 and up into errors; otherwise the body of an error page would go
    // to the decoder.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        foundation::NSLog("picture %s not fetched: %s", foundation::loggableURL(url).c_str(),
            download.tooBig ? "larger than the limit" : curl_easy_strerror(result));
        return nullptr;
    }
    return gfx::Image::fromData(download.bytes);
}
