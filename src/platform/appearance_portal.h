#pragma once
// The desktop's colour scheme, from the freedesktop appearance setting that the desktop portal's
// Settings interface offers (org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 no
// preference): read once with ReadOne (Read on portals older than version 2) and followed through
// SettingChanged. Every call is asynchronous with a time limit. A burst of changes is coalesced: the
// last look wins, passed on at most four times a second and only when it differs from the one before.
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class AppearancePortal : public QObject {
    Q_OBJECT

public:
    enum class ColorScheme { no_preference = 0, dark = 1, light = 2 };

    explicit AppearancePortal(const QDBusConnection& bus, QObject* parent = nullptr);

    // Asks the portal; ends in scheme_read or unavailable, and then follows changes.
    void start();

    // The value of an answer (a variant): a uint32 (or an int32) of 0, 1 or 2, also inside one more
    // variant, as Read gives it. Anything else is not a colour scheme; *why says what came.
    static std::optional<ColorScheme> scheme_of(const QVariant& value, QString* why = nullptr);

    static QString service();
    static QString path();
    static QString interface_name();

signals:
    // The desktop's scheme, as first read and at every change.
    void scheme_read(AppearancePortal::ColorScheme scheme);
    // No portal, no such setting, or an answer of another shape: the desktop says nothing.
    void unavailable(const QString& reason);

private slots:
    void on_setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value);

public:
    // Changes are passed on at most this often: the last one in each interval wins.
    static constexpr int apply_ms = 250;

private:
    void read(const QString& method);
    void pass_on(ColorScheme scheme);

    QDBusConnection bus_;
    bool started_ = false;
    QTimer coalesce_;                     // runs while changes are held back
    std::optional<ColorScheme> pending_;  // the last change not yet passed on
    std::optional<ColorScheme> told_;     // the scheme last passed on
};
