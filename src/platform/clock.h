#pragma once
// The program's "now". Code that cannot take the time as an argument reads it here, so tests can
// move the clock (to a date, across midnight) instead of sleeping.
#include <QDateTime>
#include <functional>

namespace clock_source {

QDateTime now();  // local date and time
// Milliseconds since the epoch: the same clock, without the cost of a local-time conversion.
qint64 msecs_since_epoch();

// Test seam: replaces the wall clock until reset with an empty function.
void set_for_tests(std::function<QDateTime()> source);

}  // namespace clock_source
