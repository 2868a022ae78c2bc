#pragma once
// The program's two console streams. Every line it writes to standard output or standard error goes
// through here, whole, in UTF-8, at once (a line is never torn by another thread's).
#include <QString>

namespace console {

// A line to standard output: what the event log echoes bare, and the "Error:..." lines of the readers.
void out(const QString& line);
// A line to standard error: the log's records of errors, and what no log can take.
void err(const QString& line);

}  // namespace console
