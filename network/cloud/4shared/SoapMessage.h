#pragma once
// The 4shared SOAP 1.1 messages: the request of one operation (a POST to "/jax2/DesktopApp"
// on the service's host, over https only: the body carries the password, and it is never
// logged) and the reading of its reply's "return" element.

#include "network/cloud/4shared/File.h"
#include "network/cloud/CloudXML.h"
#include "platform/foundation/URLRequest.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SoapMessage {

// The envelope of `operation` with one "argN" element per parameter.
std::string envelope(const std::string& operation, const std::vector<std::string>& params);
// The request; nothing when the service's address is not https.
std::optional<foundation::URLRequest> soapRequestWithFunctionAndParams(
    const std::string& operation, const std::vector<std::string>& params);
// The parameters user name, password and, when given, `param`.
std::optional<foundation::URLRequest> soapRequestWithFunctionLoginPasswordAndParam(const std::string& operation,
    const std::string& login, const std::string& password, const std::optional<std::string>& param);

// The reply's Body / ...Response / return element; nothing when any step is missing or the
// bytes do not parse. The document stays alive as long as the Return does.
struct Return {
    cloudxml::Document document;
    xmlNode* element = nullptr;
};
std::optional<Return> soapReturnFromData(const std::string& reply);

bool boolValue(const xmlNode* node);
uint32_t unsignedIntegerValue(const xmlNode* node);
// A File from the element's children; nothing when "directory", "id" or "parentId" is missing.
std::shared_ptr<File> fileValue(const xmlNode* element);
// The File of each "item" child (those that yield none are skipped); nothing without items.
std::optional<std::vector<std::shared_ptr<File>>> filesValue(const xmlNode* element);

constexpr const char* kEndpointPath = "/jax2/DesktopApp";
constexpr const char* kServiceNamespace = "http://api.soap.desktop.fourshared/";
// The login's password goes behind this prefix: "!!!" + product tag + "!!:".
constexpr const char* kLoginPasswordPrefix = "!!!zvplayer!!:";
constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;

} // namespace SoapMessage
