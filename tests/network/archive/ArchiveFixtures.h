#pragma once
// Archives made at test time: zip files through Python's zipfile (entry names patched in
// afterwards, so hostile names stand exactly as given) and stored rar 4 files written here,
// since no free tool writes rar.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace archivetest {

struct ZipEntry {
    std::string name; // bytes as stored
    std::string data;
    bool deflate = true;
    // A Unix mode for the external attributes (0: none).
    unsigned mode = 0;
    // When set, the data is this many zero bytes.
    size_t zeros = 0;
    // Write the name as given, bypassing zipfile's own handling of it.
    bool rawName = false;
};

inline std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string zipSpec(const std::vector<ZipEntry>& entries)
{
    std::string spec = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        spec += (i ? "," : "") + std::string("{\"name\":\"") + hex(e.name) + "\",\"data\":\"" + hex(e.data)
            + "\",\"deflate\":" + (e.deflate ? "true" : "false") + ",\"mode\":" + std::to_string(e.mode)
            + ",\"zeros\":" + std::to_string(e.zeros) + ",\"raw\":" + (e.rawName ? "true" : "false") + "}";
    }
    return spec + "]";
}

// Writes each archive (path, entries) with one run of Python, which is slow to start; fails
// the calling test when Python cannot.
inline void makeZips(const std::vector<std::pair<std::string, std::vector<ZipEntry>>>& archives)
{
    testsupport::TempDir work;
    std::string spec = "[";
    for (size_t i = 0; i < archives.size(); ++i)
        spec += (i ? "," : "") + std::string("{\"path\":\"") + hex(archives[i].first)
            + "\",\"entries\":" + zipSpec(archives[i].second) + "}";
    spec += "]";
    testsupport::writeFile(work / "spec.json", spec);
    testsupport::writeFile(work / "make.py", R"PY(
import json, sys, zipfile
for archive in json.load(open(sys.argv[1])):
    path = bytes.fromhex(archive['path']).decode('utf-8')
    patches = []
    with zipfile.ZipFile(path, 'w') as z:
        for i, e in enumerate(archive['entries']):
            raw = bytes.fromhex(e['name'])
            if e['raw']:
                letter = chr(ord('g') + i)
                name = letter * (len(raw) - 1) + ('/' if raw.endswith(b'/') else letter)
                patches.append((name.encode(), raw))
            else:
                name = raw.decode('utf-8')
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_DEFLATED if e['deflate'] else zipfile.ZIP_STORED
            if e['mode']:
                info.create_system = 3
                info.external_attr = e['mode'] << 16
            data = b'\0' * e['zeros'] if e['zeros'] else bytes.fromhex(e['data'])
            z.writestr(info, data)
    blob = open(path, 'rb').read()
    for old, new in patches:
        assert blob.count(old) == 2, old
        blob = blob.replace(old, new)
    open(path, 'wb').write(blob)
)PY");
    ASSERT_EQ(testsupport::run("python3 " + work / "make.py" + " " + work / "spec.json"), 0)
        << "python3 could not write the test archives";
}

inline void makeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    makeZips({ { path, entries } });
}

struct RarEntry {
    std::string name;
    std::string data;
    uint32_t mode = 0100644; // Unix host: the attributes are the mode
    bool encrypted = false;
};

inline uint32_t crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A block: its header checksum is the low 16 bits of the CRC32 of the header after the field.
inline std::string rarBlock(uint8_t type, uint16_t flags, const std::string& rest)
{
    std::string body;
    body += static_cast<char>(type);
    put16(body, flags);
    put16(body, static_cast<uint32_t>(7 + rest.size()));
    body += rest;
    std::string block;
    put16(block, crc32(body) & 0xFFFF);
    return block + body;
}

// A rar 4 archive whose entries are stored uncompressed.
inline std::string makeRar4(const std::vector<RarEntry>& entries)
{
    constexpr uint16_t kLongBlock = 0x8000, kDirectory = 0x00E0, kPassword = 0x0004;
    constexpr uint32_t kDosTime = (40u << 25) | (1u << 21) | (2u << 16) | (3u << 11) | (4u << 5) | 3u;
    std::string out("Rar!\x1a\x07\x00", 7);
    out += rarBlock(0x73, 0, std::string(6, '\0'));
    for (const auto& e : entries) {
        bool folder = S_ISDIR(e.mode);
        std::string rest;
        put32(rest, static_cast<uint32_t>(e.data.size())); // packed size
        put32(rest, static_cast<uint32_t>(e.data.size())); // unpacked size
        rest += '\x03'; // Unix
        put32(rest, crc32(e.data));
        put32(rest, kDosTime);
        rest += static_cast<char>(20); // version needed
        rest += '\x30'; // stored
        put16(rest, static_cast<uint32_t>(e.name.size()));
        put32(rest, e.mode);
        rest += e.name;
        uint16_t flags = kLongBlock | (folder ? kDirectory : 0) | (e.encrypted ? kPassword : 0);
        out += rarBlock(0x74, flags, rest) + e.data;
    }
    out += rarBlock(0x7B, 0x4000, "");
    return out;
}

// Every name in `folder`, recursively, with a trailing "/" for folders, sorted.
inline std::vector<std::string> listTree(const std::string& folder)
{
    std::string out;
    testsupport::run(
        "cd '" + folder + "' && find . -mindepth 1 \\( -type d -printf '%P/\\n' \\) -o -printf '%P\\n' | LC_ALL=C sort",
        &out);
    std::vector<std::string> names;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        if (end > start)
            names.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

} // namespace archivetest
