// A stand-in for the desktop portal's Settings interface on the session bus, for the desktop runs:
// org.freedesktop.appearance color-scheme is the number in CONTROL_FILE (0 no preference, 1 dark,
// 2 light), read again every 100 ms; a change is announced with SettingChanged, as the real portal does
// when the desktop's scheme changes. Prints "ready" once it owns the portal's name.
// A control file of "flood RATE SECONDS [odd]" makes it a hostile peer: SettingChanged RATE times a
// second for SECONDS, dark and light in turn (with "odd", every other value of another type: a text, 4000
// bytes), then the number on the file's second line (the last look); it prints
// "flood done" at the flood's end. Another flood line starts another flood; after a flood the file's
// numbers are no longer followed.
//
// Usage: appearance_portal CONTROL_FILE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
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
            if (flood_started_)
                return;
            if (start_flood() || !last_flood_.isEmpty())
                return;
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
    // Starts a flood when the control file asks for one.
    bool start_flood()
    {
        QFile file(control_);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray content = file.readAll();
        const QList<QByteArray> lines = content.split('\n');
        const QList<QByteArray> words = lines.value(0).simplified().split(' ');
        if (words.value(0) != "flood" || content == last_flood_)
            return false;
        last_flood_ = content;
        flood_started_ = true;
        const int rate = words.value(1).toInt();
        const int seconds = words.value(2).toInt();
        const bool odd = words.value(3) == "odd";
        const uint last = lines.value(1).trimmed().toUInt();
        flood_left_ = qint64(rate) * seconds;
        flood_.start();
        auto* batch = new QTimer(this);
        const qint64 total = flood_left_;
        connect(batch, &QTimer::timeout, this, [this, batch, rate, total, odd, last] {
            // As many as the rate asks for by now: a steady rate whatever the timer does.
            const qint64 due = qMin(total, flood_.elapsed() * rate / 1000) - (total - flood_left_);
            for (qint64 i = 0; i < due; ++i, --flood_left_) {
                const qint64 n = total - flood_left_;
                QVariant value = QVariant(uint(n % 2 ? 1 : 2));
                if (odd && n % 4 == 1)
                    value = QVariant(QStringLiteral("x").repeated(100));
                else if (odd && n % 4 == 3)
                    value = QVariant(QByteArray(4000, '7'));
                emit SettingChanged(appearance, scheme_key, QDBusVariant(value));
            }
            if (flood_left_ > 0)
                return;
            batch->stop();
            batch->deleteLater();
            flood_started_ = false;
            scheme_ = last;
            emit SettingChanged(appearance, scheme_key, QDBusVariant(QVariant(scheme_)));
            QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
                QStringLiteral("/x"), QStringLiteral("x.y"), QStringLiteral("z")));  // flushes what is queued
            std::printf("flood done\n");
            std::fflush(stdout);
        });
        batch->start(5);
        return true;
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
    QElapsedTimer flood_;
    qint64 flood_left_ = 0;
    bool flood_started_ = false;
    QByteArray last_flood_;  // the control file's content that started the last flood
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
