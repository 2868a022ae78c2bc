// A stand-in for the desktop portal's Settings interface on the session bus, for the desktop runs:
// org.freedesktop.appearance color-scheme is the number in CONTROL_FILE (0 no preference, 1 dark,
// 2 light), read again every 100 ms; a change is announced with SettingChanged, as the real portal does
// when the desktop's scheme changes. Prints "ready" once it owns the portal's name.
//
// Usage: appearance_portal CONTROL_FILE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString scheme_key = QStringLiteral("color-scheme");
}  // namespace

class Settings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit Settings(const QString& control) : control_(control)
    {
        scheme_ = read();
        connect(&timer_, &QTimer::timeout, this, [this] {
            const uint now = read();
            if (now == scheme_)
                return;
            scheme_ = now;
            emit SettingChanged(appearance, scheme_key, QDBusVariant(QVariant(scheme_)));
        });
        timer_.start(100);
    }

public slots:
    QDBusVariant ReadOne(const QString& name_space, const QString& key)
    {
        if (!known(name_space, key))
            return {};
        return QDBusVariant(QVariant(scheme_));
    }
    // The older form wraps the value in one more variant.
    QDBusVariant Read(const QString& name_space, const QString& key)
    {
        if (!known(name_space, key))
            return {};
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme_))));
    }

signals:
    void SettingChanged(const QString& name_space, const QString& key, const QDBusVariant& value);

private:
    bool known(const QString& name_space, const QString& key)
    {
        if (name_space == appearance && key == scheme_key)
            return true;
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return false;
    }
    uint read() const
    {
        QFile file(control_);
        if (!file.open(QIODevice::ReadOnly))
            return scheme_;
        return file.readAll().trimmed().toUInt();
    }

    QString control_;
    uint scheme_ = 0;
    QTimer timer_;
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: appearance_portal CONTROL_FILE\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Settings settings(QString::fromLocal8Bit(argv[1]));
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "appearance_portal: cannot take the portal's name: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "appearance_portal.moc"
