#pragma once
// Each probe command lives in a file tools/probe_<name>.cpp and registers itself here.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>

#include "platform/http_client.h"

using ProbeCommand = std::function<int(const QStringList& args)>;

std::map<QString, ProbeCommand>& probe_commands();

struct ProbeRegistration {
    ProbeRegistration(const char* name, ProbeCommand command) { probe_commands()[QString::fromUtf8(name)] = command; }
};

// The outcome of a request as the panel's readers take it, waited for: the probe has no panel to keep
// answering, so it may block.
inline http_client::Result waited_for(const http_client::Request& request)
{
    try {
        return http_client::Result::of(http_client::get(request));
    } catch (...) {
        return http_client::Result::failed(std::current_exception());
    }
}
