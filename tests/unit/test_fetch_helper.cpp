// The fetch helper that every request runs in: what the panel and the helper say to each other, the
// helper program on its own, and the panel's side when the helper fails it (crashes, answers
// nonsense, hangs, cannot be started), waited for or alongside the event loop. The requests themselves
// are in test_http_client.
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "loopback_http_server.h"
#include "platform/fetch_wire.h"
#include "platform/http_client.h"

namespace {

fetch_wire::Request sample_request()
{
    fetch_wire::Request request;
    request.url = "http://127.0.0.1:9/a?b=c";
    request.headers = {{"Cookie", "SUB=x"}, {"X-Empty", ""}};
    request.connect_timeout_ms = 2000;
    request.total_timeout_ms = 5000;
    request.low_speed_time_s = 3;
    request.max_body_bytes = 100;
    return request;
}

fetch_wire::Reply sample_reply()
{
    fetch_wire::Reply reply;
    reply.ok = true;
    reply.status = 404;
    reply.content_type = "text/html; charset=gbk";
    reply.body = std::string("\0body\xff", 6);
    return reply;
}

// Runs get() and returns the error message it threw, or nothing when it succeeded.
std::optional<QString> failure_of(const http_client::Request& request)
{
    try {
        http_client::get(request);
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// A stand-in helper running the shell script in dir; no file at all for an empty script.
QString stand_in(const QTemporaryDir& dir, const QByteArray& script)
{
    const QString helper = dir.filePath(QStringLiteral("stand-in"));
    if (!script.isEmpty()) {
        QFile file(helper);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + script + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    return helper;
}

// True when this process has no child left, running or unwaited for.
bool no_children_left()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace

class TestFetchHelper : public QObject {
    Q_OBJECT

private slots:
    void messages_come_back_as_sent();
    void damaged_messages_are_refused_data();
    void damaged_messages_are_refused();
    void helper_refuses_a_malformed_request();
    void helper_answers_a_request();
    void failing_helper_is_reported_data();
    void failing_helper_is_reported();
    void helper_inherits_only_its_socket();
    void started_request_ends_in_one_callback_data();
    void started_request_ends_in_one_callback();
    void owner_gone_ends_the_helper_data();
    void owner_gone_ends_the_helper();
};

void TestFetchHelper::messages_come_back_as_sent()
{
    const auto request = fetch_wire::decode_request(fetch_wire::encode(sample_request()));
    QVERIFY(request.has_value());
    QCOMPARE(request->url, sample_request().url);
    QVERIFY(request->headers == sample_request().headers);
    QCOMPARE(request->connect_timeout_ms, 2000);
    QCOMPARE(request->total_timeout_ms, 5000);
    QCOMPARE(request->low_speed_time_s, 3);
    QCOMPARE(request->max_body_bytes, 100);

    const auto reply = fetch_wire::decode_reply(fetch_wire::encode(sample_reply()), 100);
    QVERIFY(reply.has_value());
    QVERIFY(reply->ok);
    QCOMPARE(reply->status, 404);
    QCOMPARE(reply->content_type, sample_reply().content_type);
    QCOMPARE(reply->body, sample_reply().body);

    fetch_wire::Reply refusal;
    refusal.error = "HTTP client: GET x failed: why";
    const auto refused = fetch_wire::decode_reply(fetch_wire::encode(refusal), 100);
    QVERIFY(refused.has_value());
    QVERIFY(!refused->ok);
    QCOMPARE(refused->error, refusal.error);
}

void TestFetchHelper::damaged_messages_are_refused_data()
{
    QTest::addColumn<bool>("is_request");
    QTest::addColumn<QByteArray>("bytes");
    const std::string request = fetch_wire::encode(sample_request());
    const std::string reply = fetch_wire::encode(sample_reply());
    // Every truncation of a whole message, so that no field is read past the end.
    for (std::size_t size = 0; size < request.size(); ++size)
        QTest::addRow("request cut to %zu bytes", size) << true << QByteArray::fromStdString(request.substr(0, size));
    for (std::size_t size = 0; size < reply.size(); ++size)
        QTest::addRow("reply cut to %zu bytes", size) << false << QByteArray::fromStdString(reply.substr(0, size));
    QTest::newRow("request with a byte left over") << true << QByteArray::fromStdString(request + 'x');
    QTest::newRow("reply with a byte left over") << false << QByteArray::fromStdString(reply + 'x');

    fetch_wire::Reply large = sample_reply();
    large.body = std::string(101, 'a');
    QTest::newRow("body over the request's cap") << false << QByteArray::fromStdString(fetch_wire::encode(large));
    fetch_wire::Request crowded = sample_request();
    crowded.headers.assign(fetch_wire::max_header_count + 1, {"A", "b"});
    QTest::newRow("too many headers") << true << QByteArray::fromStdString(fetch_wire::encode(crowded));
    fetch_wire::Request long_url = sample_request();
    long_url.url.assign(fetch_wire::max_text_bytes + 1, 'a');
    QTest::newRow("address over its cap") << true << QByteArray::fromStdString(fetch_wire::encode(long_url));
    std::string negative = reply;
    negative.replace(4 + 8 + 8, 8, std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8));
    QTest::newRow("negative length") << false << QByteArray::fromStdString(negative);
    std::string flag = reply;
    flag[4] = 2;
    QTest::newRow("neither ok nor failed") << false << QByteArray::fromStdString(flag);
    QTest::newRow("reply tag on a request") << true << QByteArray::fromStdString(reply);
}

void TestFetchHelper::damaged_messages_are_refused()
{
    QFETCH(bool, is_request);
    QFETCH(QByteArray, bytes);
    if (is_request)
        QVERIFY(!fetch_wire::decode_request(bytes.toStdString()).has_value());
    else
        QVERIFY(!fetch_wire::decode_reply(bytes.toStdString(), 100).has_value());
}

void TestFetchHelper::helper_refuses_a_malformed_request()
{
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vantor-fetch"), QStringList());
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    helper.write("GET / HTTP/1.1\r\n\r\n");
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitCode(), 2);
    const auto reply = fetch_wire::decode_reply(helper.readAllStandardOutput().toStdString(), 0);
    QVERIFY(reply.has_value());
    QVERIFY(!reply->ok);
    QCOMPARE(reply->error, "fetch helper: the request is malformed");
}

void TestFetchHelper::helper_answers_a_request()
{
    LoopbackHttpServer server;
    LoopbackResponse answer;
    answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    answer.body = "seven days";
    server.set_response(QStringLiteral("/holidays"), answer);
    fetch_wire::Request request = sample_request();
    request.url = (server.base_url() + QStringLiteral("/holidays")).toStdString();

    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vantor-fetch"), QStringList());
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    helper.write(QByteArray::fromStdString(fetch_wire::encode(request)));
    helper.closeWriteChannel();
    // The loopback server answers on this thread's event loop.
    QTRY_COMPARE_WITH_TIMEOUT(helper.state(), QProcess::NotRunning, 10000);
    QCOMPARE(helper.exitCode(), 0);
    const auto reply = fetch_wire::decode_reply(helper.readAllStandardOutput().toStdString(), 100);
    QVERIFY(reply.has_value());
    QVERIFY2(reply->ok, reply->error.c_str());
    QCOMPARE(reply->status, 200);
    QCOMPARE(reply->body, "seven days");
    QCOMPARE(reply->content_type, "text/plain; charset=utf-8");
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().headers.value("cookie"), QByteArray("SUB=x"));
}

void TestFetchHelper::failing_helper_is_reported_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("max_ms");
    QTest::newRow("crashes") << QByteArray("cat >/dev/null; kill -SEGV $$") << "ended by signal 11 without an answer"
                             << 3000;
    QTest::newRow("exits without a word") << QByteArray("exit 7") << "exited with code 7 without an answer" << 3000;
    QTest::newRow("answers nonsense") << QByteArray("cat >/dev/null; echo 200 OK") << "answer is garbled" << 3000;
    QTest::newRow("answers half a reply")
        << QByteArray("cat >/dev/null; printf 'VFR1\\001\\000\\000\\000\\000\\000\\000\\000'") << "answer is garbled"
        << 3000;
    // Holds the socket open and says nothing: ended at the request's time-out and a grace.
    QTest::newRow("hangs") << QByteArray("exec sleep 60") << "timed out" << 15000;
    QTest::newRow("cannot be started") << QByteArray() << "cannot start the fetch helper" << 3000;
}

