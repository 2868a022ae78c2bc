#pragma once
// A request made for a reader's test as the panel makes it: started with http_client::start, alongside
// the event loop, which runs until the request's one callback has come. The reader then reads the outcome
// as the panel's callback hands it on.
#include <functional>

#include "platform/http_client.h"

// The outcome of the request.
http_client::Result fetched(const http_client::Request& request);
// The outcome of the request that build() makes; when build() throws (an address that is not set, say),
// its failure is the outcome and nothing is sent.
http_client::Result fetched(const std::function<http_client::Request()>& build);
