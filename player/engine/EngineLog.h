#pragma once
// The decoding library's log, with every URL redacted before it reaches standard error.

void engine_log_install();