void TestFetchHelper::failing_helper_is_reported()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, expected);
    QFETCH(int, max_ms);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString helper = dir.filePath(QStringLiteral("stand-in"));
    if (!script.isEmpty()) {
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    http_client::Request request;
    request.fetch_helper = helper;
    request.url = QStringLiteral("http://127.0.0.1:9/x");
    request.total_timeout_ms = 300;

    QElapsedTimer timer;
    timer.start();
    const auto failure = failure_of(request);
    const qint64 elapsed = timer.elapsed();
    QVERIFY(failure.has_value());
    QVERIFY2(failure->startsWith(QStringLiteral("HTTP client: GET http://127.0.0.1:9/x ")), qPrintable(*failure));
    QVERIFY2(failure->contains(expected), qPrintable(*failure));
    QVERIFY2(elapsed < max_ms, qPrintable(QString::number(elapsed)));
    QVERIFY(no_children_left());
}

void TestFetchHelper::helper_inherits_only_its_socket()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An open file of the panel without close-on-exec, as a library might leave one.
    const int leaky =
        ::open(QFile::encodeName(dir.filePath(QStringLiteral("leaky"))).constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(leaky >= 0);
    const QString listing = dir.filePath(QStringLiteral("fds"));
    const QString helper = dir.filePath(QStringLiteral("stand-in"));
    QFile file(helper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\nls /proc/self/fd > '%1'\ncat >/dev/null\n").arg(listing).toUtf8());
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    http_client::Request request;
    request.fetch_helper = helper;
    request.url = QStringLiteral("http://127.0.0.1:9/x");
    const auto failure = failure_of(request);
    ::close(leaky);
    QVERIFY(failure.has_value());  // the stand-in answers nothing
    QFile fds(listing);
    QVERIFY(fds.open(QIODevice::ReadOnly));
    // Standard input (the socket), output (the listing), standard error, and the folder ls reads.
    QCOMPARE(QString::fromUtf8(fds.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({"0", "1", "2", "3"}));
}

// Every way a request can end, started alongside the event loop: start() returns at once, the loop
// keeps running while the helper works, and exactly one callback comes, in time, with nothing left
// running afterwards.
void TestFetchHelper::started_request_ends_in_one_callback_data()
{
    QTest::addColumn<QByteArray>("script");  // a stand-in helper; "real" for vantor-fetch
    QTest::addColumn<QString>("target");     // on the loopback server
    QTest::addColumn<QString>("expected");   // the body, or a part of the failure
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("max_ms");
    QTest::newRow("answers") << QByteArray("real") << "/ok"
                             << "fine" << true << 3000;
    QTest::newRow("server never answers") << QByteArray("real") << "/silent"
                                          << "timed out" << false << 3000;
    QTest::newRow("nothing listens") << QByteArray("real") << "refused"
                                     << "Couldn't connect" << false << 3000;
    QTest::newRow("helper crashes") << QByteArray("cat >/dev/null; kill -SEGV $$") << "/ok"
                                    << "ended by signal 11 without an answer" << false << 3000;
    QTest::newRow("helper exits without a word") << QByteArray("exit 7") << "/ok"
                                                 << "exited with code 7 without an answer" << false << 3000;
    QTest::newRow("helper answers nonsense") << QByteArray("cat >/dev/null; echo 200 OK") << "/ok"
                                             << "answer is garbled" << false << 3000;
    QTest::newRow("helper never reads nor answers") << QByteArray("exec sleep 60") << "/ok"
                                                    << "gave no answer within 5300 ms" << false << 8000;
    QTest::newRow("helper answers and stays") << QByteArray("cat >/dev/null; exec 1>&- 0<&-; exec sleep 60") << "/ok"
                                              << "without an answer" << false << 8000;
    QTest::newRow("helper cannot start") << QByteArray() << "/ok"
                                         << "cannot start the fetch helper" << false << 3000;
    QTest::newRow("not a web address") << QByteArray("real") << "file"
                                       << "not an absolute http(s) address" << false << 3000;
}

void TestFetchHelper::started_request_ends_in_one_callback()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    QFETCH(bool, ok);
    QFETCH(int, max_ms);
    LoopbackHttpServer server;
    server.set_response(QStringLiteral("/ok"), {200, "fine", {{"Content-Type", "text/plain"}}});
    LoopbackResponse silent;
    silent.delay_ms = 60000;
    server.set_response(QStringLiteral("/silent"), silent);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    http_client::Request request;
    if (script != "real")
        request.fetch_helper = stand_in(dir, script);
    request.url = target == QLatin1String("refused") ? QStringLiteral("http://127.0.0.1:9/x")
                  : target == QLatin1String("file")  ? QStringLiteral("file:///etc/passwd")
                                                     : server.base_url() + target;
    request.connect_timeout_ms = 1000;
    request.total_timeout_ms = 300;
    QObject owner;
    QList<http_client::Result> results;
    int loop_turns = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&loop_turns] { ++loop_turns; });
    turns.start(20);

    QElapsedTimer timer;
    timer.start();
    http_client::start(request, &owner, [&results](const http_client::Result& result) { results << result; });
    const qint64 returned_after = timer.elapsed();
    // Starting the helper takes milliseconds; a loaded machine may stretch that, never to the seconds
    // that the slow rows take to end.
    QVERIFY2(returned_after < 1000, qPrintable(QString::number(returned_after)));
    QVERIFY(results.isEmpty());  // never from inside start()
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, max_ms + 2000);
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < max_ms, qPrintable(QString::number(elapsed)));
    // The event loop ran all along: the 20 ms timer fired through the wait.
    QVERIFY2(loop_turns >= elapsed / 20 / 3,
             qPrintable(QStringLiteral("%1 turns in %2 ms").arg(loop_turns).arg(elapsed)));
    QCOMPARE(results.first().ok(), ok);
    if (ok)
        QCOMPARE(QString::fromUtf8(results.first().value().body), expected);
    else
        QVERIFY2(results.first().error().contains(expected), qPrintable(results.first().error()));
    QVERIFY(no_children_left());
    // The Fetch goes once the callback has run; nothing more comes.
    QTRY_COMPARE(owner.children().size(), 0);
    QTest::qWait(300);
    QCOMPARE(results.size(), 1);
}

