#pragma once
// A real folder tree in a temporary folder, a local source over it, and a delegate that
// plays the pane's table: it applies every insert and remove report to its own copy of the
// rows and checks, at each report, that the copy matches the source's rows.

#include "library/DatasourceManager.h"
#include "library/N4FileAccordionDatasourceManager.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/Settings.h"
#include "tests/shell/ShellTestHome.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace treetest {

namespace fs = std::filesystem;

struct Report {
    bool insert = false;
    std::vector<int> rows;
    bool operator==(const Report&) const = default;
};

inline Report inserted(std::vector<int> rows)
{
    return { true, std::move(rows) };
}

inline Report removed(std::vector<int> rows)
{
    return { false, std::move(rows) };
}

inline void PrintTo(const Report& report, std::ostream* os)
{
    *os << (report.insert ? "inserted{" : "removed{");
    for (int row : report.rows)
        *os << row << ",";
    *os << "}";
}

class TableDelegate : public DatasourceManagerDelegate {
public:
    std::vector<Report> reports;
    N4FileArray table;

    void datasourceManagerDidInsertRowsAtIndexPaths(
        DatasourceManager& source, const std::vector<ui::IndexPath>& paths) override
    {
        Report report { true, {} };
        for (const ui::IndexPath& path : paths) {
            EXPECT_EQ(path.section, 0);
            report.rows.push_back(path.row);
            ASSERT_LE(static_cast<size_t>(path.row), table.size());
            ASSERT_LT(static_cast<size_t>(path.row), source.mergedRootBranch().size());
            table.insert(table.begin() + path.row, source.mergedRootBranch()[static_cast<size_t>(path.row)]);
        }
        reports.push_back(report);
        EXPECT_EQ(table, source.mergedRootBranch()) << "the table no longer matches the rows";
    }

    void datasourceManagerDidRemoveRowsAtIndexPaths(
        DatasourceManager& source, const std::vector<ui::IndexPath>& paths) override
    {
        Report report { false, {} };
        for (const ui::IndexPath& path : paths)
            report.rows.push_back(path.row);
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            ASSERT_LT(static_cast<size_t>(it->row), table.size());
            table.erase(table.begin() + it->row);
        }
        reports.push_back(report);
        EXPECT_EQ(table, source.mergedRootBranch()) << "the table no longer matches the rows";
    }

    // What the pane does after a delete and after a sort.
    void deleteRow(int row) { table.erase(table.begin() + row); }
    void reload(const DatasourceManager& source) { table = source.mergedRootBranch(); }
};

// The rows as "name" indented two spaces per level.
inline std::vector<std::string> outline(const DatasourceManager& source)
{
    std::vector<std::string> lines;
    for (const N4FileRef& node : source.mergedRootBranch())
        lines.push_back(std::string(static_cast<size_t>(node->level()) * 2, ' ') + node->name());
    return lines;
}

inline void flatten(const DatasourceManager& source, const N4FileRef& node, N4FileArray& out, size_t& entries)
{
    const N4FileArray* children = source.branchOf(node);
    if (!children)
        return;
    ++entries;
    for (const N4FileRef& child : *children) {
        EXPECT_EQ(child->level(), node->level() + 1) << child->fullName();
        EXPECT_EQ(child->parentDirectory(), node->fullName());
        out.push_back(child);
        flatten(source, child, out, entries);
    }
}

// The rows are the depth-first flattening of the entries, every entry is reachable from
// the root, and a node is marked expanded exactly when it has an entry.
inline void expectConsistent(const DatasourceManager& source)
{
    N4FileArray flat;
    size_t entries = 0;
    flatten(source, source.rootDirectory(), flat, entries);
    EXPECT_EQ(flat, source.mergedRootBranch());
    EXPECT_EQ(entries, source.branchCount()) << "an entry is left for a folder that is not shown";
    for (const N4FileRef& node : source.mergedRootBranch())
        EXPECT_EQ(node->expanded(), source.branchOf(node) != nullptr) << node->fullName();
}

inline void setLocked(bool locked)
{
    foundation::UserDefaults::standardUserDefaults().setBool(kPGEnbled, locked);
}

class TreeTest : public ::testing::Test {
protected:
    TreeTest()
        : root_(home_.temp() + "/tree")
    {
        fs::create_directories(root_ + "/Documents");
        // The lock setting is written through to the container's preferences.
        fs::create_directories(foundation::Container::preferencesDirectory());
        // The source resolves its root; compare with the same spelling.
        root_ = fs::canonical(root_).string();
    }

    const std::string& root() const { return root_; }
    std::string documents() const { return root_ + "/Documents"; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    void mkdirs(const std::string& relative) const { fs::create_directories(path(relative)); }
    void touch(const std::string& relative, const std::string& bytes = "") const
    {
        testsupport::writeFile(path(relative), bytes);
    }

    // The source over the tree, its table mirrored by `table`.
    N4FileAccordionDatasourceManager& open(std::shared_ptr<DatasourceManager::SortDescriptorArray> descriptors
        = N4FileAccordionDatasourceManager::defaultSortDescriptors())
    {
        source_ = std::make_unique<N4FileAccordionDatasourceManager>(root_, std::move(descriptors));
        source_->setDelegate(&table);
        table.reload(*source_);
        return *source_;
    }

    // The row whose full name is root/relative, or -1.
    int row(const std::string& relative) const
    {
        const auto& rows = source_->mergedRootBranch();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->fullName() == path(relative))
                return static_cast<int>(i);
        }
        return -1;
    }

    void expand(const std::string& relative)
    {
        int at = row(relative);
        ASSERT_GE(at, 0) << relative;
        source_->expandBranchAtIndex(at);
    }

    void collapse(const std::string& relative)
    {
        int at = row(relative);
        ASSERT_GE(at, 0) << relative;
        source_->collapseBranchAtIndex(at);
    }

    shelltest::ShellTestHome home_;
    std::string root_;
    TableDelegate table;
    std::unique_ptr<N4FileAccordionDatasourceManager> source_;
};

} // namespace treetest
