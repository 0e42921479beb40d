#pragma once
// Shared by the viewer's tests: documents made at test time, and a message read back by an
// independent mail parser.

#include "tests/support/TestSupport.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace docview_test {

struct RGB {
    double r, g, b;
};

// A PDF whose pages are each filled with one colour, written by cairo's PDF surface.
inline std::vector<std::uint8_t> makePDF(const std::vector<RGB>& pages, double width = 300, double height = 400)
{
    std::vector<std::uint8_t> out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
            bytes->insert(bytes->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out, width, height);
    cairo_t* cr = cairo_create(surface);
    for (const auto& c : pages) {
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_paint(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& s)
{
    return { s.begin(), s.end() };
}

// Sets PATH for the rest of the test process (each test runs in its own process).
inline void setPath(const std::string& path)
{
    setenv("PATH", path.c_str(), 1);
}

// Parses a stored message with Python's email package and prints, one per line: the subject,
// then for each attachment "filename|content type|size|first bytes in hex".
inline std::string parseMessage(const std::string& path)
{
    const std::string script
        = "import email,sys,email.policy\n"
          "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.default)\n"
          "print(m['subject'])\n"
          "print('defects=%d' % len(m.defects))\n"
          "for p in m.iter_attachments():\n"
          "    d=p.get_payload(decode=True)\n"
          "    print('%s|%s|%d|%s' % (p.get_filename(), p.get_content_type(), len(d), d[:8].hex()))\n";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "parse.py", script);
    std::string out;
    if (testsupport::run("/usr/bin/python3 '" + (dir / "parse.py") + "' '" + path + "'", &out) != 0)
        return "parse failed";
    return out;
}

// Sets a file's last use (its modification time) to `hour` hours after a fixed moment of 2020,
// so that the order of uses never depends on the clock.
constexpr time_t kFixedMoment = 1577836800;
inline bool setLastUse(const std::string& path, int hour)
{
    const struct timespec used {
        kFixedMoment + hour * 3600L, 0
    };
    const struct timespec times[2] = { used, used };
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace docview_test
