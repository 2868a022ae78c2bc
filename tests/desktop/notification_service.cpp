// A stand-in of the desktop's notification service for the desktop runs: owns
// org.freedesktop.Notifications on the session bus and prints one line for each call it gets:
//   notify<TAB>SECONDS<TAB>ID<TAB>REPLACES_ID<TAB>APP<TAB>SUMMARY<TAB>BODY<TAB>ACTIONS<TAB>DESKTOP_ENTRY<TAB>IMAGE
//   close<TAB>SECONDS<TAB>ID
// (SECONDS since the epoch, with milliseconds; a line break in the body written as \n; ACTIONS the
// action list joined by ","; IMAGE the image-data hint's width x height, or "-").
// What a person picks on a notice is asked of it on its own path:
//   dbus-send --session --dest=org.freedesktop.Notifications /control org.vantor.test.StandIn.Invoke uint32:ID
//   string:KEY
// which it sends as ActionInvoked, as a real service does.
// Usage: notification_service [actions|plain]  ("plain": a service that shows no actions)
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QObject>
#include <QTextStream>
#include <QVariantMap>
#include <cstdio>

namespace {

void say(const QStringList& fields)
{
    std::fputs((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString seconds_now() { return QString::number(QDateTime::currentMSecsSinceEpoch() / 1000.0, 'f', 3); }

QString image_size(const QVariant& hint)
{
    if (!hint.canConvert<QDBusArgument>())
        return QStringLiteral("-");
    const QDBusArgument argument = hint.value<QDBusArgument>();
    int width = 0, height = 0;
    argument.beginStructure();
    argument >> width >> height;
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

}  // namespace

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit Notifications(bool actions) : actions_(actions) {}

public slots:
    QStringList GetCapabilities()
    {
        QStringList caps{QStringLiteral("body")};
        if (actions_)
            caps << QStringLiteral("actions");
        return caps;
    }

    QString GetServerInformation(QString& vendor, QString& version, QString& spec_version)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1.0");
        spec_version = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout)
    {
        Q_UNUSED(app_icon)
        Q_UNUSED(expire_timeout)
        const uint id = replaces_id ? replaces_id : ++last_id_;
        QString shown_body = body;
        shown_body.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        say({QStringLiteral("notify"), seconds_now(), QString::number(id), QString::number(replaces_id), app_name,
             summary, shown_body, actions.join(QLatin1Char(',')),
             hints.value(QStringLiteral("desktop-entry")).toString(),
             image_size(hints.value(QStringLiteral("image-data")))});
        return id;
    }

    void CloseNotification(uint id) { say({QStringLiteral("close"), seconds_now(), QString::number(id)}); }

private:
    bool actions_;
    uint last_id_ = 0;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantor.test.StandIn")

public slots:
    void Invoke(uint id, const QString& key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << key;
        QDBusConnection::sessionBus().send(signal);
        say({QStringLiteral("invoked"), seconds_now(), QString::number(id), key});
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool actions = app.arguments().value(1) != QLatin1String("plain");
    QDBusConnection bus = QDBusConnection::sessionBus();
    Notifications notifications(actions);
    Control control;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/control"), &control, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification_service: cannot serve on the session bus\n");
        return 1;
    }
    say({QStringLiteral("ready"), seconds_now()});
    return app.exec();
}

#include "notification_service.moc"
