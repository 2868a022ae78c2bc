#include "appearance/appearance.h"

#include <QApplication>
#include <QEvent>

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
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        const QPalette now = QGuiApplication::palette();
        if (!set_palette_ || now != *set_palette_) {
            // The platform theme set a new palette: it is the desktop's now, and the look follows it.
            desktop_palette_ = now;
            set_palette_ = now;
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
    set_palette_ = wanted;
    if (QGuiApplication::palette() != wanted)
        QApplication::setPalette(wanted);
    if (changed_scheme || always)
        emit changed(scheme_);
}
