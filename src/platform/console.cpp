#include "platform/console.h"

#include <cstdio>

namespace console {
namespace {
void write_line(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}
}  // namespace

void out(const QString& line) { write_line(stdout, line); }
void err(const QString& line) { write_line(stderr, line); }

}  // namespace console
