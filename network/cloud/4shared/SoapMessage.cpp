/*
 * Turns calls to the service into SOAP requests and reads its XML replies back into File objects.
 * On the way out, the login and password are put in front of the optional parameter, envelope
 * wraps them in XML, and the result becomes a POST. On the way back, soapReturnFromData finds the
 * result element, and the value functions read it. That element belongs to the parsed document, so
 * the Return must outlive its use.
 */
#include "network/cloud/4shared/SoapMessage.h"

#include "network/cloud/CloudSettings.h"
#include "network/cloud/CloudURL.h"
#include "platform/foundation/SystemLog.h"

#include <libxml/tree.h>

#include <charconv>
#include <cstdio>

namespace SoapMessage {

namespace {

constexpr const char* kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// libxml2 takes its strings as unsigned characters; this only changes the pointer's type and
// copies nothing.
const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

// Parameters are named by position: login, password and "17" become arg0, arg1 and arg2, so their
// order in the vector matters.
std::string envelope(const std::string& operation, const std::vector<std::string>& params)
{
    xmlDocPtr doc = xmlNewDoc(x("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, x("soapenv:Envelope"));
    // Once attached, the whole tree belongs to the document, and the single xmlFreeDoc below
    // releases it.
    xmlDocSetRootElement(doc, root);
    xmlNewProp(root, x("xmlns:soapenv"), x(kEnvelopeNamespace));
    xmlNewProp(root, x("xmlns:xsd"), x(kSchemaNamespace));
    xmlNewProp(root, x("xmlns:xsi"), x(kInstanceNamespace));
    xmlNodePtr body = xmlNewChild(root, nullptr, x("soapenv:Body"), nullptr);
    xmlNodePtr call = xmlNewChild(body, nullptr, x(operation.c_str()), nullptr);
    xmlNewProp(call, x("xmlns"), x(kServiceNamespace));
    for (std::size_t i = 0; i < params.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "arg%zu", i);
        // Text nodes escape what they hold.
        xmlNodePtr arg = xmlNewTextChild(call, nullptr, x(name), x(params[i].c_str()));
        // An empty xmlns takes the argument out of the default namespace that the call element
        // declares; without it the argument would inherit the service's namespace.
        xmlNewProp(arg, x("xmlns"), x(""));
    }
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
    // The buffer was allocated by libxml2, so its bytes are copied into the string before xmlFree
    // releases it.
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    xmlFree(bytes);
    xmlFreeDoc(doc);
    return text;
}

std::optional<foundation::URLRequest> soapRequestWithFunctionAndParams(
    const std::string& operation, const std::vector<std::string>& params)
{
    std::string url = cloud_join(CloudSettings::url(CloudEndpoint::fourShared), kEndpointPath);
    // Checked before the envelope is built, because the body carries the login and password in
    // readable form. The caller gets no request and must handle that.
    if (!cloud_may_carry_secret(url, url)) {
        foundation::NSLog("4shared: the service's address is not https; nothing sent");
        return std::nullopt;
    }
    std::string body = envelope(operation, params);
    foundation::URLRequest request(url);
    request.setHTTPMethod("POST");
    // With redirects off, the credentials in the body are not sent on to another address.
    request.setFollowsRedirects(false);
    request.setValueForHTTPHeaderField("text/xml; charset=utf-8", "Content-Type");
    request.setValueForHTTPHeaderField("", "SOAPAction");
    request.setValueForHTTPHeaderField(std::to_string(body.size()), "Content-Length");
    request.setHTTPBody(foundation::Data(body.begin(), body.end()));
    return request;
}

std::optional<foundation::URLRequest> soapRequestWithFunctionLoginPasswordAndParam(const std::string& operation,
    const std::string& login, const std::string& password, const std::optional<std::string>& param)
{
    // The credentials take arg0 and arg1, and a parameter, when given, becomes arg2; the sign-in
    // calls pass none.
    std::vector<std::string> params { login, password };
    if (param)
        params.push_back(*param);
    return soapRequestWithFunctionAndParams(operation, params);
}

std::optional<Return> soapReturnFromData(const std::string& reply)
{
    auto document = cloudxml::Document::parse(reply);
    if (!document)
        return std::nullopt;
    xmlNode* body = cloudxml::firstChild(document->root(), "Body");
    // Matching only the ending lets one function read the reply to any operation, for example
    // "getItemsResponse" or "loginResponse".
    xmlNode* response
        = cloudxml::firstChildWhere(body, [](std::string_view name) { return endsWith(name, "Response"); });
    xmlNode* element = cloudxml::firstChild(response, "return");
    if (!element)
        return std::nullopt;
    // The element points into the document's tree, so the two are returned together; a pointer
    // kept after the Return is gone would dangle.
    return Return { std::move(*document), element };
}

bool boolValue(const xmlNode* node)
{
    // Only the exact text "true" counts; "1" or "True" reads as false.
    return cloudxml::text(node) == "true";
}

uint32_t unsignedIntegerValue(const xmlNode* node)
{
    std::string text = cloudxml::text(node);
    uint32_t value = 0;
    // The result code is not looked at: text that is no number, or one too large such as
    // "4294967296", leaves 0, while "12abc" gives 12.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::shared_ptr<File> fileValue(const xmlNode* element)
{
    xmlNode* directory = cloudxml::firstChild(element, "directory");
    xmlNode* id = cloudxml::firstChild(element, "id");
    xmlNode* parent = cloudxml::firstChild(element, "parentId");
    // An item lacking any of these three is dropped as a whole; filesValue then leaves it out and
    // keeps the others.
    if (!directory || !id || !parent)
        return nullptr;
    auto file = std::make_shared<File>();
    file->dir = boolValue(directory);
    file->Id = unsignedIntegerValue(id);
    file->parentId = unsignedIntegerValue(parent);
    file->name = cloudxml::text(cloudxml::firstChild(element, "name"));
    file->size = unsignedIntegerValue(cloudxml::firstChild(element, "size"));
    file->link = cloudxml::text(cloudxml::firstChild(element, "downloadLink"));
    return file;
}

std::optional<std::vector<std::shared_ptr<File>>> filesValue(const xmlNode* element)
{
    auto items = cloudxml::children(element, "item");
    // No "item" at all gives nothing rather than an empty list, so an empty folder looks the same
    // as one not yet fetched.
    if (items.empty())
        return std::nullopt;
    std::vector<std::shared_ptr<File>> files;
    for (xmlNode* item : items)
        if (auto file = fileValue(item))
            files.push_back(std::move(file));
    return files;
}

} // namespace SoapMessage
