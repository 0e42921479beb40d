#include "platform/foundation/PropertyList.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace foundation::PropertyList {

namespace {

// Plist dates count from 2001-01-01 UTC.
constexpr double referenceDateOffset = 978307200.0;
// A nesting depth no real property list reaches; deeper input is refused, not recursed into.
constexpr int maxDepth = 512;
// Nodes a binary plist may expand to; far beyond any list this program keeps.
constexpr uint64_t maxNodes = uint64_t { 1 } << 22;

// libplist recurses once per nesting level when it parses and frees, so a hostile file
// nested deeply enough would overflow the stack. The depth is measured before parsing.
bool xmlNestingWithin(const std::string& bytes, int limit)
{
    int depth = 0;
    size_t i = 0;
    while ((i = bytes.find('<', i)) != std::string::npos) {
        if (bytes.compare(i, 9, "<![CDATA[") == 0) {
            i = bytes.find("]]>", i);
            continue;
        }
        if (bytes.compare(i, 4, "<!--") == 0) {
            i = bytes.find("-->", i);
            continue;
        }
        size_t end = bytes.find('>', i);
        if (end == std::string::npos)
            break;
        std::string_view tag(bytes.data() + i + 1, end - i - 1);
        bool closing = !tag.empty() && tag[0] == '/';
        if (closing)
            tag.remove_prefix(1);
        bool selfClosing = !tag.empty() && tag.back() == '/';
        size_t nameEnd = tag.find_first_of(" \t\r\n/");
        std::string_view name = tag.substr(0, nameEnd);
        if ((name == "array" || name == "dict") && !selfClosing) {
            depth += closing ? -1 : 1;
            if (depth > limit)
                return false;
        }
        i = end + 1;
    }
    return true;
}

uint64_t readBigEndian(const unsigned char* p, size_t size)
{
    uint64_t value = 0;
    for (size_t k = 0; k < size; ++k)
        value = (value << 8) | p[k];
    return value;
}

// The same for binary plists, whose containers refer to other objects by index: the longest
// chain of containers, walked without recursion; a chain that loops back is refused too, and
// so is text that libplist cannot hand back.
bool binarySafeToParse(const std::string& data, int limit)
{
    constexpr size_t headerSize = 8;
    constexpr size_t trailerSize = 32;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const size_t size = data.size();
    if (size < headerSize + trailerSize)
        return true; // libplist refuses it anyway
    const unsigned char* trailer = bytes + size - trailerSize;
    const size_t offsetSize = trailer[6];
    const size_t refSize = trailer[7];
    const uint64_t objectCount = readBigEndian(trailer + 8, 8);
    const uint64_t top = readBigEndian(trailer + 16, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0 || top >= objectCount
        || objectCount > size || tableOffset > size - trailerSize
        || objectCount * offsetSize > size - trailerSize - tableOffset)
        return false;

    // libplist aborts on a UTF-16 string or key that holds U+0000, so such a file is refused.
    // Each string is scanned once, and strings are never read for more bytes than the file has.
    uint64_t scanned = 0;
    auto utf16WithoutNul = [&](uint64_t pos, uint64_t units) {
        if (units > (size - pos) / 2)
            return false;
        scanned += units * 2;
        if (scanned > size)
            return false;
        for (uint64_t k = 0; k < units; ++k)
            if (bytes[pos + 2 * k] == 0 && bytes[pos + 2 * k + 1] == 0)
                return false;
        return true;
    };

    // The references held by object `index` when it is an array, set or dictionary; false when
    // the object is malformed.
    auto children = [&](uint64_t index, std::vector<uint64_t>& out) {
        out.clear();
        uint64_t offset = readBigEndian(bytes + tableOffset + index * offsetSize, offsetSize);
        if (offset >= size - trailerSize)
            return false;
        unsigned marker = bytes[offset];
        unsigned type = marker >> 4;
        if (type != 0x6 && type != 0xA && type != 0xC && type != 0xD)
            return true;
        uint64_t count = marker & 0xF;
        uint64_t pos = offset + 1;
        if (count == 0xF) {
            if (pos >= size || (bytes[pos] >> 4) != 0x1)
                return false;
            size_t intSize = size_t { 1 } << (bytes[pos] & 0xF);
            if (intSize > 8 || pos + 1 + intSize > size)
                return false;
            count = readBigEndian(bytes + pos + 1, intSize);
            pos += 1 + intSize;
        }
        if (type == 0x6)
            return utf16WithoutNul(pos, count);
        uint64_t refs = type == 0xD ? count * 2 : count;
        if (count > size || refs * refSize > size - pos)
            return false;
        for (uint64_t k = 0; k < refs; ++k) {
            uint64_t child = readBigEndian(bytes + pos + k * refSize, refSize);
            if (child >= objectCount)
                return false;
            out.push_back(child);
        }
        return true;
    };

    // Post-order walk: the height (containers in the longest chain below) and the number of
    // nodes the parsed tree will hold, since a shared object is copied at each reference.
    enum : uint8_t { unseen, open, done };
    std::vector<uint8_t> state(objectCount, unseen);
    std::vector<uint32_t> height(objectCount, 0);
    std::vector<uint64_t> nodes(objectCount, 1);
    struct Frame {
        uint64_t index;
        std::vector<uint64_t> refs;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({ top, {} });
    if (!children(top, stack.back().refs))
        return false;
    state[top] = open;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.refs.size()) {
            uint64_t child = frame.refs[frame.next++];
            if (state[child] == open)
                return false; // a loop
            if (state[child] == done)
                continue;
            Frame next { child, {} };
            if (!children(child, next.refs))
                return false;
            if (static_cast<int>(stack.size()) > limit)
                return false;
            state[child] = open;
            stack.push_back(std::move(next));
            continue;
        }
        uint32_t tallest = 0;
        uint64_t count = 1;
        for (uint64_t child : frame.refs) {
            tallest = std::max(tallest, height[child]);
            count += nodes[child];
            if (count > maxNodes)
                return false;
        }
        const uint64_t index = frame.index;
        height[index] = frame.refs.empty() ? 0 : tallest + 1;
        nodes[index] = count;
        if (static_cast<int>(height[index]) > limit)
            return false;
        state[index] = done;
        stack.pop_back();
    }
    return true;
}

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<Value> toValue(plist_t node, int depth)
{
    if (!node || depth > maxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Negative integers are kept as their two's complement.
        return Value(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING)
            plist_get_string_val(node, &s);
        else
            plist_get_key_val(node, &s);
        std::string text = s ? s : "";
        std::free(s);
        return Value(std::move(text));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        Data data;
        if (bytes && length)
            data.assign(reinterpret_cast<const uint8_t*>(bytes), reinterpret_cast<const uint8_t*>(bytes) + length);
        return Value(std::move(data));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // A date beyond the library's 32-bit seconds comes back with a meaningless fraction:
        // the whole seconds alone are what a write would keep.
        if (usec <= -1000000 || usec >= 1000000)
            usec = 0;
        return Value(Date { static_cast<double>(sec) + usec / 1e6 + referenceDateOffset });
    }
    case PLIST_UID: {
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return Value(static_cast<int64_t>(uid));
    }
    case PLIST_ARRAY: {
        Array array;
        uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto item = toValue(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return Value(std::move(dictionary));
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!key || !item) {
                std::free(key);
                break;
            }
            auto value = toValue(item, depth + 1);
            if (!value) {
                std::free(key);
                ok = false;
                break;
            }
            dictionary.insert_or_assign(key, std::move(*value));
            std::free(key);
        }
        std::free(iter);
        if (!ok)
            return std::nullopt;
        return Value(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

plist_t toPlist(const Value& value)
{
    struct Visitor {
        plist_t operator()(std::monostate) const { return nullptr; }
        plist_t operator()(bool b) const { return plist_new_bool(b ? 1 : 0); }
        plist_t operator()(int64_t i) const { return plist_new_uint(static_cast<uint64_t>(i)); }
        plist_t operator()(double d) const { return plist_new_real(d); }
        plist_t operator()(const std::string& s) const { return plist_new_string(s.c_str()); }
        plist_t operator()(const Data& d) const
        {
            return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
        }
        plist_t operator()(const Date& d) const
        {
            double since = d.secondsSince1970 - referenceDateOffset;
            // The library keeps whole seconds in 32 bits.
            constexpr double lo = std::numeric_limits<int32_t>::min();
            constexpr double hi = std::numeric_limits<int32_t>::max();
            if (!(since >= lo))
                since = lo;
            if (since > hi)
                since = hi;
            double whole = std::floor(since);
            auto usec = static_cast<int32_t>(std::lround((since - whole) * 1e6));
            if (usec >= 1000000) {
                whole += 1;
                usec = 0;
            }
            return plist_new_date(static_cast<int32_t>(whole), usec);
        }
        plist_t operator()(const Array& a) const
        {
            plist_t node = plist_new_array();
            for (const Value& item : a) {
                // A null has no plist form; it is left out as the platform would refuse it.
                if (plist_t child = toPlist(item))
                    plist_array_append_item(node, child);
            }
            return node;
        }
        plist_t operator()(const Dictionary& d) const
        {
            plist_t node = plist_new_dict();
            for (const auto& [key, item] : d) {
                if (plist_t child = toPlist(item))
                    plist_dict_set_item(node, key.c_str(), child);
            }
            return node;
        }
    };
    return std::visit(Visitor {}, value.storage());
}

} // namespace

std::optional<Value> parse(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    bool binary = bytes.compare(0, 6, "bplist") == 0;
    // A NUL is never XML, and libplist aborts on a string that holds one.
    if (!binary && bytes.find('\0') != std::string::npos)
        return std::nullopt;
    if (!(binary ? binarySafeToParse(bytes, maxDepth) : xmlNestingWithin(bytes, maxDepth)))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    PlistPtr owner(root);
    if (!root)
        return std::nullopt;
    return toValue(root, 0);
}

std::optional<Value> readFile(const std::string& path)
{
    auto bytes = FileManager::defaultManager().contentsAtPath(path);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

std::string xmlString(const Value& value)
{
    PlistPtr root(toPlist(value));
    if (!root)
        return {};
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    plist_to_xml_free(xml);
    return text;
}

bool writeFile(const std::string& path, const Value& value, std::optional<unsigned> permissions)
{
    std::string xml = xmlString(value);
    if (xml.empty())
        return false;
    return writeFileAtomically(path, xml, permissions);
}

} // namespace foundation::PropertyList
