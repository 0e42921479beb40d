/*
 * Supplies two scripts to run in a page and turns the first one's JSON answer into a
 * WebPageContent. parsePageContent() relies on the keys that pageContentScript() writes, so the
 * two must change together. Text is tidied on this side: runs of blanks shrink to one and empty
 * lines go.
 */
#include "platform/net/WebPageReader.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace net {

namespace {

std::string collapseLine(const std::string& line)
{
    std::string out;
    bool blank = false;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            // A blank is only noted here and written before the next visible character, so leading
            // and trailing ones vanish: "  a \t b " gives "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string normaliseText(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    std::string out;
    while (std::getline(lines, line)) {
        std::string collapsed = collapseLine(line);
        // A no-break space is a blank to the reader too.
        for (std::size_t at; (at = collapsed.find("\xc2\xa0")) != std::string::npos;)
            collapsed.replace(at, 2, " ");
        // The replaced no-break spaces may now touch other blanks or stand at an end, so the line
        // is collapsed again.
        collapsed = collapseLine(collapsed);
        if (collapsed.empty())
            continue;
        if (!out.empty())
            out += '\n';
        out += collapsed;
    }
    return out;
}

} // namespace

// A wrapped link yields one rectangle per line box, in viewport coordinates. Empty rectangles are
// left out, though the link itself stays.
const char* pageContentScript()
{
    return R"JS((() => {
  const links = [];
  for (const a of document.querySelectorAll('a[href]')) {
    const rects = [];
    for (const r of a.getClientRects())
      if (r.width > 0 && r.height > 0) rects.push([r.left, r.top, r.width, r.height]);
    links.push({ url: a.href, text: a.innerText || '', rects });
  }
  return JSON.stringify({ title: document.title || '', text: document.body ? document.body.innerText : '', links });
})())JS";
}

// Follows the focus down through nested frames; a frame whose document is out of reach gives "".
// Text fields are read through their own selection offsets, and a password field gives "".
const char* selectedTextScript()
{
    return R"JS((() => {
  let doc = document;
  for (;;) {
    const e = doc.activeElement;
    if (e && (e.tagName === 'IFRAME' || e.tagName === 'FRAME')) {
      let inner = null;
      try { inner = e.contentDocument; } catch (_) { }
      if (!inner) return '';
      doc = inner;
      continue;
    }
    if (e && typeof e.value === 'string' && typeof e.selectionStart === 'number' && e.selectionStart !== null)
      return e.type === 'password' ? '' : e.value.substring(e.selectionStart, e.selectionEnd);
    return doc.getSelection().toString();
  }
})())JS";
}

std::optional<WebPageContent> parsePageContent(const std::string& json)
{
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    // at() and get() throw on a missing key or wrong type, so one bad link rejects the whole
    // answer rather than returning part of it.
    try {
        WebPageContent page;
        page.title = collapseLine(parsed.at("title").get<std::string>());
        page.text = normaliseText(parsed.at("text").get<std::string>());
        for (const auto& link : parsed.at("links")) {
            WebPageContent::Link read { link.at("url").get<std::string>(),
                collapseLine(link.at("text").get<std::string>()), {} };
            for (const auto& r : link.at("rects"))
                read.rects.push_back(
                    { r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(), r.at(3).get<float>() });
            page.links.push_back(std::move(read));
        }
        return page;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace net
