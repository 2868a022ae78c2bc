// The compositor's focus reports: a stand-in for sway's IPC socket sends what sway sends (and what it
// never would), and the watch reports each focus change once and nothing else.
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/compositor_focus_watch.h"

namespace {

QByteArray frame(quint32 type, const QByteArray& payload)
{
    QByteArray out("i3-ipc");
    const quint32 length = quint32(payload.size());
    out.append(reinterpret_cast<const char*>(&length), 4);
    out.append(reinterpret_cast<const char*>(&type), 4);
    return out + payload;
}

const quint32 window_event = 0x80000003u;
const quint32 workspace_event = 0x80000000u;
QByteArray subscribed() { return frame(2, R"({"success": true})"); }
QByteArray focus_event()
{
    return frame(window_event, R"({"change": "focus", "container": {"id": 4, "name": "终端"}})");
}
QByteArray title_event() { return frame(window_event, R"({"change": "title", "container": {"id": 4}})"); }

}  // namespace

class TestCompositorFocusWatch : public QObject {
    Q_OBJECT

private slots:
    void reports_focus_changes_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("chunk");  // bytes per write; 0: all at once
        QTest::addColumn<int>("focus_changes");
        QTest::addColumn<QString>("end");  // part of the reason it stops; empty: it goes on

        QTest::newRow("one focus change") << subscribed() + focus_event() << 0 << 1 << QString();
        QTest::newRow("other window changes and events are no focus change")
            << subscribed() + title_event() + frame(workspace_event, R"({"change": "focus"})") << 0 << 0 << QString();
        QTest::newRow("three in one write")
            << subscribed() + focus_event() + title_event() + focus_event() + focus_event() << 0 << 3 << QString();
        QTest::newRow("byte by byte") << subscribed() + focus_event() + focus_event() << 1 << 2 << QString();
        QTest::newRow("a payload that is not JSON is passed over")
            << subscribed() + frame(window_event, "{\"change\": \"focus\"") + focus_event() << 0 << 1 << QString();
        QTest::newRow("subscription refused")
            << frame(2, R"({"success": false})") + focus_event() << 0 << 0 << QStringLiteral("拒绝");
        QTest::newRow("not the protocol") << subscribed() + QByteArray("HTTP/1.1 200 OK\r\n\r\n") + focus_event() << 0
                                          << 0 << QStringLiteral("格式不对");
        QByteArray huge("i3-ipc");
        const quint32 length = CompositorFocusWatch::max_message_bytes + 1, type = window_event;
        huge.append(reinterpret_cast<const char*>(&length), 4).append(reinterpret_cast<const char*>(&type), 4);
        QTest::newRow("a message over the limit") << subscribed() + huge << 0 << 0 << QStringLiteral("过长");
    }
    void reports_focus_changes()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, chunk);
        QFETCH(int, focus_changes);
        QFETCH(QString, end);

        QTemporaryDir dir;
        QLocalServer server;
        QVERIFY(server.listen(dir.filePath(QStringLiteral("sway-ipc.sock"))));
        CompositorFocusWatch watch(server.fullServerName());
        QSignalSpy moved(&watch, &CompositorFocusWatch::focus_moved);
        QSignalSpy ended(&watch, &CompositorFocusWatch::ended);
        QString why;
        QVERIFY2(watch.start(&why), qPrintable(why));
        QVERIFY(server.waitForNewConnection(5000));
        QLocalSocket* compositor = server.nextPendingConnection();

        // The watch asks for window and workspace events, as sway's protocol has it, and for the
        // workspaces.
        const QByteArray asked = frame(2, R"(["window", "workspace"])") + frame(1, QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(compositor->bytesAvailable(), qint64(asked.size()), 5000);
        QCOMPARE(compositor->readAll(), asked);

        for (int at = 0; at < sent.size(); at += chunk ? chunk : sent.size()) {
            compositor->write(sent.mid(at, chunk ? chunk : -1));
            compositor->flush();
            if (chunk)
                QTest::qWait(1);
        }
        if (end.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(moved.count(), focus_changes, 5000);
            QTest::qWait(100);  // and no more after
            QCOMPARE(moved.count(), focus_changes);
            QCOMPARE(ended.count(), 0);
            // The compositor ends: the watch says so, once.
            compositor->close();
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
            QVERIFY2(ended.at(0).at(0).toString().contains(end), qPrintable(ended.at(0).at(0).toString()));
            QCOMPARE(moved.count(), focus_changes);
        }
    }

    // What the outputs leave free of bars: the visible workspaces' rectangles, from the answer to
    // GET_WORKSPACES; an answer of another shape gives none, and a workspace event makes it ask again.
    void reports_the_free_areas_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<QRect>>("areas");
        QTest::newRow("a bar at the top of one output")
            << QByteArray(R"([{"num": 1, "visible": true, "focused": true, "output": "HEADLESS-1",
                          "rect": {"x": 0, "y": 30, "width": 1280, "height": 770}},
                         {"num": 2, "visible": false, "output": "HEADLESS-1",
                          "rect": {"x": 0, "y": 0, "width": 1280, "height": 800}}])")
            << QList<QRect>{QRect(0, 30, 1280, 770)};
        QTest::newRow("two outputs")
            << QByteArray(R"([{"visible": true, "rect": {"x": 0, "y": 0, "width": 1920, "height": 1050}},
                         {"visible": true, "rect": {"x": 1920, "y": 0, "width": 1280, "height": 1024}}])")
            << QList<QRect>{QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1024)};
        QTest::newRow("numbers as text, floats, absurd sizes, no rect")
            << QByteArray(R"([{"visible": true, "rect": {"x": "0", "y": 0, "width": 10, "height": 10}},
                         {"visible": true, "rect": {"x": 0.5, "y": 0, "width": 10, "height": 10}},
                         {"visible": true, "rect": {"x": 0, "y": 0, "width": 99999999999, "height": 10}},
                         {"visible": true, "rect": {"x": 0, "y": 0, "width": 0, "height": 10}},
                         {"visible": true}, {"visible": "true", "rect": {"x": 0, "y": 0, "width": 5, "height": 5}}])")
            << QList<QRect>{};
        QTest::newRow("not a list") << QByteArray(R"({"rect": {"x": 0, "y": 0, "width": 5, "height": 5}})")
                                    << QList<QRect>{};
        QTest::newRow("not JSON") << QByteArray("[{") << QList<QRect>{};
    }
    void reports_the_free_areas()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<QRect>, areas);
        QTemporaryDir dir;
        QLocalServer server;
        QVERIFY(server.listen(dir.filePath(QStringLiteral("sway-ipc.sock"))));
        CompositorFocusWatch watch(server.fullServerName());
        QSignalSpy free(&watch, &CompositorFocusWatch::free_areas);
        QString why;
        QVERIFY2(watch.start(&why), qPrintable(why));
        QVERIFY(server.waitForNewConnection(5000));
        QLocalSocket* compositor = server.nextPendingConnection();
        compositor->write(subscribed() + frame(1, answer));
        compositor->flush();
        QTRY_COMPARE_WITH_TIMEOUT(free.count(), 1, 5000);
        QCOMPARE(free.at(0).at(0).value<QList<QRect>>(), areas);

        // A workspace shown on another output: the watch asks again.
        QTRY_VERIFY_WITH_TIMEOUT(compositor->bytesAvailable() > 0 || compositor->waitForReadyRead(10), 5000);
        compositor->readAll();
        compositor->write(frame(workspace_event, R"({"change": "init"})"));
        compositor->flush();
        QTRY_VERIFY_WITH_TIMEOUT(compositor->bytesAvailable() > 0 || compositor->waitForReadyRead(10), 5000);
        QCOMPARE(compositor->readAll(), frame(1, QByteArray()));
    }

    void without_a_compositor_socket_it_says_why_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("why");
        QTest::newRow("no $SWAYSOCK") << QString() << QStringLiteral("没有合成器的IPC套接字");
        QTest::newRow("nothing at the path")
            << QStringLiteral("/nonexistent/sway-ipc.sock") << QStringLiteral("没有本用户的套接字");
        QTest::newRow("a file, not a socket")
            << QStringLiteral(VANTOR_SOURCE_DIR "/README.md") << QStringLiteral("没有本用户的套接字");
    }
    void without_a_compositor_socket_it_says_why()
    {
        QFETCH(QString, path);
        QFETCH(QString, why);
        CompositorFocusWatch watch(path);
        QString said;
        QVERIFY(!watch.start(&said));
        QVERIFY2(said.contains(why), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestCompositorFocusWatch)
#include "test_compositor_focus_watch.moc"