// The object a request belongs to goes while the request waits: the helper is ended and waited for at
// once, and the callback never comes.
void TestFetchHelper::owner_gone_ends_the_helper_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("server never answers") << QByteArray("real");
    QTest::newRow("helper never reads nor answers") << QByteArray("exec sleep 60");
}

void TestFetchHelper::owner_gone_ends_the_helper()
{
    QFETCH(QByteArray, script);
    LoopbackHttpServer server;
    LoopbackResponse silent;
    silent.delay_ms = 60000;
    server.set_response(QStringLiteral("/silent"), silent);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    http_client::Request request;
    if (script != "real")
        request.fetch_helper = stand_in(dir, script);
    request.url = server.base_url() + QStringLiteral("/silent");
    request.total_timeout_ms = 20000;

    int callbacks = 0;
    auto owner = std::make_unique<QObject>();
    QPointer<http_client::Fetch> fetch =
        http_client::start(request, owner.get(), [&callbacks](const http_client::Result&) { ++callbacks; });
    QVERIFY(fetch);
    // The request reaches the server (or the stand-in is running) before its owner goes.
    if (script == "real")
        QTRY_COMPARE(server.requests().size(), 1);
    else
        QTest::qWait(200);
    QVERIFY(!no_children_left());
    QElapsedTimer timer;
    timer.start();
    owner.reset();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!fetch);
    QVERIFY(no_children_left());
    QTest::qWait(300);
    QCOMPARE(callbacks, 0);
}

QTEST_MAIN(TestFetchHelper)
#include "test_fetch_helper.moc"
