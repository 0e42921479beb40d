#pragma once
// URL pieces the cloud clients build and check: escaped components, form bodies, query
// values, and the rule of where a secret may go.

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Whether `url` may carry the secret of the service at `serviceBase`: both https, same host and
// port. Tokens and passwords go nowhere else.
bool cloud_may_carry_secret(const std::string& url, const std::string& serviceBase);
// `text` as one URL component: UTF-8 bytes percent-escaped except the unreserved characters.
std::string cloud_escape_component(const std::string& text);
// "a=1&b=2" with each name and value escaped, for a form body or a query.
std::string cloud_form_body(const std::vector<std::pair<std::string, std::string>>& fields);
// The value of `name` in the query of `url`, escapes decoded; nothing when absent.
std::optional<std::string> cloud_query_value(const std::string& url, const std::string& name);
// `base` (scheme://host[:port][/path]) with `path` appended, one "/" between them.
std::string cloud_join(const std::string& base, const std::string& path);
