#pragma once
// Each probe command lives in a file tools/probe_<name>.cpp and registers itself here.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

using ProbeCommand = std::function<int(const QStringList& args)>;

std::map<QString, ProbeCommand>& probe_commands();

struct ProbeRegistration {
    ProbeRegistration(const char* name, ProbeCommand command) { probe_commands()[QString::fromUtf8(name)] = command; }
};
