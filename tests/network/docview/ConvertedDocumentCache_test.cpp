// The converted documents' folder stays under its size limit: the documents used longest ago
// go first, and a document in use stays.

#include "network/DocView/ConvertedDocumentCache.h"
#include "tests/network/docview/DocViewTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <vector>

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// One document to lay out in the test folder. A larger usedHour means a more recent use, and inUse
// makes the test hold a Use for the file while it prunes.
struct File {
    const char* name;
    std::uintmax_t size;
    int usedHour;
    bool inUse = false;
};

// An ASSERT returns only from the function it stands in, so a failure here marks the test as
// failed but lets the caller go on.
void write(const std::string& path, std::uintmax_t size, int usedHour)
{
    // The temporary stream closes at the end of this statement, before the time is set. A stream
    // still open could flush later and overwrite the modification time.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    ASSERT_TRUE(docview_test::setLastUse(path, usedHour));
}

// Lists one level only: a subfolder appears under its own name and its contents do not.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(ConvertedDocumentCacheTest, PruningRemovesTheLeastRecentlyUsedUntilTheRestFit)
{
    struct Case {
        const char* what;
        std::vector<File> files;
        std::uintmax_t limit;
        std::set<std::string> kept;
    };
    // In "as many as it takes" 300 bytes meet a limit of 120: without a.pdf 200 remain, without
    // b.pdf 100, which fits. In "only documents count" the two PDFs make 200 against 150, so a.pdf
    // goes. Counting notes.txt's 5000 as well would cost b.pdf too.
    const Case cases[] = {
        { "under the limit", { { "a.pdf", 100, 1 }, { "b.pdf", 100, 2 } }, 300, { "a.pdf", "b.pdf" } },
        { "exactly at the limit", { { "a.pdf", 100, 1 }, { "b.pdf", 200, 2 } }, 300, { "a.pdf", "b.pdf" } },
        // Order by last use, not by name or size.
        { "oldest first", { { "c.pdf", 100, 3 }, { "a.pdf", 100, 2 }, { "b.pdf", 100, 1 } }, 250,
            { "a.pdf", "c.pdf" } },
        { "as many as it takes", { { "a.pdf", 100, 1 }, { "b.pdf", 100, 2 }, { "c.pdf", 100, 3 } }, 120, { "c.pdf" } },
        { "a big old one makes room alone", { { "a.pdf", 500, 1 }, { "b.pdf", 100, 2 }, { "c.pdf", 100, 3 } }, 300,
            { "b.pdf", "c.pdf" } },
        { "one in use is passed over", { { "a.pdf", 100, 1, true }, { "b.pdf", 100, 2 }, { "c.pdf", 100, 3 } }, 250,
            { "a.pdf", "c.pdf" } },
        { "one in use stays even alone over the limit",
            { { "a.pdf", 100, 1 }, { "big.pdf", 1000, 2, true }, { "c.pdf", 100, 3 } }, 300, { "big.pdf" } },
        // A running conversion's working folder and files not ours are no documents.
        { "only documents count", { { "a.pdf", 100, 1 }, { "notes.txt", 5000, 0 }, { "b.pdf", 100, 2 } }, 150,
            { "b.pdf", "notes.txt", ".convert-x" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        fs::create_directory(folder / ".convert-x");
        // These 10000 bytes exceed each limit in the table, so counting them would remove
        // documents even in the case that is under the limit.
        std::ofstream(folder / ".convert-x/document.pdf") << std::string(10000, 'x');
        // Lives until the end of the case, so the files in use are held across prune, and is
        // destroyed before the folder declared above it.
        std::vector<ConvertedDocumentCache::Use> uses;
        for (const File& f : c.files) {
            write(folder / f.name, f.size, f.usedHour);
            if (f.inUse)
                uses.emplace_back(folder / f.name);
        }
        std::set<std::string> kept = c.kept;
        kept.insert(".convert-x");
        ConvertedDocumentCache::prune(folder.path(), c.limit);
        EXPECT_EQ(namesIn(folder.path()), kept);
        EXPECT_TRUE(fs::exists(folder / ".convert-x/document.pdf"));
    }
}

// A limit of 0 turns prune into a probe: the file goes at the first pruning that finds no Use
// holding it.
TEST(ConvertedDocumentCacheTest, AUseHoldsUntilItsLastCopyGoes)
{
    TempDir folder;
    const std::string path = folder / "shown.pdf";
    write(path, 100, 1);
    // Optional, so that this holder can be released by reset() while the others stay in scope.
    std::optional<ConvertedDocumentCache::Use> first(path);
    ConvertedDocumentCache::Use copy = *first;
    ConvertedDocumentCache::Use assigned;
    assigned = copy;
    struct Step {
        const char* what;
        std::function<void()> release;
        bool kept;
    };
    // The steps build on each other and must run in this order: the holders drop from three to
    // two, to one, to none.
    const Step steps[] = {
        { "three hold it", [] {}, true },
        { "the first gone", [&] { first.reset(); }, true },
        { "the copy reassigned elsewhere", [&] { copy = ConvertedDocumentCache::Use(folder / "other.pdf"); }, true },
        { "the last reassigned", [&] { assigned = ConvertedDocumentCache::Use(); }, false },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.release();
        ConvertedDocumentCache::prune(folder.path(), 0);
        EXPECT_EQ(fs::exists(path), s.kept);
    }
}

TEST(ConvertedDocumentCacheTest, MarkingAUseMakesADocumentTheNewest)
{
    TempDir folder;
    write(folder / "a.pdf", 100, 1);
    write(folder / "b.pdf", 100, 2);
    // Both files carry times in 2020, so the mark moves a.pdf past b.pdf. Their 200 bytes exceed
    // 150 and one must go; without the mark it would be a.pdf.
    ConvertedDocumentCache::markUsed(folder / "a.pdf");
    ConvertedDocumentCache::prune(folder.path(), 150);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string> { "a.pdf" });
}
