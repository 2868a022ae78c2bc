// The program's own options: which request a start carries, --help, and what is refused. Before the
// toolkit has read its options the others are left to it; after, each of them is an error.
#include <QtTest>

#include "util/command_line.h"

using command_line::Verb;

// QTest::addColumn and QFETCH carry their values in QVariant, so the enumeration has to be a known
// metatype before the verb column can be declared.
Q_DECLARE_METATYPE(command_line::Verb)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("error");

        QTest::newRow("no options") << QStringList() << true << Verb::none << false << QString();
        QTest::newRow("toggle") << QStringList{"--toggle"} << true << Verb::toggle << false << QString();
        QTest::newRow("show") << QStringList{"--show"} << true << Verb::show << false << QString();
        QTest::newRow("hide") << QStringList{"--hide"} << true << Verb::hide << false << QString();
        // Repeating one verb is accepted; the error of the next row needs two different ones.
        QTest::newRow("the same twice") << QStringList{"--toggle", "--toggle"} << true << Verb::toggle << false
                                        << QString();
        // With an error the verb is still filled in, here with the later of the two, so a caller
        // has to look at error before it acts on verb.
        QTest::newRow("two verbs") << QStringList{"--show", "--hide"} << true << Verb::hide << false
                                   << QStringLiteral("--toggle、--show和--hide只能选一个");
        QTest::newRow("help") << QStringList{"--help"} << true << Verb::none << true << QString();
        // Help does not displace the verb: both are reported, and the choice between them is left
        // to the caller.
        QTest::newRow("short help with a verb")
            << QStringList{"--toggle", "-h"} << true << Verb::toggle << true << QString();
        // Before the toolkit: its own options pass.
        QTest::newRow("toolkit option, lenient")
            << QStringList{"-platform", "xcb", "--toggle"} << false << Verb::toggle << false << QString();
        // After it: anything left is not an option of the toolkit, and not ours.
        QTest::newRow("typo, strict") << QStringList{"--togle"} << true << Verb::none << false
                                      << QStringLiteral("未知参数: --togle");
        // The verb read before the stray word stays in the result next to the error.
        QTest::newRow("stray word, strict")
            << QStringList{"--show", "now"} << true << Verb::show << false << QStringLiteral("未知参数: now");
        // Arguments are compared as a whole, not by prefix: "--toggle=1" sets no verb and comes
        // back entire in the message.
        QTest::newRow("verbs are whole words")
            << QStringList{"--toggle=1"} << true << Verb::none << false << QStringLiteral("未知参数: --toggle=1");
    }

    void parses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, strict);
        QFETCH(Verb, verb);
        QFETCH(bool, help);
        QFETCH(QString, error);
        // The three fields are checked in each row, so an error row also pins down what parse
        // leaves in verb and help.
        const command_line::Options options = command_line::parse(arguments, strict);
        QCOMPARE(options.verb, verb);
        QCOMPARE(options.help, help);
        QCOMPARE(options.error, error);
    }

    // --import-holidays takes the next argument as its file, whatever it looks like.
    void import_holidays_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("a file") << QStringList{"--import-holidays", "2027.txt"} << QStringLiteral("2027.txt")
                                << QString();
        // The value is consumed with its option and not read a second time: "--show" ends up as
        // the file and the verb stays none.
        QTest::newRow("a file named like an option")
            << QStringList{"--import-holidays", "--show"} << QStringLiteral("--show") << QString();
        // As the last argument the option has no value; that is an error, and the file stays
        // empty.
        QTest::newRow("no file") << QStringList{"--import-holidays"} << QString()
                                 << QStringLiteral("--import-holidays 后面要写通知的文本文件");
    }
    void import_holidays()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QString, error);
        const command_line::Options options = command_line::parse(arguments, true);
        QCOMPARE(options.import_holidays, file);
        QCOMPARE(options.verb, Verb::none);
        QCOMPARE(options.error, error);
    }

    void usage_names_every_option()
    {
        const QString usage = command_line::usage();
        // The option is also the failure message, so a failed run names the one absent from the
        // usage text.
        for (const char* option : {"--toggle", "--show", "--hide", "--import-holidays", "--help"})
            QVERIFY2(usage.contains(QLatin1String(option)), option);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
