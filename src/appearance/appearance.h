#pragma once
// Which look the program shows, light or dark, and the application palette that goes with it.
//
// The choice (config/display_setting.json) is 跟随系统, 浅色 or 深色. Following the system, the look is the
// desktop's colour scheme as the desktop portal tells it (org.freedesktop.appearance color-scheme), and
// where no portal tells it, the lightness of the palette the desktop gives Qt (KDE, qt5ct). The
// desktop's palette is kept wherever its lightness is the look's; elsewhere the program's own palette
// of that look (look::palette) stands in, so that every window and box reads. Changes of the scheme
// while the program runs are followed: the portal's, and a new palette that the desktop's platform
// theme gives the running program (UKUI's style switch, qt5ct, KDE without the portal).
#include <QDBusConnection>
#include <QObject>
#include <QPalette>
#include <optional>

#include "appearance/look.h"
#include "config/display_setting.h"
#include "platform/appearance_portal.h"

class Appearance : public QObject {
    Q_OBJECT

public:
    // Takes the desktop's palette as it is now: make it before anything sets the application palette.
    explicit Appearance(const QDBusConnection& bus, QObject* parent = nullptr);

    // Shows the look of `choice` at once (from the desktop's palette until the portal answers) and asks
    // the portal where the choice follows the system.
    void start(DisplaySetting::Appearance choice);
    void set_choice(DisplaySetting::Appearance choice);

    look::Scheme scheme() const { return scheme_; }
    DisplaySetting::Appearance choice() const { return choice_; }
    // What decided the look, for the log: "设置", "桌面门户" or "系统调色板".
    QString source() const;
    // The look 跟随系统 gives now, and what tells it ("桌面门户" or "系统调色板").
    look::Scheme desktop_scheme() const;
    QString desktop_source() const;

signals:
    // The look changed; the application palette is already the new one.
    void changed(look::Scheme scheme);
    // The portal gave no colour scheme (why), once: the palette decides.
    void portal_unavailable(const QString& reason);

protected:
    // Sees the application's palette change: one that is not the palette set here came from the desktop.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(bool always);

    QPalette desktop_palette_;
    // The palette this object last set as the application's, to tell its own change from the desktop's.
    std::optional<QPalette> set_palette_;
    // The palette of the application's style when last seen: a new style brings its own.
    QPalette style_palette_;
    bool setting_palette_ = false;  // the application palette is being set here
    AppearancePortal* portal_;
    DisplaySetting::Appearance choice_ = DisplaySetting::Appearance::system;
    std::optional<AppearancePortal::ColorScheme> desktop_scheme_;
    look::Scheme scheme_ = look::Scheme::light;
    bool started_ = false;
};
