#pragma once
// The system log (NSLog): screens and servers write here, never to the user, never a secret.

#include <functional>
#include <string>

namespace foundation {

// printf-style; a line goes to syslog and to standard error.
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests watch the log through a sink; an empty function restores the default.
void setSystemLogSink(std::function<void(const std::string&)> sink);

} // namespace foundation
