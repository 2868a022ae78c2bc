// Nothing planted where the panel keeps a file can hang it, be read as its own or be written through:
// a FIFO (which an open without O_NONBLOCK waits on for ever), a link to one, a folder, and another
// user's file, in the place of the log, a year file (read at start-up and written when fetched), a
// settings file (written) and the picture the viewer keeps. Each is refused with a reason, at once.
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QtTest>
#include <future>
#include <thread>

#include "config/holiday_year_files.h"
#include "config/json_file.h"
#include "platform/failure.h"
#include "platform/regular_file.h"
#include "util/logger.h"
#include "workdir.h"

namespace {

// Runs `step` and returns what it said (an empty text for no refusal); fails the test when it has not
// returned within 2 s (the step then waits for ever on a thread of its own: the test process ends anyway).
QString within_2s(std::function<QString()> step)
{
    auto task = std::make_shared<std::packaged_task<QString()>>(std::move(step));
    std::future<QString> said = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (said.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
        return QStringLiteral("HUNG");
    return said.get();
}

QByteArray year_2027()
{
    QFile file(fixture_path(QStringLiteral("holiday_year/2027.json")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture holiday_year/2027.json");
    return file.readAll();
}

// Plants `kind` at path: "fifo", "link to fifo", "folder", "other user's". False when it cannot be
// planted here (another user's file needs root).
bool plant(const QString& path, const QString& kind)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QLatin1String("link to fifo")) {
        const QByteArray target = name + ".target";
        return ::mkfifo(target.constData(), 0600) == 0 && ::symlink(target.constData(), name.constData()) == 0;
    }
    if (kind == QLatin1String("link to file")) {
        const QByteArray target = name + ".target";
        QFile file(QFile::decodeName(target));
        return file.open(QIODevice::WriteOnly) && file.write(year_2027()) > 0 && (file.close(), true) &&
               ::symlink(target.constData(), name.constData()) == 0;
    }
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("other user's")) {
        if (::getuid() != 0)
            return false;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(year_2027()) > 0 && (file.close(), true) &&
               ::chown(name.constData(), 65534, 65534) == 0;
    }
    return false;
}

}  // namespace

class TestPlantedFiles : public QObject {
    Q_OBJECT

private slots:
    void refused_at_once_with_a_reason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        const QStringList files{QStringLiteral("log"), QStringLiteral("year file read"),
                                QStringLiteral("year file written"), QStringLiteral("settings written"),
                                QStringLiteral("kept picture")};
        const QList<QPair<QString, QString>> kinds{
            {QStringLiteral("fifo"), QStringLiteral("命名管道")},
            {QStringLiteral("link to fifo"), QStringLiteral("符号链接")},
            {QStringLiteral("link to file"), QStringLiteral("符号链接")},
            {QStringLiteral("folder"), QStringLiteral("文件夹")},
            {QStringLiteral("other user's"), QStringLiteral("另一个用户")},
        };
        for (const QString& file : files)
            for (const auto& kind : kinds)
                QTest::newRow(qPrintable(file + QLatin1String(": ") + kind.first)) << file << kind.first << kind.second;
    }

    void refused_at_once_with_a_reason()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TempWorkdir work;
        const QString path = file == QLatin1String("log")                  ? work.file(QStringLiteral("log.log"))
                             : file.startsWith(QLatin1String("year file")) ? holiday_year_files::path(2027)
                             : file == QLatin1String("settings written")
                                 ? json_file::config_path(QStringLiteral("drinking_setting.json"))
                                 : work.file(QStringLiteral("collection.jpg"));
        if (!plant(path, kind))
            QSKIP("cannot plant this here (another user's file needs root)");
        struct stat before {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

        const QString said = within_2s([file, path]() -> QString {
            try {
                if (file == QLatin1String("log")) {
                    Logger logger(path);
                    logger.info(QStringLiteral("planted"));
                    return QString();
                }
                if (file == QLatin1String("year file read")) {
                    const holiday_year_files::Kept kept = holiday_year_files::load_all();
                    if (!kept.files.isEmpty())
                        return QStringLiteral("USED");
                    return kept.problems.join(QLatin1Char('|'));
                }
                if (file == QLatin1String("year file written")) {
                    holiday_year_files::store(2027, year_2027());
                    return QString();
                }
                if (file == QLatin1String("settings written")) {
                    json_file::write(path, json_file::json::object({{"a", 1}}));
                    return QString();
                }
                regular_file::Outcome opened = regular_file::open(path, regular_file::Mode::replace);
                return opened.ok() ? QString() : opened.refused;
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        });
        QVERIFY2(said != QLatin1String("HUNG"), "it waited on what was planted");
        QVERIFY2(said.contains(reason), qPrintable(QStringLiteral("said: \"%1\"").arg(said)));
        if (file != QLatin1String("kept picture") && file != QLatin1String("year file read"))
            QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));
        // What was planted is as it was: not written into, not replaced.
        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
    }

    // A picture built into the program (the tray icon's own copy) is no file of the file system that
    // anything could be planted in: it is read as it is.
    void built_in_picture_is_read()
    {
        Q_INIT_RESOURCE(resources);
        QString why;
        const std::optional<QByteArray> bytes = regular_file::read_all(
            QStringLiteral(":/img/icon/icon.ico"), 16 * 1024 * 1024, &why, regular_file::Owner::installed);
        QVERIFY2(bytes.has_value(), qPrintable(why));
        QVERIFY(bytes->startsWith(QByteArray("\0\0\1\0", 4)));  // an ICO file's header
    }
};

QTEST_MAIN(TestPlantedFiles)
#include "test_planted_files.moc"
