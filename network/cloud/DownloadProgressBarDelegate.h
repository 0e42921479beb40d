#pragma once
// What a DownloadProgressBar tells the object that started it.

#include "platform/foundation/URLError.h"
#include "platform/foundation/Value.h"

#include <string>

class DownloadProgressBar;

class DownloadProgressBarDelegate {
public:
    virtual ~DownloadProgressBarDelegate() = default;
    // The whole reply is in the destination file.
    virtual void downloadCompleteWithPath(DownloadProgressBar& download, const std::string& path) = 0;
    // The whole reply of a download without a destination.
    virtual void downloadCompleteWithData(DownloadProgressBar& download, const foundation::Data& data) = 0;
    // The download ended without its result: the connection failed, the server answered
    // something other than the file, or the file could not be written. The alert is closed
    // and the destination holds what it held before.
    virtual void downloadFailedWithError(DownloadProgressBar&, const foundation::URLError&) { }
};
