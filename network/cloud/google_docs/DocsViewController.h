#pragma once
// The flat list of a verified Google Docs account's documents (what the verification left in
// docs_titles and docs_uris). A tap opens the copy in Downloads, or downloads the document
// there from its first byte behind a progress alert and then opens it. A failed download is
// reported and opens nothing; a cancelled one leaves nothing behind. A list that was stopped
// before its end shows what came and says so. Main thread only.

#include "network/cloud/CloudBrowser.h"
#include "network/cloud/google_docs/GoogleDocs.h"

#include <cstdint>
#include <memory>
#include <string>

// The running download (one at a time: its alert is modal).
extern std::string docs_download_uri;
extern std::string docs_download_path;
extern int64_t docs_download_offset;
extern int64_t docs_received;

class DocsViewController : public CloudBrowser, public GoogleDocsController {
public:
    // `name`: the title when not empty (else "Google Docs"). The client stays its creator's:
    // the list only borrows it while it lives.
    static std::shared_ptr<DocsViewController> initWithFile2WithDoc(
        const std::string& name, const std::shared_ptr<GoogleDocs>& googledocs);
    ~DocsViewController() override;

    std::shared_ptr<GoogleDocs> googledocs() const { return googledocs_.lock(); }

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void viewWillAppear(bool animated) override;

    void googleDocsDownloadProgressReceivedData(GoogleDocs&, int64_t bytes) override;
    void googleDocsDownloadCompleteDataError(
        GoogleDocs&, const foundation::Data*, const std::optional<foundation::URLError>& error) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    static constexpr const char* kTitle = "Google Docs";

protected:
    void viewDidLoad() override;

private:
    DocsViewController(const std::string& name, const std::shared_ptr<GoogleDocs>& googledocs);

    std::weak_ptr<GoogleDocs> googledocs_;
};
