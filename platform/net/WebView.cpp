#include "platform/net/WebView.h"

#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLResponse.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace net {

using foundation::URLError;
using foundation::URLRequest;

namespace {

constexpr const char* kMonospaceFamily = "DejaVu Sans Mono";
// The URL-loading code of a local file that is not there.
constexpr int kFileDoesNotExist = -1100;
constexpr float kParagraphGap = 6;
constexpr float kRuleHeight = 1;
constexpr float kRuleGap = 4;
// A page with more words than this shows only the first ones.
constexpr std::size_t kMaxLaidOutWords = 50000;
// Nested elements deeper than this are not walked (a hostile page cannot exhaust the stack).
constexpr int kMaxDepth = 256;
constexpr gfx::Color kTextColor = gfx::Color::black();
constexpr gfx::Color kLinkColor = gfx::Color::rgb(0x0000ee);
constexpr gfx::Color kRuleColor = gfx::Color::gray(0.6f);
constexpr gfx::Color kImagePlaceholderColor = gfx::Color::gray(0.9f);

std::string lowercase(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(const std::string& s)
{
    const char* blanks = " \t\r\n\f";
    auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string schemeOf(const std::string& url)
{
    auto colon = url.find(':');
    return colon == std::string::npos ? std::string() : lowercase(url.substr(0, colon));
}

// Bytes outside printable ASCII, and spaces, as percent escapes (what a browser sends).
std::string escapeForURL(const std::string& s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c <= 0x20 || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

URLError makeError(const char* domain, int code, std::string description)
{
    return URLError { domain, code, std::move(description) };
}

URLError cancelledError()
{
    return makeError(foundation::URLErrorDomain, foundation::URLErrorCancelled, "cancelled");
}

void initializeParserOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// The width and height a picture will decode to, from its header; nothing for a format the
// view does not show or a header it cannot read.
std::optional<std::pair<long, long>> pictureSize(const std::string& b)
{
    auto u8 = [&](std::size_t i) { return static_cast<long>(static_cast<unsigned char>(b[i])); };
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return std::pair { (u8(16) << 24) | (u8(17) << 16) | (u8(18) << 8) | u8(19),
            (u8(20) << 24) | (u8(21) << 16) | (u8(22) << 8) | u8(23) };
    if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
        return std::pair { u8(6) | (u8(7) << 8), u8(8) | (u8(9) << 8) };
    if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
        long w = u8(18) | (u8(19) << 8) | (u8(20) << 16) | (u8(21) << 24);
        long h = u8(22) | (u8(23) << 8) | (u8(24) << 16) | (u8(25) << 24);
        return std::pair { std::labs(static_cast<int32_t>(w)), std::labs(static_cast<int32_t>(h)) };
    }
    if (b.size() >= 4 && u8(0) == 0xff && u8(1) == 0xd8) {
        std::size_t i = 2;
        while (i + 9 < b.size()) {
            if (u8(i) != 0xff)
                return std::nullopt;
            const long marker = u8(i + 1);
            const std::size_t length = static_cast<std::size_t>((u8(i + 2) << 8) | u8(i + 3));
            const bool startOfFrame
                = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (startOfFrame)
                return std::pair { (u8(i + 7) << 8) | u8(i + 8), (u8(i + 5) << 8) | u8(i + 6) };
            i += 2 + length;
        }
    }
    return std::nullopt;
}

std::shared_ptr<gfx::Image> decodePicture(const std::string& bytes)
{
    auto size = pictureSize(bytes);
    if (!size || size->first <= 0 || size->second <= 0 || size->first > WebView::kMaxImageSide
        || size->second > WebView::kMaxImageSide)
        return nullptr;
    return gfx::Image::fromData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

bool isWellFormedURL(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

std::string resolveURL(const std::string& reference, const std::string& base)
{
    std::string ref = escapeForURL(trim(reference));
    xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(ref.c_str()),
        base.empty() ? nullptr : reinterpret_cast<const xmlChar*>(base.c_str()));
    if (!built)
        return {};
    std::string result = reinterpret_cast<const char*>(built);
    xmlFree(built);
    return isWellFormedURL(result) ? result : std::string();
}

// ---------------------------------------------------------------------------------------------
// The page: what the document says (a flat list of inline items) and where it goes on screen.

namespace {

struct Style {
    float size = WebView::kBodyFontSize;
    bool bold = false;
    bool italic = false;
    bool monospace = false;
    bool preformatted = false;
    int link = -1;

    gfx::Font font() const
    {
        return gfx::Font(monospace ? kMonospaceFamily : gfx::Font::systemFamily, size, bold, italic);
    }
};

struct Item {
    enum class Kind { text, image, lineBreak, blockBreak, rule };
    Kind kind;
    std::string text;
    Style style;
    int image = -1;
};

struct Fragment {
    ui::Rect rect;
    std::string text;
    gfx::Font font;
    int link = -1;
    int image = -1;
    bool rule = false;
    int line = 0;
};

} // namespace

struct WebView::Page {
    std::string URL;
    std::string title;
    bool local = false;
    std::vector<Item> items;
    struct LinkTarget {
        std::string URL;
    };
    std::vector<LinkTarget> links;
    struct Picture {
        std::string URL;
        float declaredWidth = 0, declaredHeight = 0;
        std::shared_ptr<gfx::Image> image;
    };
    std::vector<Picture> pictures;
    std::vector<Fragment> fragments;
    float height = 0;
};

namespace {

bool isOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool isBlock(const std::string& name)
{
    return isOneOf(name,
        { "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "dl", "dt", "dd", "blockquote", "pre",
            "table", "tr", "form", "section", "article", "header", "footer", "nav", "main", "aside", "center",
            "address", "figure", "figcaption", "fieldset", "details", "summary", "body", "html", "listing", "plaintext",
            "xmp", "caption", "noscript" });
}

// Never shown: scripts above all, and what needs a plug-in or an engine the view lacks.
bool isHidden(const std::string& name)
{
    return isOneOf(name,
        { "head", "title", "script", "style", "template", "iframe", "frame", "frameset", "object", "embed", "applet",
            "noembed", "select", "textarea", "input", "svg", "math", "canvas", "audio", "video", "map", "datalist",
            "meta", "link", "base" });
}

std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string s = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return s;
}

float dimension(const std::string& value)
{
    char* end = nullptr;
    float v = std::strtof(value.c_str(), &end);
    if (end == value.c_str() || v <= 0 || (end && *end == '%'))
        return 0;
    return std::min(v, static_cast<float>(WebView::kMaxImageSide));
}

xmlNode* findElement(xmlNode* node, const char* name, int depth = 0)
{
    for (; node && depth < kMaxDepth; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && lowercase(reinterpret_cast<const char*>(node->name)) == name)
            return node;
        if (xmlNode* found = findElement(node->children, name, depth + 1))
            return found;
    }
    return nullptr;
}

std::string textContent(xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    if (!content)
        return {};
    std::string s = reinterpret_cast<const char*>(content);
    xmlFree(content);
    return s;
}

class PageBuilder {
public:
    PageBuilder(WebView::Page& page, std::string base)
        : page_(page)
        , base_(std::move(base))
    {
    }

    void walk(xmlNode* node, Style style, int depth)
    {
        for (; node && depth < kMaxDepth; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (node->content)
                    push(Item::Kind::text, reinterpret_cast<const char*>(node->content), style);
                continue;
            }
            if (node->type != XML_ELEMENT_NODE)
                continue;
            element(node, lowercase(reinterpret_cast<const char*>(node->name)), style, depth);
        }
    }

private:
    void push(Item::Kind kind, std::string text, const Style& style, int image = -1)
    {
        page_.items.push_back(Item { kind, std::move(text), style, image });
    }

    void element(xmlNode* node, const std::string& name, Style style, int depth)
    {
        if (isHidden(name))
            return;
        if (name == "br") {
            push(Item::Kind::lineBreak, {}, style);
            return;
        }
        if (name == "hr") {
            push(Item::Kind::rule, {}, style);
            return;
        }
        if (name == "img") {
            image(node, style);
            return;
        }
        if (name == "a") {
            const std::string href = attribute(node, "href");
            if (!href.empty()) {
                std::string target = resolveURL(href, base_);
                if (!target.empty()) {
                    style.link = static_cast<int>(page_.links.size());
                    page_.links.push_back({ std::move(target) });
                }
            }
        } else if (isOneOf(name, { "b", "strong", "th" })) {
            style.bold = true;
        } else if (isOneOf(name, { "i", "em", "cite", "var", "dfn", "address" })) {
            style.italic = true;
        } else if (isOneOf(name, { "code", "tt", "kbd", "samp" })) {
            style.monospace = true;
        } else if (isOneOf(name, { "pre", "listing", "xmp", "plaintext" })) {
            style.monospace = style.preformatted = true;
        } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            static constexpr float sizes[] = { 32, 24, 19, 16, 13, 11 };
            style.size = sizes[name[1] - '1'];
            style.bold = true;
        } else if (name == "small") {
            style.size *= 0.83f;
        } else if (name == "big") {
            style.size *= 1.2f;
        }
        const bool block = isBlock(name);
        if (block)
            push(Item::Kind::blockBreak, {}, style);
        if (name == "li")
            push(Item::Kind::text, "\u2022 ", style);
        walk(node->children, style, depth + 1);
        if (isOneOf(name, { "td", "th" }))
            push(Item::Kind::text, " ", style);
        if (block)
            push(Item::Kind::blockBreak, {}, style);
    }

    void image(xmlNode* node, const Style& style)
    {
        if (page_.pictures.size() >= WebView::kMaxImagesPerPage)
            return;
        const std::string src = resolveURL(attribute(node, "src"), base_);
        WebView::Page::Picture picture { src, dimension(attribute(node, "width")), dimension(attribute(node, "height")),
            nullptr };
        if (src.empty() && (picture.declaredWidth <= 0 || picture.declaredHeight <= 0))
            return;
        page_.pictures.push_back(std::move(picture));
        push(Item::Kind::image, {}, style, static_cast<int>(page_.pictures.size() - 1));
    }

    WebView::Page& page_;
    std::string base_;
};

// The page of an HTML document.
std::shared_ptr<WebView::Page> parseHTML(const std::string& body, const std::string& url, const std::string& charset)
{
    initializeParserOnce();
    auto page = std::make_shared<WebView::Page>();
    page->URL = url;
    // The header's charset wins; else valid UTF-8 is read as such; else the document's own
    // meta element decides.
    std::string encoding = charset;
    if (encoding.empty()) {
        if (xmlCheckUTF8(reinterpret_cast<const xmlChar*>(body.c_str())) && body.find('\0') == std::string::npos)
            encoding = "UTF-8";
    }
    htmlDocPtr doc = htmlReadMemory(body.data(), static_cast<int>(body.size()), url.c_str(),
        encoding.empty() ? nullptr : encoding.c_str(),
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return page;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (xmlNode* title = findElement(root, "title")) {
        std::string text = textContent(title);
        std::string collapsed;
        std::istringstream words(text);
        for (std::string w; words >> w;)
            collapsed += (collapsed.empty() ? "" : " ") + w;
        page->title = collapsed;
    }
    std::string base = url;
    if (xmlNode* baseElement = findElement(root, "base")) {
        std::string resolved = resolveURL(attribute(baseElement, "href"), url);
        if (!resolved.empty())
            base = resolved;
    }
    PageBuilder(*page, base).walk(root, Style {}, 0);
    xmlFreeDoc(doc);
    return page;
}

std::shared_ptr<WebView::Page> plainTextPage(const std::string& body, const std::string& url)
{
    auto page = std::make_shared<WebView::Page>();
    page->URL = url;
    Style style;
    style.monospace = style.preformatted = true;
    page->items.push_back(Item { Item::Kind::text, body, style, -1 });
    return page;
}

// Lays the items out `width` points wide.
class Layout {
public:
    Layout(WebView::Page& page, float width)
        : page_(page)
        , right_(std::max(width - WebView::kMargin, WebView::kMargin + 1))
    {
    }

    void run()
    {
        page_.fragments.clear();
        y_ = WebView::kMargin;
        for (const Item& item : page_.items) {
            if (words_ >= kMaxLaidOutWords)
                break;
            switch (item.kind) {
            case Item::Kind::text:
                item.style.preformatted ? preformatted(item) : flowing(item);
                break;
            case Item::Kind::image:
                picture(item);
                break;
            case Item::Kind::lineBreak:
                lineBreak(item.style.font());
                break;
            case Item::Kind::blockBreak:
                blockBreak();
                break;
            case Item::Kind::rule:
                blockBreak();
                y_ += kRuleGap;
                page_.fragments.push_back(Fragment {
                    { WebView::kMargin, y_, right_ - WebView::kMargin, kRuleHeight }, {}, {}, -1, -1, true, line_ });
                y_ += kRuleHeight + kRuleGap;
                break;
            }
        }
        endLine();
        page_.height = y_ + WebView::kMargin;
    }

private:
    void place(Fragment fragment)
    {
        if (!lineFragments_.empty() && x_ + fragment.rect.size.width > right_)
            endLine();
        fragment.rect.origin.x = x_;
        fragment.line = line_;
        x_ += fragment.rect.size.width;
        lineFragments_.push_back(page_.fragments.size());
        page_.fragments.push_back(std::move(fragment));
        pendingSpace_ = false;
        ++words_;
    }

    void flowing(const Item& item)
    {
        const gfx::Font font = item.style.font();
        const std::string& text = item.text;
        std::size_t i = 0;
        while (i < text.size()) {
            if (std::isspace(static_cast<unsigned char>(text[i]))) {
                pendingSpace_ = !lineFragments_.empty();
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
                ++end;
            std::string word = text.substr(i, end - i);
            i = end;
            if (pendingSpace_) {
                const float space = spaceWidth(font);
                if (x_ + space + gfx::textWidth(word, font) <= right_) {
                    x_ += space;
                    // The space inside a link belongs to it: taps there follow it too.
                    Fragment& previous = page_.fragments[lineFragments_.back()];
                    if (previous.link >= 0 && previous.link == item.style.link)
                        previous.rect.size.width += space;
                } else {
                    endLine();
                }
            }
            const float width = gfx::textWidth(word, font);
            place(
                Fragment { { 0, 0, width, font.lineHeight() }, std::move(word), font, item.style.link, -1, false, 0 });
        }
    }

    void preformatted(const Item& item)
    {
        const gfx::Font font = item.style.font();
        std::size_t start = 0;
        while (start <= item.text.size()) {
            std::size_t newline = item.text.find('\n', start);
            std::string segment = item.text.substr(start, newline == std::string::npos ? newline : newline - start);
            std::replace(segment.begin(), segment.end(), '\t', ' ');
            segment.erase(std::remove(segment.begin(), segment.end(), '\r'), segment.end());
            if (!segment.empty()) {
                const float width = gfx::textWidth(segment, font);
                place(Fragment {
                    { 0, 0, width, font.lineHeight() }, std::move(segment), font, item.style.link, -1, false, 0 });
            }
            if (newline == std::string::npos)
                break;
            lineBreak(font);
            start = newline + 1;
        }
    }

    void picture(const Item& item)
    {
        const auto& picture = page_.pictures[static_cast<std::size_t>(item.image)];
        float width = picture.declaredWidth, height = picture.declaredHeight;
        if (picture.image) {
            const gfx::Size natural = picture.image->size();
            if (width <= 0 && height <= 0) {
                width = natural.width;
                height = natural.height;
            } else if (width <= 0) {
                width = natural.height > 0 ? natural.width * height / natural.height : 0;
            } else if (height <= 0) {
                height = natural.width > 0 ? natural.height * width / natural.width : 0;
            }
        }
        if (width <= 0 || height <= 0)
            return;
        const float room = right_ - WebView::kMargin;
        if (width > room) {
            height *= room / width;
            width = room;
        }
        if (pendingSpace_)
            x_ += spaceWidth(item.style.font());
        place(Fragment { { 0, 0, width, height }, {}, {}, item.style.link, item.image, false, 0 });
    }

    void lineBreak(const gfx::Font& font)
    {
        if (lineFragments_.empty())
            y_ += font.lineHeight();
        else
            endLine();
    }

    void blockBreak()
    {
        if (lineFragments_.empty())
            return;
        endLine();
        y_ += kParagraphGap;
    }

    void endLine()
    {
        float height = 0;
        for (std::size_t index : lineFragments_)
            height = std::max(height, page_.fragments[index].rect.size.height);
        for (std::size_t index : lineFragments_) {
            auto& rect = page_.fragments[index].rect;
            rect.origin.y = y_ + height - rect.size.height;
        }
        y_ += height;
        x_ = WebView::kMargin;
        if (!lineFragments_.empty())
            ++line_;
        lineFragments_.clear();
        pendingSpace_ = false;
    }

    float spaceWidth(const gfx::Font& font)
    {
        auto found = spaces_.find(font.family() + std::to_string(font.pointSize()) + (font.isBold() ? "b" : ""));
        if (found != spaces_.end())
            return found->second;
        float width = gfx::textWidth(" ", font);
        spaces_[font.family() + std::to_string(font.pointSize()) + (font.isBold() ? "b" : "")] = width;
        return width;
    }

    WebView::Page& page_;
    float right_;
    float x_ = WebView::kMargin;
    float y_ = 0;
    int line_ = 0;
    bool pendingSpace_ = false;
    std::size_t words_ = 0;
    std::vector<std::size_t> lineFragments_;
    std::map<std::string, float> spaces_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Drawing: one view the size of the visible rectangle, drawing what lies under it.

class DocumentView : public ui::View {
public:
    explicit DocumentView(WebView& owner)
        : owner_(owner)
    {
        setUserInteractionEnabled(false);
        setBackgroundColor(ui::Color::white());
    }

    void drawRect(gfx::Context& context, ui::Rect) override
    {
        const auto& page = owner_.page_;
        if (!page)
            return;
        const ui::Point origin = frame().origin;
        const ui::Rect visible = frame();
        for (const Fragment& f : page->fragments) {
            if (!f.rect.intersects(visible))
                continue;
            const ui::Rect r = f.rect.offsetBy(-origin.x, -origin.y);
            if (f.rule) {
                context.setFillColor(kRuleColor);
                context.fillRect(r);
            } else if (f.image >= 0) {
                const auto& image = page->pictures[static_cast<std::size_t>(f.image)].image;
                if (image) {
                    context.drawImage(*image, r);
                } else {
                    context.setFillColor(kImagePlaceholderColor);
                    context.fillRect(r);
                }
            } else {
                context.setFillColor(f.link >= 0 ? kLinkColor : kTextColor);
                context.drawTextAtPoint(f.text, r.origin, f.font);
                if (f.link >= 0)
                    context.fillRect({ r.x(), r.y() + f.font.ascender() + 1, r.width(), 1 });
            }
        }
    }

private:
    WebView& owner_;
};

// ---------------------------------------------------------------------------------------------
// Transfers.

// The page load under way: its request and, for the network, its connection.
struct WebView::Load : foundation::URLConnectionDelegate {
    WebView& view;
    URLRequest request;
    WebViewNavigationType type;
    long historyTarget;
    std::optional<std::string> html;
    std::unique_ptr<foundation::URLConnection> connection;
    std::string finalURL;
    std::string contentType;
    std::string charset;
    std::string body;
    long redirects = 0;

    Load(WebView& v, URLRequest r, WebViewNavigationType t, long target, std::optional<std::string> text)
        : view(v)
        , request(std::move(r))
        , type(t)
        , historyTarget(target)
        , html(std::move(text))
        , finalURL(request.URL())
    {
    }

    void connectionDidReceiveResponse(foundation::URLConnection&, const foundation::HTTPURLResponse& response) override
    {
        finalURL = response.URL().empty() ? request.URL() : response.URL();
        const int status = response.statusCode();
        const std::string location = response.valueForHTTPHeaderField("Location");
        if (status >= 300 && status < 400 && !location.empty()) {
            followRedirect(resolveURL(location, finalURL));
            return;
        }
        std::string type = lowercase(response.valueForHTTPHeaderField("Content-Type"));
        auto semicolon = type.find(';');
        if (semicolon != std::string::npos) {
            auto at = type.find("charset=", semicolon);
            if (at != std::string::npos) {
                charset = trim(type.substr(at + 8));
                charset = charset.substr(0, charset.find(';'));
                charset.erase(std::remove(charset.begin(), charset.end(), '"'), charset.end());
            }
            type = type.substr(0, semicolon);
        }
        contentType = trim(type);
        const bool shown = contentType.empty() || contentType == "text/html" || contentType == "application/xhtml+xml"
            || contentType == "text/plain" || contentType.rfind("image/", 0) == 0;
        if (!shown) {
            view.failLoad(
                makeError(WebKitErrorDomain, WebKitErrorFrameLoadInterruptedByPolicyChange, "Frame load interrupted"));
            return;
        }
        if (response.expectedContentLength() > static_cast<int64_t>(kMaxPageBytes))
            view.failLoad(makeError(WebKitErrorDomain, WebKitErrorResourceTooLarge, "The page is too large"));
    }

    void connectionDidReceiveData(foundation::URLConnection&, const foundation::Data& data) override
    {
        if (body.size() + data.size() > kMaxPageBytes) {
            view.failLoad(makeError(WebKitErrorDomain, WebKitErrorResourceTooLarge, "The page is too large"));
            return;
        }
        body.append(data.begin(), data.end());
    }

    void connectionDidFinishLoading(foundation::URLConnection&) override { complete(); }

    void connectionDidFailWithError(foundation::URLConnection&, const URLError& error) override
    {
        view.failLoad(error);
    }

    // Each redirect is the delegate's to allow, also one to a scheme the view does not load
    // (a sign-in page sends the application its own URL that way).
    void followRedirect(const std::string& next)
    {
        if (++redirects > foundation::URLConnection::kMaxRedirects) {
            view.failLoad(makeError(
                foundation::URLErrorDomain, foundation::URLErrorHTTPTooManyRedirects, "too many HTTP redirects"));
            return;
        }
        if (next.empty()
            || (view.delegate_
                && !view.delegate_->webViewShouldStartLoadWithRequest(
                    view, URLRequest(next), WebViewNavigationType::other))) {
            view.failLoad(
                makeError(WebKitErrorDomain, WebKitErrorFrameLoadInterruptedByPolicyChange, "Frame load interrupted"));
            return;
        }
        const std::string scheme = schemeOf(next);
        if (scheme != "http" && scheme != "https") {
            view.failLoad(makeError(foundation::URLErrorDomain, foundation::URLErrorUnsupportedURL, "unsupported URL"));
            return;
        }
        request.setURL(next);
        finalURL = next;
        connection = foundation::URLConnection::connectionWithRequest(request, this);
    }

    // Hands the document to the view, which may destroy this load: nothing may follow.
    void complete() { view.finishDocument(*this, finalURL, body); }
};

// One image of the page on display.
struct ImageLoad : foundation::URLConnectionDelegate {
    std::function<void(std::shared_ptr<gfx::Image>)> done;
    std::unique_ptr<foundation::URLConnection> connection;
    std::string bytes;
    bool tooLarge = false;

    void connectionDidReceiveResponse(foundation::URLConnection&, const foundation::HTTPURLResponse& response) override
    {
        if (response.statusCode() >= 400
            || response.expectedContentLength() > static_cast<int64_t>(WebView::kMaxImageBytes))
            finish(nullptr);
    }
    void connectionDidReceiveData(foundation::URLConnection&, const foundation::Data& data) override
    {
        if (bytes.size() + data.size() > WebView::kMaxImageBytes) {
            finish(nullptr);
            return;
        }
        bytes.append(data.begin(), data.end());
    }
    void connectionDidFinishLoading(foundation::URLConnection&) override { finish(decodePicture(bytes)); }
    void connectionDidFailWithError(foundation::URLConnection&, const URLError&) override { finish(nullptr); }

    // The view may destroy this load in `done`: nothing may follow.
    void finish(std::shared_ptr<gfx::Image> image)
    {
        if (connection)
            connection->cancel();
        auto call = std::move(done);
        if (call)
            call(std::move(image));
    }
};

struct WebView::ImageLoads {
    std::vector<std::size_t> pending;
    std::map<std::size_t, std::unique_ptr<ImageLoad>> running;
};

// ---------------------------------------------------------------------------------------------

WebView::WebView(ui::Rect frame)
    : ui::ScrollView(frame)
{
    setBackgroundColor(ui::Color::white());
    setClipsToBounds(true);
    documentView_ = std::make_shared<DocumentView>(*this);
    addSubview(documentView_);
    tap_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { handleTap(); });
    tap_->setCancelsTouchesInView(false);
    addGestureRecognizer(tap_);
}

WebView::~WebView()
{
    // Nobody hears of loads cut short by the view's end.
    delegate_ = nullptr;
    load_.reset();
    images_.reset();
}

bool WebView::isLoading() const
{
    return load_ != nullptr || (images_ && (!images_->pending.empty() || !images_->running.empty()));
}

const std::string& WebView::pageTitle() const
{
    static const std::string none;
    return page_ ? page_->title : none;
}

void WebView::loadRequest(const URLRequest& request)
{
    startLoad(request, WebViewNavigationType::other, -1);
}

void WebView::loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL)
{
    URLRequest request(baseURL.empty() || !isWellFormedURL(baseURL) ? "about:blank" : baseURL);
    startLoad(request, WebViewNavigationType::other, -1, html);
}

void WebView::reload()
{
    if (historyIndex_ < 0)
        return;
    const HistoryItem& item = history_[static_cast<std::size_t>(historyIndex_)];
    startLoad(URLRequest(item.URL), WebViewNavigationType::reload, historyIndex_, item.html);
}

void WebView::goBack()
{
    if (canGoBack()) {
        const HistoryItem& item = history_[static_cast<std::size_t>(historyIndex_ - 1)];
        startLoad(URLRequest(item.URL), WebViewNavigationType::backForward, historyIndex_ - 1, item.html);
    }
}

void WebView::goForward()
{
    if (canGoForward()) {
        const HistoryItem& item = history_[static_cast<std::size_t>(historyIndex_ + 1)];
        startLoad(URLRequest(item.URL), WebViewNavigationType::backForward, historyIndex_ + 1, item.html);
    }
}

void WebView::stopLoading()
{
    if (loadReported_)
        failLoad(cancelledError());
}

void WebView::startLoad(
    URLRequest request, WebViewNavigationType type, long historyTarget, std::optional<std::string> html)
{
    const bool fromString = html.has_value();
    if (!fromString) {
        if (!isWellFormedURL(request.URL()))
            return;
        request.setURL(escapeForURL(request.URL()));
    }
    if (delegate_ && !delegate_->webViewShouldStartLoadWithRequest(*this, request, type))
        return;
    // A page from the network never opens a local file; only code does.
    const std::string scheme = schemeOf(request.URL());
    const bool fromNetworkPage = page_ && !page_->local;
    stopLoading();
    images_.reset();
    load_ = std::make_unique<Load>(*this, request, type, historyTarget, html);
    loadReported_ = true;
    if (delegate_)
        delegate_->webViewDidStartLoad(*this);
    if (!load_)
        return; // the delegate stopped it
    Load* load = load_.get();
    auto later = [this, load](std::function<void()> step) {
        // Runs on a later turn of the loop unless the load was replaced by then.
        std::weak_ptr<int> alive = lifetime_;
        foundation::RunLoop::main().post([this, load, alive, step = std::move(step)] {
            if (alive.lock() && load_.get() == load)
                step();
        });
    };
    if (fromString || scheme == "about") {
        later([this, url = request.URL()] {
            Load& current = *load_;
            current.contentType = "text/html";
            current.charset = "UTF-8";
            finishDocument(current, url, current.html.value_or(""));
        });
    } else if (scheme == "http" || scheme == "https") {
        // Redirects are followed one at a time, each asked of the delegate.
        load->request.setFollowsRedirects(false);
        load->connection = foundation::URLConnection::connectionWithRequest(load->request, load);
    } else if (scheme == "file" && !(fromNetworkPage && type == WebViewNavigationType::linkClicked)) {
        later([this, url = request.URL()] {
            std::string rest = url.substr(std::strlen("file:"));
            rest = rest.substr(0, rest.find_first_of("?#"));
            if (rest.rfind("//localhost/", 0) == 0)
                rest = rest.substr(std::strlen("//localhost"));
            else if (rest.rfind("//", 0) == 0)
                rest = rest.substr(2);
            char* unescaped = xmlURIUnescapeString(rest.c_str(), 0, nullptr);
            std::string path = unescaped ? unescaped : "";
            xmlFree(unescaped);
            std::ifstream in(path, std::ios::binary);
            std::string body;
            if (in) {
                in.seekg(0, std::ios::end);
                const auto size = in.tellg();
                if (size < 0 || static_cast<std::size_t>(size) > kMaxPageBytes) {
                    failLoad(makeError(WebKitErrorDomain, WebKitErrorResourceTooLarge, "The page is too large"));
                    return;
                }
                in.seekg(0);
                body.assign(std::istreambuf_iterator<char>(in), {});
            }
            if (!in && body.empty()) {
                failLoad(makeError(foundation::URLErrorDomain, kFileDoesNotExist, "The file does not exist"));
                return;
            }
            Load& current = *load_;
            current.contentType = lowercase(path).ends_with(".txt") ? "text/plain" : "text/html";
            finishDocument(current, url, body);
        });
    } else if (scheme == "file") {
        later([this] { failLoad(makeError(WebKitErrorDomain, WebKitErrorCannotShowURL, "Cannot show URL")); });
    } else {
        later([this] {
            failLoad(makeError(foundation::URLErrorDomain, foundation::URLErrorUnsupportedURL, "unsupported URL"));
        });
    }
}

void WebView::finishDocument(Load& load, const std::string& finalURL, const std::string& body)
{
    std::shared_ptr<Page> page;
    if (load.contentType.rfind("image/", 0) == 0) {
        page = std::make_shared<Page>();
        page->URL = finalURL;
        auto image = decodePicture(body);
        if (image) {
            page->pictures.push_back({ finalURL, 0, 0, image });
            page->items.push_back(Item { Item::Kind::image, {}, Style {}, 0 });
        }
    } else if (load.contentType == "text/plain") {
        page = plainTextPage(body, finalURL);
    } else {
        page = parseHTML(body, finalURL, load.charset);
    }
    page->local = schemeOf(finalURL) == "file";
    const long target = load.historyTarget;
    std::optional<std::string> html = std::move(load.html);
    load_.reset(); // `load` and the strings it held end here
    commit(std::move(page), target, std::move(html));
    startImageLoads();
    completeIfDone();
}

void WebView::failLoad(const URLError& error)
{
    const bool reported = loadReported_;
    loadReported_ = false;
    load_.reset();
    images_.reset();
    if (reported && delegate_)
        delegate_->webViewDidFailLoadWithError(*this, error);
}

void WebView::commit(std::shared_ptr<Page> page, long historyTarget, std::optional<std::string> html)
{
    if (historyTarget >= 0 && historyTarget < static_cast<long>(history_.size())) {
        historyIndex_ = historyTarget;
        history_[static_cast<std::size_t>(historyIndex_)] = HistoryItem { page->URL, std::move(html) };
    } else {
        history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
        history_.push_back(HistoryItem { page->URL, std::move(html) });
        historyIndex_ = static_cast<long>(history_.size()) - 1;
    }
    request_ = URLRequest(page->URL);
    page_ = std::move(page);
    laidOutWidth_ = -1;
    setContentOffset({ 0, 0 });
    relayout();
}

void WebView::startImageLoads()
{
    images_ = std::make_unique<ImageLoads>();
    for (std::size_t i = 0; i < page_->pictures.size(); ++i) {
        const std::string scheme = schemeOf(page_->pictures[i].URL);
        if (scheme == "http" || scheme == "https")
            images_->pending.push_back(i);
    }
    startWaitingImages();
}

void WebView::startWaitingImages()
{
    while (!images_->pending.empty() && images_->running.size() < kMaxImageLoads) {
        const std::size_t index = images_->pending.front();
        images_->pending.erase(images_->pending.begin());
        auto load = std::make_unique<ImageLoad>();
        load->done = [this, index](std::shared_ptr<gfx::Image> image) { imageLoaded(index, std::move(image)); };
        load->connection
            = foundation::URLConnection::connectionWithRequest(URLRequest(page_->pictures[index].URL), load.get());
        images_->running[index] = std::move(load);
    }
}

void WebView::imageLoaded(std::size_t index, std::shared_ptr<gfx::Image> image)
{
    if (!images_ || !page_)
        return;
    auto found = images_->running.find(index);
    if (found != images_->running.end()) {
        // The load is still on the stack, in its own call: it ends on a later turn.
        std::shared_ptr<ImageLoad> finished = std::move(found->second);
        foundation::RunLoop::main().post([finished] {});
        images_->running.erase(found);
    }
    if (image) {
        page_->pictures[index].image = std::move(image);
        relayout();
    }
    startWaitingImages();
    completeIfDone();
}

void WebView::completeIfDone()
{
    if (images_ && (!images_->pending.empty() || !images_->running.empty()))
        return;
    if (!loadReported_)
        return;
    loadReported_ = false;
    if (delegate_)
        delegate_->webViewDidFinishLoad(*this);
}

void WebView::relayout()
{
    const float width = bounds().size.width;
    if (page_) {
        Layout(*page_, width).run();
        setContentSize({ width, std::max(page_->height, bounds().size.height) });
    } else {
        setContentSize({ width, bounds().size.height });
    }
    laidOutWidth_ = width;
    didScroll();
}

void WebView::layoutSubviews()
{
    ui::ScrollView::layoutSubviews();
    if (bounds().size.width != laidOutWidth_)
        relayout();
    else
        didScroll();
}

void WebView::didScroll()
{
    documentView_->setFrame(bounds());
    documentView_->setNeedsDisplay();
}

std::string WebView::pageText() const
{
    std::string text;
    if (!page_)
        return text;
    int line = -1;
    for (const Fragment& f : page_->fragments) {
        if (f.text.empty())
            continue;
        if (line >= 0)
            text += f.line != line ? "\n" : " ";
        text += f.text;
        line = f.line;
    }
    return text;
}

std::vector<WebView::Link> WebView::links() const
{
    std::vector<Link> result;
    if (!page_)
        return result;
    for (const auto& target : page_->links)
        result.push_back(Link { target.URL, {}, {} });
    for (const Fragment& f : page_->fragments) {
        if (f.link < 0)
            continue;
        Link& link = result[static_cast<std::size_t>(f.link)];
        if (!f.text.empty())
            link.text += (link.text.empty() ? "" : " ") + f.text;
        link.rects.push_back(f.rect);
    }
    return result;
}

std::optional<std::string> WebView::linkAtPoint(ui::Point point) const
{
    if (!page_)
        return std::nullopt;
    for (const Fragment& f : page_->fragments)
        if (f.link >= 0 && f.rect.contains(point))
            return page_->links[static_cast<std::size_t>(f.link)].URL;
    return std::nullopt;
}

bool WebView::followLinkAtPoint(ui::Point point)
{
    auto target = linkAtPoint(point);
    if (!target)
        return false;
    startLoad(URLRequest(*target), WebViewNavigationType::linkClicked, -1);
    return true;
}

void WebView::handleTap()
{
    followLinkAtPoint(tap_->locationInView(this));
}

} // namespace net
