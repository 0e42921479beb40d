#pragma once
// Why a connection to a server failed, as the alerts say it: in English, which is also the key of
// each translation in the bundle's string tables.

constexpr const char* NO_NETWORK_TEXT = "There is no network connection.";
constexpr const char* SERVER_NOT_FOUND_TEXT = "The server cannot be found.";
constexpr const char* SERVER_UNREACHABLE_TEXT = "The server cannot be reached.";
constexpr const char* CONNECTION_LOST_TEXT = "The connection to the server was lost.";
constexpr const char* SERVER_SILENT_TEXT = "The server did not answer in time.";
constexpr const char* NOT_SECURE_TEXT = "A secure connection to the server cannot be made.";
