/*
 * Rewrites log text so that each stretch built around "://" goes through foundation::loggableURL,
 * while the text between is copied unchanged.
 */
#include "player/engine/UrlRedaction.h"

#include "platform/foundation/LoggableURL.h"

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

} // namespace

std::string redact_url(const std::string& text)
{
    return foundation::loggableURL(text);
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
        out += foundation::loggableURL(line.substr(begin, end - begin));
        i = end;
    }
    return out;
}
