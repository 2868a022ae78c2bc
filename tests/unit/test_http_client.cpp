// The HTTP client against a loopback server, and the service settings that point it somewhere.
#include <QElapsedTimer>
#include <QTextCodec>
#include <QtTest>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "config/service_settings.h"
#include "loopback_http_server.h"
#include "platform/http_client.h"

using http_client::Request;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;
using QueryList = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(HeaderList)
Q_DECLARE_METATYPE(QueryList)

namespace {

Request request_for(const LoopbackHttpServer& server, const QString& path)
{
    Request request;
    request.url = server.base_url() + path;
    request.connect_timeout_ms = 2000;
    request.total_timeout_ms = 5000;
    return request;
}

// Runs get() and returns the error message it threw, or nothing when it succeeded.
std::optional<QString> failure_of(const Request& request)
{
    try {
        http_client::get(request);
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

}  // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void status_and_body_data();
    void status_and_body();
    void query_is_appended_and_encoded_data();
    void query_is_appended_and_encoded();
    void headers_are_sent_as_given();
    void header_with_line_break_is_refused();
    void text_follows_declared_charset_data();
    void text_follows_declared_charset();
    void json_keeps_key_order_and_rejects_invalid();
    void redirects_are_followed_and_limited();
    void refused_connection_fails();
    void total_timeout_ends_a_slow_answer();
    void low_speed_timeout_ends_a_stalled_body();
    void request_without_any_timeout_is_refused();
    void body_over_cap_fails_data();
    void body_over_cap_fails();
    void dropped_connection_fails();
    void address_without_base_fails_data();
    void address_without_base_fails();
    void server_stops_while_an_answer_is_delayed();
    void settings_come_from_environment_data();
    void settings_come_from_environment();
};

void TestHttpClient::status_and_body_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("ok") << 200 << QByteArray("hello");
    QTest::newRow("empty body") << 200 << QByteArray();
    QTest::newRow("not found is an answer, not an error") << 404 << QByteArray("missing");
    QTest::newRow("server error is an answer, not an error") << 500 << QByteArray("{\"error\": 1}");
    QTest::newRow("binary") << 200 << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
}

void TestHttpClient::status_and_body()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    LoopbackHttpServer server;
    LoopbackResponse answer;
    answer.status = status;
    answer.body = body;
    answer.headers = {{"Content-Type", "application/octet-stream"}};
    server.set_response(QStringLiteral("/thing"), answer);

    const http_client::Response response = http_client::get(request_for(server, QStringLiteral("/thing")));
    QCOMPARE(response.status, long(status));
    QCOMPARE(response.body, body);
    QCOMPARE(response.content_type, QByteArray("application/octet-stream"));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).method, QByteArray("GET"));
}

void TestHttpClient::query_is_appended_and_encoded_data()
{
    using Query = QueryList;
    QTest::addColumn<QString>("path");
    QTest::addColumn<Query>("query");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("commas stay") << "/api/dm-jiejiari" << Query{{"date", "2023-12-31,2024-01-01,2024-01-02"}}
                                 << QByteArray("/api/dm-jiejiari?date=2023-12-31,2024-01-01,2024-01-02");
    QTest::newRow("separators and blanks are encoded")
        << "/s" << Query{{"q", "a b&c=d+e#f"}, {"k", "v"}} << QByteArray("/s?q=a%20b%26c%3Dd%2Be%23f&k=v");
    QTest::newRow("utf-8 is percent-encoded") << "/s" << Query{{"q", "热搜"}} << QByteArray("/s?q=%E7%83%AD%E6%90%9C");
    QTest::newRow("existing query is extended")
        << "/s?cate=realtimehot" << Query{{"page", "1"}} << QByteArray("/s?cate=realtimehot&page=1");
    QTest::newRow("no query, no question mark") << "/plain" << Query{} << QByteArray("/plain");
}

void TestHttpClient::query_is_appended_and_encoded()
{
    QFETCH(QString, path);
    QFETCH(QueryList, query);
    QFETCH(QByteArray, target);
    LoopbackHttpServer server;
    Request request = request_for(server, path);
    request.query = query;
    http_client::get(request);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).target, target);
}

