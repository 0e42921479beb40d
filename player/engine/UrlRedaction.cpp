#include "player/engine/UrlRedaction.h"

#include <cctype>

namespace {

bool is_scheme_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool ends_url(char c)
{
    return isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == '<' || c == '>';
}

// Redacts the URL starting at `begin` (its scheme) and ending before `end`.
std::string redact_one(const std::string& url)
{
    size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos)
        return url;
    size_t authority = scheme_end + 3;
    size_t path = url.find_first_of("/?#", authority);
    std::string host = url.substr(authority, path == std::string::npos ? std::string::npos : path - authority);
    size_t at = host.rfind('@');
    if (at != std::string::npos)
        host = host.substr(at + 1);
    std::string rest = path == std::string::npos ? "" : url.substr(path);
    size_t query = rest.find_first_of("?#");
    if (query != std::string::npos)
        rest = rest.substr(0, query);
    return url.substr(0, authority) + host + rest;
}

} // namespace

std::string redact_url(const std::string& text)
{
    return redact_one(text);
}

std::string redact_urls_in_text(const std::string& line)
{
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        size_t mark = line.find("://", i);
        if (mark == std::string::npos) {
            out += line.substr(i);
            break;
        }
        size_t begin = mark;
        while (begin > i && is_scheme_char(line[begin - 1]))
            begin--;
        size_t end = mark + 3;
        while (end < line.size() && !ends_url(line[end]))
            end++;
        out += line.substr(i, begin - i);
        out += redact_one(line.substr(begin, end - begin));
        i = end;
    }
    return out;
}
