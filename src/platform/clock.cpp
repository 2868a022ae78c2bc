#include "platform/clock.h"

namespace clock_source {
namespace {
std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> s;
    return s;
}
}  // namespace

QDateTime now() { return source() ? source()() : QDateTime::currentDateTime(); }
qint64 msecs_since_epoch() { return source() ? source()().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch(); }

void set_for_tests(std::function<QDateTime()> s) { source() = std::move(s); }

}  // namespace clock_source
