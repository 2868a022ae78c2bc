/*
 * Registers a fallback for absent Chinese families; the default font names one of them, so it
 * relies on that mapping too.
 */
#include "platform/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace fonts {

void map_missing_families()
{
    const QStringList installed = QFontDatabase().families();
    const QString fallback = QStringLiteral("Noto Sans CJK SC");
    for (const QString& family : {QStringLiteral("思源黑体"), QStringLiteral("微软雅黑"), QStringLiteral("SimSun")}) {
        // Ignoring case, an installed "simsun" counts as SimSun and gets no substitute.
        if (!installed.contains(family, Qt::CaseInsensitive))
            QFont::insertSubstitution(family, fallback);
    }
}

void use_panel_face_by_default()
{
    // Copied from the current default, so its size and weight stay.
    QFont font = QGuiApplication::font();
    font.setFamily(QStringLiteral("思源黑体"));
    QGuiApplication::setFont(font);
}

}  // namespace fonts
