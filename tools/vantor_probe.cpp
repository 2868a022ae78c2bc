// vantor-probe: runs one of the panel's readers from the command line, for maintainers.
//   vantor-probe date-block FROM [TO]
//   vantor-probe weather SOURCE [HOUR]
//   vantor-probe hot-search SOURCE
//   vantor-probe store-bench [RECORDS]
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>

#include "probe_commands.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto& commands = probe_commands();
    if (args.isEmpty() || !commands.count(args[0])) {
        std::fprintf(stderr, "usage: vantor-probe COMMAND ARGS...\ncommands:");
        for (const auto& c : commands)
            std::fprintf(stderr, " %s", qPrintable(c.first));
        std::fprintf(stderr, "\n");
        return 2;
    }
    return commands.at(args[0])(args.mid(1));
}

std::map<QString, ProbeCommand>& probe_commands()
{
    static std::map<QString, ProbeCommand> commands;
    return commands;
}
