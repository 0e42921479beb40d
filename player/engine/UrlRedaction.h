#pragma once
// Paths and URLs as they may appear in a log: without user info and without query strings.

#include <string>

std::string redact_url(const std::string& text);
// Redacts every URL found inside a log line.
std::string redact_urls_in_text(const std::string& line);
