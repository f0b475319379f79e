#pragma once

#include <curl/curl.h>

#include "sync/http_client.h"

namespace wexo {

// This thread's easy handle, created on first use and kept (with its live
// connection) until CloseHttpConnections or the thread's end. Null when
// libcurl could not be set up.
CURL* ThreadCurlHandle();

// The record behind LastHttpTransportError.
void SetLastTransportError(int code, std::string text);

}  // namespace wexo
