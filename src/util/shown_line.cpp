#include "util/shown_line.h"

#include <QVector>

namespace shown_line {

QString cut(const QString& text, int max_chars)
{
    QVector<uint> characters;
    characters.reserve(qMin(text.size(), max_chars + 1));
    bool blank_pending = false;
    for (const uint c : text.toUcs4()) {
        const bool control = c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029;
        if (control || c == ' ') {
            blank_pending = !characters.isEmpty();
            continue;
        }
        if (blank_pending)
            characters << ' ';
        blank_pending = false;
        characters << c;
        if (characters.size() > max_chars)
            break;
    }
    if (characters.size() <= max_chars)
        return QString::fromUcs4(characters.constData(), characters.size());
    return QString::fromUcs4(characters.constData(), qMax(0, max_chars - 1)) + QStringLiteral("…");
}

}  // namespace shown_line
