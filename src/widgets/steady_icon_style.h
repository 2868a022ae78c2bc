#pragma once
// The program's style: the style Qt chose (or the one given with -style), except that each standard
// icon (a box's information or error sign, a dialog button's mark) is made once and then handed out
// again, instead of made anew for every box.
//
// Qt draws an icon through its global pixmap cache, under a key made from the icon's own pixmaps. A
// standard icon made anew reads its pictures anew, so its pixmaps, and the cache keys made from them,
// are new too: every box left its icons in the cache under keys that nothing asks for again, and the
// cache grew with each box (some 0.6 kB) up to its limit of 10 MB. With the icons kept, a box finds
// the pixmaps the box before it left there.
#include <QHash>
#include <QIcon>
#include <QPair>
#include <QProxyStyle>

class SteadyIconStyle : public QProxyStyle {
public:
    // Over a new instance of the style named `base_key` (QStyleFactory's names; Qt's default when
    // it names none).
    explicit SteadyIconStyle(const QString& base_key);

    // Icons asked for without a style option depend on nothing but the icon and the layout direction,
    // and are kept; with an option, they are made as the base style makes them.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Makes a SteadyIconStyle over the application's present style the application's style. Call it
    // once the application exists, before the first window.
    static void install();

private:
    mutable QHash<QPair<int, int>, QIcon> icons_;
};
