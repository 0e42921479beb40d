#pragma once
// What a folder-tree data source tells the table that shows its rows (all on the main
// thread). Rows are index paths in section 0 of the flat row list.

#include "library/N4File.h"
#include "platform/ui/IndexPath.h"

#include <string>
#include <vector>

namespace foundation {
struct FileError;
}

class DatasourceManager;

class DatasourceManagerDelegate {
public:
    virtual ~DatasourceManagerDelegate() = default;

    virtual void datasourceManagerDidInsertRowsAtIndexPaths(DatasourceManager&, const std::vector<ui::IndexPath>&) { }
    virtual void datasourceManagerDidRemoveRowsAtIndexPaths(DatasourceManager&, const std::vector<ui::IndexPath>&) { }
    // A media server got its row (the UPnP source only).
    virtual void datasourceManagerDidMSAdded(DatasourceManager&, const std::string&) { }
    // Part of the protocol; no source sends them.
    virtual void datasourceManagerDidCreateSuccessfullyFile(DatasourceManager&, const N4FileRef&) { }
    virtual void datasourceManagerDidFailOnCreationofFileError(
        DatasourceManager&, const N4FileRef&, const foundation::FileError&)
    {
    }
};