void TestHttpClient::headers_are_sent_as_given()
{
    LoopbackHttpServer server;
    Request request = request_for(server, QStringLiteral("/h"));
    request.headers = {{"User-Agent", "Mozilla/5.0 test"}, {"Cookie", "SUB=abc; SUBP=def"}, {"X-Empty", ""}};
    http_client::get(request);
    const auto headers = server.requests().value(0).headers;
    QCOMPARE(headers.value("user-agent"), QByteArray("Mozilla/5.0 test"));
    QCOMPARE(headers.value("cookie"), QByteArray("SUB=abc; SUBP=def"));
    QVERIFY(headers.contains("x-empty"));
    QCOMPARE(headers.value("x-empty"), QByteArray());
}

void TestHttpClient::header_with_line_break_is_refused()
{
    LoopbackHttpServer server;
    Request request = request_for(server, QStringLiteral("/h"));
    request.headers = {{"Cookie", "SUB=a\r\nX-Injected: 1"}};
    QVERIFY(failure_of(request).has_value());
    QVERIFY(server.requests().isEmpty());
}

void TestHttpClient::text_follows_declared_charset_data()
{
    QTest::addColumn<QByteArray>("content_type");
    QTest::addColumn<QByteArray>("body");
    const QString text = QStringLiteral("今天:   调休日");
    QTest::newRow("none declared means UTF-8") << QByteArray() << text.toUtf8();
    QTest::newRow("declared UTF-8") << QByteArray("text/html; charset=utf-8") << text.toUtf8();
    QTest::newRow("declared GBK") << QByteArray("text/html;charset=GBK")
                                  << QTextCodec::codecForName("GBK")->fromUnicode(text);
    QTest::newRow("quoted charset") << QByteArray("text/plain; charset=\"GB18030\"")
                                    << QTextCodec::codecForName("GB18030")->fromUnicode(text);
    QTest::newRow("unknown charset falls back to UTF-8")
        << QByteArray("text/plain; charset=x-nonsense") << text.toUtf8();
}

void TestHttpClient::text_follows_declared_charset()
{
    QFETCH(QByteArray, content_type);
    QFETCH(QByteArray, body);
    LoopbackHttpServer server;
    LoopbackResponse answer;
    answer.body = body;
    if (!content_type.isEmpty())
        answer.headers = {{"Content-Type", content_type}};
    server.set_response(QStringLiteral("/t"), answer);
    QCOMPARE(http_client::get(request_for(server, QStringLiteral("/t"))).text(), QStringLiteral("今天:   调休日"));
}

void TestHttpClient::json_keeps_key_order_and_rejects_invalid()
{
    LoopbackHttpServer server;
    LoopbackResponse good;
    good.body = QStringLiteral(R"({"zeta": 1, "alpha": {"info": "工作日"}, "mid": [1, 2]})").toUtf8();
    good.headers = {{"Content-Type", "application/json"}};
    server.set_response(QStringLiteral("/good"), good);
    LoopbackResponse gbk;
    gbk.body = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral(R"({"info": "休息日"})"));
    gbk.headers = {{"Content-Type", "application/json; charset=gbk"}};
    server.set_response(QStringLiteral("/gbk"), gbk);
    LoopbackResponse bad;
    bad.body = "<html>busy</html>";
    server.set_response(QStringLiteral("/bad"), bad);

    const nlohmann::ordered_json json = http_client::get(request_for(server, QStringLiteral("/good"))).json();
    QStringList keys;
    for (const auto& item : json.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, QStringList({"zeta", "alpha", "mid"}));
    QCOMPARE(QString::fromStdString(json["alpha"]["info"].get<std::string>()), QStringLiteral("工作日"));

    const nlohmann::ordered_json converted = http_client::get(request_for(server, QStringLiteral("/gbk"))).json();
    QCOMPARE(QString::fromStdString(converted["info"].get<std::string>()), QStringLiteral("休息日"));

    const http_client::Response response = http_client::get(request_for(server, QStringLiteral("/bad")));
    QVERIFY_EXCEPTION_THROWN(response.json(), std::runtime_error);
}

void TestHttpClient::redirects_are_followed_and_limited()
{
    LoopbackHttpServer server;
    LoopbackResponse moved;
    moved.status = 302;
    moved.headers = {{"Location", "/new?x=1"}};
    server.set_response(QStringLiteral("/old"), moved);
    LoopbackResponse target;
    target.body = "arrived";
    server.set_response(QStringLiteral("/new"), target);
    LoopbackResponse loop;
    loop.status = 301;
    loop.headers = {{"Location", "/loop"}};
    server.set_response(QStringLiteral("/loop"), loop);

    const http_client::Response response = http_client::get(request_for(server, QStringLiteral("/old")));
    QCOMPARE(response.status, 200L);
    QCOMPARE(response.body, QByteArray("arrived"));
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(1).target, QByteArray("/new?x=1"));

    QVERIFY(failure_of(request_for(server, QStringLiteral("/loop"))).has_value());
    QVERIFY(server.requests().size() < 2 + 20);
}

