// The event log: record line format, level names, the three destinations and their thresholds.
#include <QFile>
#include <QtTest>
#include <functional>

#include "output_capture.h"
#include "platform/clock.h"
#include "util/logger.h"
#include "workdir.h"

namespace {

// Runs fn with standard output and standard error redirected into files; returns both texts.
struct Captured {
    // What the code under test wrote to descriptor 1, as raw bytes, so that the tests compare
    // encoded UTF-8 and not decoded text.
    QByteArray out;
    QByteArray err;
};

// The result is built while both captures are still alive. The tests create their Logger inside
// fn, so it is already destroyed when the texts, and later the log file, are read.
Captured capture(const std::function<void()>& fn)
{
    OutputCapture out(1), err(2);
    fn();
    return {out.bytes(), err.bytes()};
}

}  // namespace

class TestLogger : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The expected records spell this moment out as "[2023-02-04 09:30:00]", so changing it
        // means changing those strings too.
        clock_source::set_for_tests([] { return QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0)); });
    }
    // Runs after each row, even a failed one. The midnight test installs a lambda that refers to
    // one of its local variables, so that lambda must not stay installed once the test has
    // returned.
    void cleanup() { clock_source::set_for_tests({}); }

    void destinations_follow_their_levels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        // True from ERROR up, because the test builds its logger with ERROR as the threshold for
        // standard error.
        QTest::addColumn<bool>("on_stderr");
        // The level is cast to int because the column is declared as int, and QFETCH must name the
        // same type.
        QTest::newRow("debug") << int(Logger::DEBUG) << "DEBUG" << false;
        QTest::newRow("info") << int(Logger::INFO) << "INFO" << false;
        QTest::newRow("warning") << int(Logger::WARNING) << "WARNING" << false;
        QTest::newRow("error") << int(Logger::ERROR) << "ERROR" << true;
        QTest::newRow("critical") << int(Logger::CRITICAL) << "CRITICAL" << true;
    }

    void destinations_follow_their_levels()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        QFETCH(bool, on_stderr);
        TempWorkdir dir;
        const Captured c = capture([&] {
            // The second argument is the threshold for standard error, the third the one for the
            // file. With DEBUG for the file, each row's record is expected there.
            Logger logger(dir.file("log.log"), Logger::ERROR, Logger::DEBUG);
            const QString message = QStringLiteral("天气更新完成");
            // Each level has its own method, so the row's number has to be turned back into a
            // call.
            switch (Logger::Level(level)) {
                case Logger::DEBUG:
                    logger.debug(message);
                    break;
                case Logger::INFO:
                    logger.info(message);
                    break;
                case Logger::WARNING:
                    logger.war(message);
                    break;
                case Logger::ERROR:
                    logger.error(message);
                    break;
                case Logger::CRITICAL:
                    logger.cri(message);
                    break;
            }
        });
        const QByteArray line = QStringLiteral("[2023-02-04 09:30:00] [%1] 天气更新完成\n").arg(name).toUtf8();
        // Standard output gets the bare message, without stamp or level, whatever the level is.
        QCOMPARE(c.out, QByteArray("天气更新完成\n"));
        QCOMPARE(c.err, on_stderr ? line : QByteArray());
        QCOMPARE(dir.read("log.log"), line);
    }

    void file_threshold_filters_records()
    {
        TempWorkdir dir;
        capture([&] {
            // The file threshold includes its own level: with WARNING, war() is written and info()
            // is dropped.
            Logger logger(dir.file("log.log"), Logger::CRITICAL, Logger::WARNING);
            logger.info(QStringLiteral("kept out"));
            logger.war(QStringLiteral("kept in"));
        });
        QCOMPARE(dir.read("log.log"), QByteArray("[2023-02-04 09:30:00] [WARNING] kept in\n"));
    }

    void restart_appends()
    {
        TempWorkdir dir;
        // The earlier text ends in a line feed and the whole file is compared later, so both
        // truncating and overwriting would show.
        dir.write("log.log", "earlier run\n");
        capture([&] {
            Logger logger(dir.file("log.log"), Logger::ERROR, Logger::DEBUG);
            logger.info(QStringLiteral("first"));
        });
        QCOMPARE(dir.read("log.log"), QByteArray("earlier run\n[2023-02-04 09:30:00] [INFO] first\n"));
    }

    // A message from outside cannot add lines of its own: one call is one line in every destination,
    // its control characters written as visible escapes.
    void one_call_writes_one_line_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        QTest::newRow("a forged record after a line feed")
            << QStringLiteral("获取图片失败,错误信息:http://x/a.png\n[2023-02-04 09:30:00] [INFO] 获取摸鱼人日历完成")
            << QStringLiteral("获取图片失败,错误信息:http://x/a.png\\n[2023-02-04 09:30:00] [INFO] 获取摸鱼人日历完成");
        QTest::newRow("CR LF of a hand-typed setting")
            << QStringLiteral("county 101210101\r\nx") << QStringLiteral("county 101210101\\r\\nx");
        QTest::newRow("a lone carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\\rb");
        QTest::newRow("tab, escape, NUL and DEL") << QStringLiteral("a\tb\x1b[2Jc") + QChar(0) + QStringLiteral("d\x7f")
                                                  << QStringLiteral("a\\tb\\x1b[2Jc\\x00d\\x7f");
        QTest::newRow("C1 next line and the Unicode line separator")
            << QStringLiteral("a\u0085b\u2028c\u2029d") << QStringLiteral("a\\x85b\\u2028c\\u2029d");
        QTest::newRow("a right-to-left override in a monitor name")
            << QStringLiteral("显示器 HDMI\u202e1-A") << QStringLiteral("显示器 HDMI\\u202e1-A");
        QTest::newRow("direction marks, embeddings and isolates")
            << QStringLiteral("a\u200eb\u200fc\u202ad\u202ce\u2066f\u2067g\u2068h\u2069i\u061cj")
            << QStringLiteral("a\\u200eb\\u200fc\\u202ad\\u202ce\\u2066f\\u2067g\\u2068h\\u2069i\\u061cj");
        QTest::newRow("zero-width and other format characters")
            << QStringLiteral("a\u200bb\ufeffc\u2060d\u00ade") << QStringLiteral("a\\u200bb\\ufeffc\\u2060d\\xade");
        QTest::newRow("Chinese text and backslashes stay as they are")
            << QStringLiteral("config\\city_setting.json 杭州") << QStringLiteral("config\\city_setting.json 杭州");
    }

    void one_call_writes_one_line()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        TempWorkdir dir;
        const Captured c = capture([&] {
            Logger logger(dir.file("log.log"), Logger::ERROR, Logger::DEBUG);
            // An error record passes both thresholds, so this one call reaches all three
            // destinations.
            logger.error(message);
        });
        const QByteArray line = QStringLiteral("[2023-02-04 09:30:00] [ERROR] %1\n").arg(written).toUtf8();
        QCOMPARE(dir.read("log.log"), line);
        QCOMPARE(c.err, line);
        QCOMPARE(c.out, written.toUtf8() + "\n");
    }

    void stamp_follows_the_clock_across_midnight()
    {
        TempWorkdir dir;
        QDateTime now(QDate(2023, 2, 4), QTime(23, 59, 59));
        // Captures now by reference, so changing the variable between two calls moves the logger's
        // clock.
        clock_source::set_for_tests([&] { return now; });
        capture([&] {
            Logger logger(dir.file("log.log"), Logger::ERROR, Logger::DEBUG);
            logger.info(QStringLiteral("a"));
            // One second after 23:59:59 changes the date as well as the time, so a stamp or date
            // kept from the first record would fail.
            now = now.addSecs(1);
            logger.info(QStringLiteral("b"));
        });
        QCOMPARE(dir.read("log.log"), QByteArray("[2023-02-04 23:59:59] [INFO] a\n[2023-02-05 00:00:00] [INFO] b\n"));
    }

    // Past 5 MB the log is turned over: it becomes log.log.1 (an older one goes) and a new log.log starts.
    void large_log_is_turned_over_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("turned");
        // The limit itself is still allowed; only a larger file is turned over.
        QTest::newRow("at the limit: kept") << Logger::turn_over_bytes << false;
        QTest::newRow("one byte past it: turned over") << Logger::turn_over_bytes + 1 << true;
    }
    void large_log_is_turned_over()
    {
        QFETCH(qint64, size);
        QFETCH(bool, turned);
        TempWorkdir dir;
        const QByteArray old_log(size, 'x');
        dir.write("log.log", old_log);
        // An older log.log.1 is in place beforehand, to show that it is replaced on a turn-over
        // and left alone otherwise.
        dir.write("log.log.1", "the run before");
        // True is expected in both rows, so the result does not tell whether the file was turned
        // over.
        QVERIFY(Logger::turn_over(dir.file("log.log")));
        QCOMPARE(dir.read("log.log").size(), turned ? 0 : size);
        QCOMPARE(dir.read("log.log.1"), turned ? old_log : QByteArray("the run before"));
    }

    // A flood of lines costs the disk nothing: of a burst, the first lines of each 10 s are written, and
    // the next line after it says how many were left out.
    void a_burst_is_written_in_part()
    {
        TempWorkdir dir;
        capture([&] {
            Logger logger(dir.file("log.log"), Logger::CRITICAL, Logger::DEBUG);
            for (int i = 0; i < 5000; ++i)
                logger.info(QStringLiteral("外观: 深色 %1").arg(i));
            QCOMPARE(dir.read("log.log").count('\n'), Logger::burst_lines);
            QTest::qWait(int(Logger::burst_ms) + 100);
            logger.info(QStringLiteral("after"));
        });
        const QList<QByteArray> lines = dir.read("log.log").split('\n');
        QCOMPARE(lines.size(), Logger::burst_lines + 3);  // the burst's, the note, the next, the empty end
        QVERIFY(lines.at(Logger::burst_lines - 1).endsWith(QByteArray::number(Logger::burst_lines - 1)));
        QCOMPARE(lines.at(Logger::burst_lines),
                 QStringLiteral("[2023-02-04 09:30:00] [WARNING] 日志过于频繁: 前10秒内有%1条未写入")
                     .arg(5000 - Logger::burst_lines)
                     .toUtf8());
        QCOMPARE(lines.at(Logger::burst_lines + 1), QByteArray("[2023-02-04 09:30:00] [INFO] after"));
    }

    // A logger that runs for weeks turns its own file over, and goes on writing into the new one.
    void running_logger_turns_its_file_over()
    {
        TempWorkdir dir;
        capture([&] {
            Logger logger(dir.file("log.log"), Logger::ERROR, Logger::DEBUG);
            logger.info(QStringLiteral("before"));
            // The record before it is 36 bytes long, past the limit of 10, so the file is turned
            // over between the two calls without writing megabytes.
            logger.turn_over_if_large(10);
            logger.info(QStringLiteral("after"));
        });
        QCOMPARE(dir.read("log.log.1"), QByteArray("[2023-02-04 09:30:00] [INFO] before\n"));
        QCOMPARE(dir.read("log.log"), QByteArray("[2023-02-04 09:30:00] [INFO] after\n"));
    }

    void unopenable_file_names_the_path()
    {
        TempWorkdir dir;
        // The test never creates this folder, so the constructor cannot open the file and has to
        // throw.
        const QString path = dir.file("missing-folder/log.log");
        try {
            Logger logger(path);
            // Reached only if the constructor did not throw.
            QFAIL("a log file in a missing folder was opened");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
        }
    }
};

QTEST_MAIN(TestLogger)
#include "test_logger.moc"
