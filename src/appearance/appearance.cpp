#include "appearance/appearance.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>

Appearance::Appearance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), desktop_palette_(QGuiApplication::palette()), portal_(new AppearancePortal(bus, this))
{
    qRegisterMetaType<look::Scheme>();
    connect(portal_, &AppearancePortal::scheme_read, this, [this](AppearancePortal::ColorScheme scheme) {
        desktop_scheme_ = scheme;
        apply(false);
    });
    connect(portal_, &AppearancePortal::unavailable, this, &Appearance::portal_unavailable);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    style_palette_ = QApplication::style()->standardPalette();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    const bool palette_changed =
        event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance();
    // A new style is announced to each widget, not to the application.
    if ((palette_changed || event->type() == QEvent::StyleChange) && !setting_palette_) {
        const QPalette now = QGuiApplication::palette();
        const QPalette style_palette = QApplication::style()->standardPalette();
        const bool new_style_palette = style_palette != style_palette_;
        style_palette_ = style_palette;  // before apply(), whose own palette change comes back here
        if (palette_changed && (!set_palette_ || now != *set_palette_)) {
            // The platform theme set a new palette (qt5ct, KDE): it is the desktop's now.
            desktop_palette_ = now;
            set_palette_ = now;
            apply(false);
        } else if (new_style_palette) {
            // A platform theme that switches the look by a new style (UKUI's) leaves the palette set here
            // as it is: the new style's own palette is the desktop's now.
            desktop_palette_ = style_palette;
            apply(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

void Appearance::start(DisplaySetting::Appearance choice)
{
    choice_ = choice;
    apply(true);
    if (!started_) {
        started_ = true;
        // Asked whatever the choice: a later switch to 跟随系统 then knows the desktop's scheme at once.
        portal_->start();
    }
}

void Appearance::set_choice(DisplaySetting::Appearance choice)
{
    choice_ = choice;
    apply(false);
}

QString Appearance::source() const
{
    return choice_ == DisplaySetting::Appearance::system ? desktop_source() : QStringLiteral("设置");
}

look::Scheme Appearance::desktop_scheme() const
{
    if (desktop_scheme_ == AppearancePortal::ColorScheme::dark)
        return look::Scheme::dark;
    if (desktop_scheme_ == AppearancePortal::ColorScheme::light)
        return look::Scheme::light;
    // No preference, or no portal: the palette the desktop gives Qt tells.
    return look::is_dark(desktop_palette_) ? look::Scheme::dark : look::Scheme::light;
}

QString Appearance::desktop_source() const
{
    return desktop_scheme_ && *desktop_scheme_ != AppearancePortal::ColorScheme::no_preference
               ? QStringLiteral("桌面门户")
               : QStringLiteral("系统调色板");
}

void Appearance::apply(bool always)
{
    look::Scheme scheme = desktop_scheme();
    if (choice_ == DisplaySetting::Appearance::light)
        scheme = look::Scheme::light;
    else if (choice_ == DisplaySetting::Appearance::dark)
        scheme = look::Scheme::dark;
    // The desktop's own palette where it is of the look's lightness; the program's own elsewhere.
    const QPalette wanted =
        look::is_dark(desktop_palette_) == (scheme == look::Scheme::dark) ? desktop_palette_ : look::palette(scheme);
    const bool changed_scheme = scheme != scheme_;
    scheme_ = scheme;
    if (QGuiApplication::palette() != wanted) {
        // The change this makes comes back to eventFilter at once: it is no change of the desktop's.
        setting_palette_ = true;
        QApplication::setPalette(wanted);
        setting_palette_ = false;
    }
    // As the application holds it (the roles it leaves open filled in).
    set_palette_ = QGuiApplication::palette();
    if (changed_scheme || always)
        emit changed(scheme_);
}
