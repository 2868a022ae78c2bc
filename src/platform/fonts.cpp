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

QString missing_chinese_face()
{
    const QFontDatabase database;
    if (!database.families(QFontDatabase::SimplifiedChinese).isEmpty())
        return QString();
    // What the panel then shows: with no font at all the toolkit draws no text whatever (a blank panel);
    // with fonts but none for Chinese, boxes in place of the Chinese characters.
    if (database.families().isEmpty())
        return QStringLiteral(
            "没有安装任何字体: 面板上不显示任何文字(数字和中文都是空白); "
            "请安装软件包 fonts-noto-cjk (sudo apt install fonts-noto-cjk)");
    return QStringLiteral(
        "没有能显示中文的字体: 缺少 Noto Sans CJK SC, 面板的中文和＋/〇会显示为方框; "
        "请安装软件包 fonts-noto-cjk (sudo apt install fonts-noto-cjk)");
}

}  // namespace fonts