void TestHttpClient::refused_connection_fails()
{
    QString url;
    {
        LoopbackHttpServer gone;
        url = gone.base_url() + QStringLiteral("/x");
    }
    Request request;
    request.url = url;
    request.connect_timeout_ms = 2000;
    QElapsedTimer timer;
    timer.start();
    const auto failure = failure_of(request);
    QVERIFY(failure.has_value());
    QVERIFY2(failure->contains(url), qPrintable(*failure));
    QVERIFY(timer.elapsed() < 2000);
}

void TestHttpClient::total_timeout_ends_a_slow_answer()
{
    LoopbackHttpServer server;
    LoopbackResponse slow;
    slow.delay_ms = 10000;
    slow.body = "late";
    server.set_response(QStringLiteral("/slow"), slow);
    Request request = request_for(server, QStringLiteral("/slow"));
    request.total_timeout_ms = 300;
    QElapsedTimer timer;
    timer.start();
    const auto failure = failure_of(request);
    QVERIFY(failure.has_value());
    QVERIFY2(failure->contains(QStringLiteral("timed out")), qPrintable(*failure));
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

void TestHttpClient::low_speed_timeout_ends_a_stalled_body()
{
    LoopbackHttpServer server;
    LoopbackResponse stalled;
    stalled.body = QByteArray(1000, 'a');
    stalled.stall_after_bytes = 10;
    server.set_response(QStringLiteral("/stall"), stalled);
    Request request = request_for(server, QStringLiteral("/stall"));
    request.total_timeout_ms = 0;
    request.low_speed_time_s = 1;
    QElapsedTimer timer;
    timer.start();
    const auto failure = failure_of(request);
    QVERIFY(failure.has_value());
    QVERIFY2(failure->contains(QStringLiteral("timed out")), qPrintable(*failure));
    // libcurl averages the rate over a few seconds, so the stall is noticed some seconds late.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
}

void TestHttpClient::request_without_any_timeout_is_refused()
{
    LoopbackHttpServer server;
    Request request = request_for(server, QStringLiteral("/x"));
    request.total_timeout_ms = 0;
    request.low_speed_time_s = 0;
    QVERIFY(failure_of(request).has_value());
    QVERIFY(server.requests().isEmpty());
}

void TestHttpClient::body_over_cap_fails_data()
{
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<int>("body_size");
    QTest::addColumn<bool>("fails");
    QTest::newRow("declared length over cap") << HeaderList{} << 4097 << true;
    QTest::newRow("chunked body over cap") << HeaderList{{"Transfer-Encoding", "chunked"}} << 200000 << true;
    QTest::newRow("exactly at cap") << HeaderList{} << 4096 << false;
    QTest::newRow("chunked exactly at cap") << HeaderList{{"Transfer-Encoding", "chunked"}} << 4096 << false;
}

void TestHttpClient::body_over_cap_fails()
{
    QFETCH(HeaderList, headers);
    QFETCH(int, body_size);
    QFETCH(bool, fails);
    LoopbackHttpServer server;
    LoopbackResponse big;
    big.body = QByteArray(body_size, 'z');
    big.headers = headers;
    server.set_response(QStringLiteral("/big"), big);
    Request request = request_for(server, QStringLiteral("/big"));
    request.max_body_bytes = 4096;
    const auto failure = failure_of(request);
    QCOMPARE(failure.has_value(), fails);
    if (fails)
        QVERIFY2(failure->contains(QStringLiteral("larger than 4096 bytes")), qPrintable(*failure));
    else
        QCOMPARE(http_client::get(request).body.size(), body_size);
}

void TestHttpClient::dropped_connection_fails()
{
    LoopbackHttpServer server;
    LoopbackResponse dropped;
    dropped.drop = true;
    server.set_response(QStringLiteral("/drop"), dropped);
    QVERIFY(failure_of(request_for(server, QStringLiteral("/drop"))).has_value());
    QCOMPARE(server.requests().size(), 1);
}

void TestHttpClient::address_without_base_fails_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty base") << QStringLiteral("/api/dm-jiejiari");
    QTest::newRow("nothing at all") << QString();
    QTest::newRow("host without scheme") << QStringLiteral("www.example.invalid/api");
    QTest::newRow("other scheme") << QStringLiteral("file:///etc/hostname");
}

