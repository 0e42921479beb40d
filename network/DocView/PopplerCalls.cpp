/*
 * Looks up the PDF library's functions by name and fills one table that the whole process shares.
 * Callers get a pointer to it only if every lookup succeeded.
 */
#include "network/DocView/PopplerCalls.h"

#include "platform/foundation/RuntimeLibrary.h"

const PopplerCalls* poppler_calls(std::string* error)
{
    static foundation::RuntimeLibrary library("libpoppler-glib.so.8");
    static PopplerCalls calls {};
    // Set once, so a failed load is not tried again later.
    static const bool complete = library.find("poppler_document_new_from_bytes", calls.document_new_from_bytes)
        && library.find("poppler_document_get_n_pages", calls.document_get_n_pages)
        && library.find("poppler_document_get_page", calls.document_get_page)
        && library.find("poppler_page_get_size", calls.page_get_size)
        && library.find("poppler_page_render", calls.page_render);
    if (!complete && error)
        *error = library.error();
    return complete ? &calls : nullptr;
}
