#pragma once
// A row of the media-server tree: a server or a container. Whether it is a folder comes from
// the listing, not from the disk.

#include "library/N4File.h"

inline constexpr const char* kMediaServerImageName = "upnp2.png";

class UPnPFile : public N4File {
public:
    UPnPFile() = default;
    UPnPFile(std::string name, std::string parentDirectory)
        : N4File(std::move(name), std::move(parentDirectory))
    {
    }

    // Friendly name of the media server the row belongs to.
    const std::string& ms() const { return ms_; }
    void setMS(std::string ms) { ms_ = std::move(ms); }

    bool isDirectory() const override { return isDirectory_; }
    void setIsDirectory(bool isDirectory) { isDirectory_ = isDirectory; }

    // A server row carries kMediaServerImageName, set with setImage and setImageName.
    std::string imageName() const override;
    void setImageName(std::string name) { imageName_ = std::move(name); }

private:
    std::string ms_;
    bool isDirectory_ = false;
    std::string imageName_;
};
