// The Alt+1 hotkey: the press and release rules over sequences of key events, and the listener
// loop that applies them.
#include <QtTest>
#include <vector>

#include "thread_list/hotkey_rules.h"
#include "thread_list/keyboard_thread.h"

namespace {

struct KeyEvent {
    KeyKind key;
    bool pressed;
};

// "A+ 1+ 1- x+ A-": A is an Alt key, 1 the 1 key, x any other key; + press, - release.
std::vector<KeyEvent> parse(const QString& sequence)
{
    std::vector<KeyEvent> events;
    for (const QString& token : sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Q_ASSERT(token.size() == 2);
        const KeyKind key = token[0] == QLatin1Char('A')   ? KeyKind::alt
                            : token[0] == QLatin1Char('1') ? KeyKind::one
                                                           : KeyKind::other;
        events.push_back({key, token[1] == QLatin1Char('+')});
    }
    return events;
}

// Plays a scripted sequence and then ends as stopped, or as failed.
class ScriptedListener : public GlobalKeyListener {
public:
    ScriptedListener(const QString& sequence, Outcome outcome) : events_(parse(sequence)), outcome_(outcome) {}
    bool open(QString*) override { return true; }
    Outcome run(const Handler& handler, QString* error) override
    {
        for (const KeyEvent& e : events_)
            handler(e.key, e.pressed);
        if (outcome_ == Outcome::failed)
            *error = QStringLiteral("connection lost");
        return outcome_;
    }
    void stop() override {}

private:
    std::vector<KeyEvent> events_;
    Outcome outcome_;
};

}  // namespace

class TestHotkeyRules : public QObject {
    Q_OBJECT

private slots:
    // The flags are process-wide on purpose; each case starts from the state of a fresh process.
    void init()
    {
        hotkey::ALT = false;
        hotkey::ONE = false;
    }

    void sequences_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("fires_at");  // indices of the events that fire the hotkey

        QTest::newRow("alt then 1") << "A+ 1+ 1- A-" << QString("1");
        QTest::newRow("1 released and pressed again under alt") << "A+ 1+ 1- 1+ 1- A-" << QString("1,3");
        QTest::newRow("auto-repeated presses of 1") << "A+ 1+ 1+ 1+ 1- A-" << QString("1,2,3");
        QTest::newRow("auto-repeat as release and press pairs") << "A+ 1+ 1- 1+ 1- 1+" << QString("1,3,5");
        QTest::newRow("1 first, then alt") << "1+ A+ A- 1-" << QString("1");
        QTest::newRow("alt auto-repeat does not reuse 1") << "1+ A+ A+ A+" << QString("1");
        QTest::newRow("1 used, alt pressed again while 1 held") << "A+ 1+ A- A+" << QString("1");
        QTest::newRow("other keys between alt and 1") << "A+ x+ x- 1+" << QString("3");
        QTest::newRow("alt with other keys only") << "A+ x+ x- x+ x- A-" << QString("");
        QTest::newRow("other key released while 1 held") << "1+ x- A+" << QString("2");
        QTest::newRow("both alts, one released, then 1") << "A+ A+ A- 1+" << QString("");
        QTest::newRow("both alts, one released, alt again") << "A+ A+ A- 1+ A+" << QString("4");
        QTest::newRow("1 released before alt") << "1+ 1- A+" << QString("");
        QTest::newRow("alt released before 1") << "A+ A- 1+" << QString("");
        QTest::newRow("1 alone") << "1+ 1- 1+" << QString("");
    }
    void sequences()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, fires_at);
        QStringList fired;
        const std::vector<KeyEvent> events = parse(sequence);
        for (size_t i = 0; i < events.size(); ++i)
            if (hotkey::on_key(events[i].key, events[i].pressed))
                fired << QString::number(i);
        QCOMPARE(fired.join(QLatin1Char(',')), fires_at);
    }

    // A new listener carries on with the flags the previous one left: Alt went down under the
    // first one, 1 under the second.
    void flags_outlive_a_listener()
    {
        int triggers = 0;
        QString error;
        ScriptedListener first(QStringLiteral("A+"), GlobalKeyListener::Outcome::stopped);
        QVERIFY(keyboard_thread::listen(
            first, [&] { ++triggers; }, &error));
        QCOMPARE(triggers, 0);
        ScriptedListener second(QStringLiteral("1+ 1- 1+"), GlobalKeyListener::Outcome::stopped);
        QVERIFY(keyboard_thread::listen(
            second, [&] { ++triggers; }, &error));
        QCOMPARE(triggers, 2);
    }

    void failed_listener_is_reported()
    {
        int triggers = 0;
        QString error;
        ScriptedListener listener(QStringLiteral("A+ 1+"), GlobalKeyListener::Outcome::failed);
        QVERIFY(!keyboard_thread::listen(
            listener, [&] { ++triggers; }, &error));
        QCOMPARE(triggers, 1);  // what it saw before failing still counts
        QCOMPARE(error, QStringLiteral("connection lost"));
    }
};

QTEST_MAIN(TestHotkeyRules)
#include "test_hotkey_rules.moc"
