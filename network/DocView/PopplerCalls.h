#pragma once
// The PDF library is opened the first time a document is shown instead of being linked: most
// sessions never show one, and it brings a dozen other libraries into the process.

#include <poppler.h>

#include <string>

struct PopplerCalls {
    decltype(&::poppler_document_new_from_bytes) document_new_from_bytes;
    decltype(&::poppler_document_get_n_pages) document_get_n_pages;
    decltype(&::poppler_document_get_page) document_get_page;
    decltype(&::poppler_page_get_size) page_get_size;
    decltype(&::poppler_page_render) page_render;
};

// The calls, the library opened on first use; null, with the reason in `error`, when it cannot be.
const PopplerCalls* poppler_calls(std::string* error = nullptr);
