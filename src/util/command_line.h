#pragma once
// The program's own options. A start without one brings the panel in (starting it when none runs);
// --toggle, --show and --hide are for a desktop's own keyboard shortcut or a script.
#include <QString>
#include <QStringList>

namespace command_line {

enum class Verb { none, toggle, show, hide };

struct Options {
    Verb verb = Verb::none;
    bool help = false;
    // --import-holidays FILE: the notice's text to read into holidays/<year>.json, then exit.
    QString import_holidays;
    QString error;  // not empty: the arguments cannot be used, and why
};

// Reads the arguments after the program's name. Arguments that are not the program's own are left to
// the toolkit (which reads -platform, -style and the like) unless `strict` is set: then, read after
// the toolkit has taken its own, each of them is an error.
Options parse(const QStringList& arguments, bool strict);

// The text of --help.
QString usage();

}  // namespace command_line
