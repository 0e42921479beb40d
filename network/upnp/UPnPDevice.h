#pragma once
// A device found on the network, as its description document tells it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UPnPService {
    std::string serviceType;
    std::string serviceId;
    // Absolute addresses.
    std::string controlURL;
    std::string eventSubURL;
};

class UPnPDevice {
public:
    // A device from its description document fetched at `location`; none when the document
    // is not a device description or names no UDN. Relative service addresses are resolved
    // against URLBase, else against the location.
    static std::optional<UPnPDevice> fromDescription(std::string_view xml, const std::string& location);

    // "uuid:..." as the device names itself.
    const std::string& uuid() const { return uuid_; }
    // Made a single path component (it names a row of the folder tree).
    const std::string& friendlyName() const { return friendlyName_; }
    const std::string& deviceType() const { return deviceType_; }
    const std::string& location() const { return location_; }
    const std::vector<UPnPService>& services() const { return services_; }

    // The first service whose type matches `type`; a type ending in ":*" matches every version.
    const UPnPService* findServiceByType(std::string_view type) const;

private:
    std::string uuid_;
    std::string friendlyName_;
    std::string deviceType_;
    std::string location_;
    std::vector<UPnPService> services_;
};

// Resolves `relative` against `base` (an absolute http address); "" when they make no URL.
std::string upnp_resolve_url(const std::string& base, const std::string& relative);