void TestHttpClient::address_without_base_fails()
{
    QFETCH(QString, url);
    Request request;
    request.url = url;
    const auto failure = failure_of(request);
    QVERIFY(failure.has_value());
    QVERIFY2(failure->contains(QStringLiteral("base address")), qPrintable(*failure));
}

void TestHttpClient::server_stops_while_an_answer_is_delayed()
{
    auto server = std::make_unique<LoopbackHttpServer>();
    LoopbackResponse slow;
    slow.delay_ms = 30000;
    server->set_response(QStringLiteral("/slow"), slow);
    Request request = request_for(*server, QStringLiteral("/slow"));
    request.total_timeout_ms = 20000;
    auto pending = std::async(std::launch::async, [request] { return failure_of(request); });
    QTRY_COMPARE(server->requests().size(), 1);

    QElapsedTimer timer;
    timer.start();
    server.reset();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(pending.get().has_value());  // the connection closed without an answer
}

void TestHttpClient::settings_come_from_environment_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("default_value");
    QTest::addColumn<bool>("secret");
    QTest::newRow("weather page") << QByteArray("VANTOR_WEATHER_PAGE_BASE") << "http://www.weather.com.cn" << false;
    QTest::newRow("content api") << QByteArray("VANTOR_CONTENT_API_BASE") << "" << false;
    QTest::newRow("hot search") << QByteArray("VANTOR_HOT_SEARCH_BASE") << "https://s.weibo.com" << false;
    QTest::newRow("calendar image") << QByteArray("VANTOR_CALENDAR_IMAGE_API_BASE") << "" << false;
    QTest::newRow("news fallback") << QByteArray("VANTOR_NEWS_IMAGE_FALLBACK_BASE") << "" << false;
    QTest::newRow("daily image api") << QByteArray("VANTOR_DAILY_IMAGE_API_BASE") << "https://cn.bing.com" << false;
    QTest::newRow("daily image file") << QByteArray("VANTOR_DAILY_IMAGE_FILE_BASE") << "https://cn.bing.com" << false;
    QTest::newRow("holiday year files") << QByteArray("VANTOR_HOLIDAY_YEAR_BASE") << "" << false;
    QTest::newRow("sub token") << QByteArray("VANTOR_HOT_SEARCH_SUB") << "" << true;
    QTest::newRow("subp token") << QByteArray("VANTOR_HOT_SEARCH_SUBP") << "" << true;
}

void TestHttpClient::settings_come_from_environment()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, default_value);
    QFETCH(bool, secret);
    const std::map<QByteArray, QString (*)()> accessors = {
        {"VANTOR_WEATHER_PAGE_BASE", &service_settings::weather_page_base},
        {"VANTOR_CONTENT_API_BASE", &service_settings::content_api_base},
        {"VANTOR_HOT_SEARCH_BASE", &service_settings::hot_search_base},
        {"VANTOR_CALENDAR_IMAGE_API_BASE", &service_settings::calendar_image_api_base},
        {"VANTOR_NEWS_IMAGE_FALLBACK_BASE", &service_settings::news_image_fallback_base},
        {"VANTOR_DAILY_IMAGE_API_BASE", &service_settings::daily_image_api_base},
        {"VANTOR_DAILY_IMAGE_FILE_BASE", &service_settings::daily_image_file_base},
        {"VANTOR_HOLIDAY_YEAR_BASE", &service_settings::holiday_year_base},
        {"VANTOR_HOT_SEARCH_SUB", &service_settings::hot_search_sub},
        {"VANTOR_HOT_SEARCH_SUBP", &service_settings::hot_search_subp},
    };
    const auto read = accessors.at(variable);
    const service_settings::Setting* entry = nullptr;
    for (const auto& setting : service_settings::all())
        if (variable == setting.env_var)
            entry = &setting;
    QVERIFY(entry);
    QCOMPARE(entry->secret, secret);

    qunsetenv(variable.constData());
    QCOMPARE(read(), default_value);
    qputenv(variable.constData(), "http://127.0.0.1:9/base/");
    QCOMPARE(read(), QStringLiteral("http://127.0.0.1:9/base/"));  // read at each call, kept as written
    qputenv(variable.constData(), "");
    QCOMPARE(read(), QString());  // set but empty: no silent fall-back to the public service
    qunsetenv(variable.constData());
}

QTEST_MAIN(TestHttpClient)
#include "test_http_client.moc"
