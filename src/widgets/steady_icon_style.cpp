#include "widgets/steady_icon_style.h"

#include <QApplication>
#include <QGuiApplication>

SteadyIconStyle::SteadyIconStyle(const QString& base_key) : QProxyStyle(base_key) {}

QIcon SteadyIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    // Arrows and the like point the other way in a right-to-left layout.
    const QPair<int, int> key{int(icon), int(QGuiApplication::layoutDirection())};
    auto kept = icons_.constFind(key);
    if (kept == icons_.constEnd())
        kept = icons_.insert(key, QProxyStyle::standardIcon(icon, option, widget));
    return *kept;
}

void SteadyIconStyle::install()
{
    if (dynamic_cast<SteadyIconStyle*>(QApplication::style()))
        return;
    // The style made here replaces the present one, which the application then deletes: the base is a
    // new instance of the same style, made from its name.
    QApplication::setStyle(new SteadyIconStyle(QApplication::style()->objectName()));
}
