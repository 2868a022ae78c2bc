// The service settings: what a person may type for an address or a token, how it is stored, the window
// that shows, checks and stores them, and how the content buttons point to it when an address is empty.
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "config/json_file.h"
#include "config/service_settings.h"
#include "loopback_http_server.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "service_setting_window.h"
#include "widgets/message_box.h"
#include "workdir.h"

using service_settings::Id;

// QTest::addColumn and QFETCH carry each value in a QVariant, so the type of the "answer" column
// has to be registered as a metatype. The macro specializes a Qt template and therefore stands at
// global scope, before the first use.
Q_DECLARE_METATYPE(LoopbackResponse)

namespace {

// JSON written with single quotes (moc cannot read raw string literals).
QByteArray dq(QByteArray single_quoted) { return single_quoted.replace('\'', '"'); }

// The variables that init() clears before each test. One that is set wins over the file and the
// default, so a value inherited from the shell would change what the tests see. A new setting with
// its own variable belongs here too.
const char* const address_variables[] = {
    "VANTOR_WEATHER_PAGE_BASE",       "VANTOR_CONTENT_API_BASE",         "VANTOR_HOT_SEARCH_BASE",
    "VANTOR_CALENDAR_IMAGE_API_BASE", "VANTOR_NEWS_IMAGE_FALLBACK_BASE", "VANTOR_DAILY_IMAGE_API_BASE",
    "VANTOR_DAILY_IMAGE_FILE_BASE",   "VANTOR_HOLIDAY_YEAR_BASE",        "VANTOR_HOT_SEARCH_SUB",
    "VANTOR_HOT_SEARCH_SUBP",
};

void unset_all_variables()
{
    for (const char* name : address_variables)
        qunsetenv(name);
}

// Only the status, the body and the content type are given here. A test that wants a slow answer
// sets delay_ms on the returned value.
LoopbackResponse json_answer(const QByteArray& body, int status = 200)
{
    return {status, body, {{"Content-Type", "application/json"}}};
}

// Returns JSON null when the file cannot be opened, so a caller that does not know whether the
// file exists has to ask is_object() before value(), which throws on null. Content that is not
// JSON makes parse() throw.
nlohmann::ordered_json stored_file()
{
    QFile file(service_settings::file_path());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    return nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
}

}  // namespace

class TestServiceSettings : public QObject {
    Q_OBJECT

    QList<RecordedBox> boxes;
    // Started once and used by all the tests, so each row and test answers under its own path
    // prefix and does not meet the answer of another.
    std::unique_ptr<LoopbackHttpServer> server;

private slots:
    void initTestCase()
    {
        server = std::make_unique<LoopbackHttpServer>();
        clock_source::set_for_tests([] { return QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0)); });
    }
    void init()
    {
        unset_all_variables();
        boxes.clear();
        record_boxes(&boxes);
        message_box::set_recorded_offer_taken(false);
    }
    void cleanupTestCase() { reset_panel_seams(); }

    // ---- What may be stored ----

    void typed_values_data()
    {
        // When "problem" is empty the value must be accepted and its normalized form equal
        // "stored". Otherwise the value must be refused, and "stored" is not looked at.
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");  // a part of the problem's text, "" when it may be stored
        QTest::addColumn<QString>("stored");
        const int content = int(Id::content_api);
        const int token = int(Id::sub);
        QTest::newRow("https") << content << "https://api.example.org"
                               << ""
                               << "https://api.example.org";
        // Both the blanks around the address and its last slash go, while the port and the prefix
        // /mirror stay. Paths such as /api/dm-qiaomen are put behind the base, so a slash left at
        // its end would be doubled.
        QTest::newRow("http with port and prefix, trailing / and blanks dropped")
            << content << "  http://127.0.0.1:8080/mirror/ "
            << ""
            << "http://127.0.0.1:8080/mirror";
        // Empty is a valid choice, not a mistake: it is how a person switches a service off again.
        QTest::newRow("empty: not set") << content << ""
                                        << ""
                                        << "";
        QTest::newRow("file:") << content << "file:///etc/passwd"
                               << "http:// 或 https://"
                               << "";
        QTest::newRow("javascript:") << content << "javascript:alert(1)"
                                     << "http:// 或 https://"
                                     << "";
        QTest::newRow("ftp:") << content << "ftp://files.example.org"
                              << "http:// 或 https://"
                              << "";
        QTest::newRow("no scheme") << content << "api.example.org"
                                   << "http:// 或 https://"
                                   << "";
        QTest::newRow("no host") << content << "https://"
                                 << "主机名"
                                 << "";
        // The break is in the middle of the text, so dropping the blanks at both ends would not
        // remove it; it has to be refused.
        QTest::newRow("line break") << content << "https://a.example.org\nX-Injected: 1"
                                    << "换行"
                                    << "";
        // A request path is put behind the address. After "?key=1" it would become part of the
        // query instead of the path.
        QTest::newRow("query") << content << "https://a.example.org/?key=1"
                               << "?"
                               << "";
        // 22 characters up to the slash and 2000 more make 2022. The row shows that this length is
        // past the limit, not where the limit lies.
        QTest::newRow("too long") << content << "https://a.example.org/" + QString(2000, QLatin1Char('a')) << "太长"
                                  << "";
        QTest::newRow("token") << token << "_2A25abc-DEF"
                               << ""
                               << "_2A25abc-DEF";
        // A semicolon separates the pairs of a Cookie header, so this one text would read there as
        // two cookies.
        QTest::newRow("token with ;") << token << "abc; SUBP=x"
                                      << "分号"
                                      << "";
        QTest::newRow("token with a line break") << token << "abc\r\ncookie: x"
                                                 << "换行"
                                                 << "";
        // The rules depend on the kind of setting: a text without a scheme is refused as an
        // address but is a fine token.
        QTest::newRow("token is no address") << token << "not-an-address"
                                             << ""
                                             << "not-an-address";
    }
    void typed_values()
    {
        QFETCH(int, setting);
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(QString, stored);
        const service_settings::Setting& s = service_settings::setting(Id(setting));
        // An empty result means that the value may be stored. normalized() is asked only then, so
        // the test says nothing about its result for a refused value.
        const QString found = service_settings::problem_with(s, typed);
        if (problem.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found));
            QCOMPARE(service_settings::normalized(s, typed), stored);
        } else {
            QVERIFY2(found.contains(problem), qPrintable(found));
        }
    }

    // Storing keeps what the file holds besides the values given, for the owner only; a refused value
    // leaves the whole file as it was.
    void store_keeps_the_rest_and_refuses_whole()
    {
        TempWorkdir dir;
        // Three cases in one file: a known key that the store below does not name, the key it
        // replaces, and a key that is no setting at all.
        dir.write(QStringLiteral("config/service_setting.json"),
                  dq("{'weather_page_base': 'http://w.example.org', 'content_api_base': '', 'extra': 'kept'}"));
        service_settings::store({{"content_api_base", "https://c.example.org/"}});
        nlohmann::ordered_json file = stored_file();
        QCOMPARE(file.value("content_api_base", ""), std::string("https://c.example.org"));
        QCOMPARE(file.value("weather_page_base", ""), std::string("http://w.example.org"));
        QCOMPARE(file.value("extra", ""), std::string("kept"));
        const QFile::Permissions permissions = QFile::permissions(service_settings::file_path());
        QVERIFY(permissions & QFile::ReadOwner);
        // No right may be left to the group or to others, because the same file holds the tokens.
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));

        const QByteArray before = dir.read(QStringLiteral("config/service_setting.json"));
        // The good value comes first on purpose. Code that checked and wrote one value after the
        // other would have changed weather_page_base before it met the refused address.
        QVERIFY_EXCEPTION_THROWN(service_settings::store({{"weather_page_base", "https://ok.example.org"},
                                                          {"content_api_base", "file:///etc/passwd"}}),
                                 std::exception);
        QCOMPARE(dir.read(QStringLiteral("config/service_setting.json")), before);
    }

    // ---- The window ----

    // A value set by an environment variable is shown, read-only, with the variable's name, and is not
    // among what the window stores; the tokens are masked until "显示" is ticked.
    void window_shows_where_each_value_comes_from()
    {
        TempWorkdir dir;
        // This has to come before the window is made: the constructor fills the rows, as the
        // fields are read below without the window ever being shown.
        qputenv("VANTOR_HOT_SEARCH_BASE", "http://from-environment.example.org");
        service_settings::store({{"content_api_base", "https://c.example.org"}, {"hot_search_sub", "secret"}});
        ServiceSettingWindow window;
        const auto& hot = window.row(Id::hot_search);
        QCOMPARE(hot.field->text(), QStringLiteral("http://from-environment.example.org"));
        QVERIFY(hot.field->isReadOnly());
        QVERIFY2(hot.status->text().contains(QStringLiteral("VANTOR_HOT_SEARCH_BASE")), qPrintable(hot.status->text()));
        // If the variable's value were among these, "确定" would copy it into the file, where it
        // would outlive the variable.
        QVERIFY(!window.editable_values().contains(QStringLiteral("hot_search_base")));

        const auto& content = window.row(Id::content_api);
        QCOMPARE(content.field->text(), QStringLiteral("https://c.example.org"));
        QVERIFY(!content.field->isReadOnly());
        QVERIFY(content.check);
        QVERIFY(window.row(Id::calendar_image_api).status->text().contains(QStringLiteral("未设置")));
        QCOMPARE(window.row(Id::holiday_year).status->text(),
                 QStringLiteral("未设置: 不下载节假日年度文件, 只用已保存的"));

        const auto& sub = window.row(Id::sub);
        QCOMPARE(sub.field->text(), QStringLiteral("secret"));
        QCOMPARE(sub.field->echoMode(), QLineEdit::Password);
        // A token's row has no check button, so the pointer is null there; code that goes over the
        // rows must test it before use.
        QVERIFY(!sub.check);
        sub.show->setChecked(true);
        // Only the echo mode changes. text() returns the plain token in both modes, as the
        // comparison above the mask check shows.
        QCOMPARE(sub.field->echoMode(), QLineEdit::Normal);
        sub.show->setChecked(false);
        QCOMPARE(sub.field->echoMode(), QLineEdit::Password);
        qunsetenv("VANTOR_HOT_SEARCH_BASE");
    }

    // "检查" asks the typed address, not the stored one, alongside the event loop: the window keeps
    // answering while the service is slow, and tells the result in a person's words.
    void check_tells_what_came_back_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("path");  // on the loopback server; "" for an address nothing listens on
        QTest::addColumn<LoopbackResponse>("answer");
        QTest::addColumn<QString>("status");  // what the row says, or how it begins
        QTest::newRow("content API works")
            << int(Id::content_api) << "/content" << json_answer(dq("{'data': {'list': [{'info': '工作日'}]}}"))
            << "可用: 节假日接口答复了 1 天";
        QTest::newRow("content API fails with 500")
            << int(Id::content_api) << "/broken" << json_answer("oops", 500) << "不可用: 服务答复了错误状态 (HTTP 500)";
        QTest::newRow("calendar answer without its field")
            << int(Id::calendar_image_api) << "/calendar" << json_answer(dq("{'other': 1}"))
            << "不可用: 答复不是预期的格式";
        QTest::newRow("holiday year file accepted")
            << int(Id::holiday_year) << "/years"
            << json_answer(dq("{'year': 2023, 'days': [{'name': '春节', 'date': '2023-01-22', 'isOffDay': true}]}"))
            << "可用: 2023 年的文件可以使用 (1 天)";
        QTest::newRow("holiday year file of another year")
            << int(Id::holiday_year) << "/old"
            << json_answer(dq("{'year': 2022, 'days': [{'name': '春节', 'date': '2022-02-01', 'isOffDay': true}]}"))
            << "不可用: 2023 年的文件不能使用: 文件是 2022 年的";
        QTest::newRow("holiday year file missing") << int(Id::holiday_year) << "/none" << json_answer("Not Found", 404)
                                                   << "不可用: 服务答复了错误状态 (HTTP 404)";
        QTest::newRow("60秒读世界备用地址 answering 404")
            << int(Id::news_image_fallback) << "/gone" << json_answer("Not Found", 404)
            << "不可用: 服务答复了错误状态 (HTTP 404)";
        QTest::newRow("nothing listens") << int(Id::content_api) << "" << LoopbackResponse{} << "不可用: 连";
    }
    void check_tells_what_came_back()
    {
        QFETCH(int, setting);
        QFETCH(QString, path);
        QFETCH(LoopbackResponse, answer);
        QFETCH(QString, status);
        TempWorkdir dir;
        QString base = QStringLiteral("http://127.0.0.1:9");  // discard: nothing listens
        if (!path.isEmpty()) {
            base = server->base_url() + path;
            answer.delay_ms = 300;  // slow enough to see the window wait without blocking
            server->set_response(path + QStringLiteral("/api/dm-jiejiari"), answer);
            server->set_response(path + QStringLiteral("/moyuribao/apis.php"), answer);
            server->set_response(path + QStringLiteral("/2023.json"), answer);
            server->set_response(path + QStringLiteral("/php/tp/60.jpg"), answer);
        }
        ServiceSettingWindow window;
        window.show();  // lays the rows out, so that a click lands on the button
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto& row = window.row(Id(setting));
        row.field->setText(base);
        // Typed into: the note that the address is not set is gone.
        QVERIFY2(!row.status->text().startsWith(QStringLiteral("未设置")), qPrintable(row.status->text()));
        row.check->setFocus();
        const int before = server->requests().size();
        QTest::mouseClick(row.check, Qt::LeftButton);
        // Back at once: the request runs elsewhere; the keyboard stays on 检查, and a second click
        // starts no second check.
        QCOMPARE(row.status->text(), QStringLiteral("检查中…"));
        QCOMPARE(QApplication::focusWidget(), row.check);
        QTest::mouseClick(row.check, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(row.status->text() != QStringLiteral("检查中…"), 10000);
        QVERIFY2(row.status->text().startsWith(status), qPrintable(row.status->text()));
        QCOMPARE(server->requests().size() - before, path.isEmpty() ? 0 : 1);
        QCOMPARE(QApplication::focusWidget(), row.check);
        // Nothing was stored by a check.
        QVERIFY(!stored_file().is_object() || stored_file().value("content_api_base", "") != base.toStdString());
    }

    // The hint under an empty address goes while an address is typed and comes back when the field is
    // emptied; the link to services.md, where no program can open it, is answered with where the file is.
    void hints_follow_the_field()
    {
        TempWorkdir dir;
        ServiceSettingWindow window;
        const auto& row = window.row(Id::content_api);
        QCOMPARE(row.status->text(), QStringLiteral("未设置: 用到它的按钮会报错"));
        QTest::keyClicks(row.field, QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(row.status->text(), QString());
        row.field->clear();
        QCOMPARE(row.status->text(), QStringLiteral("未设置: 用到它的按钮会报错"));

        QList<QString> boxes;
        message_box::set_recorder([&boxes](message_box::Kind, const QString&, const QString& text) { boxes << text; });
        // No opener on the PATH: the desktop has nothing to hand the file to.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        emit window.label_docs->linkActivated(QStringLiteral("file:///usr/share/doc/vantor-desktop-tool/services.md"));
        qputenv("PATH", path);
        message_box::set_recorder(nullptr);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first(),
                 QStringLiteral("没有找到能打开它的程序。说明文件在:\n/usr/share/doc/vantor-desktop-tool/services.md"));
    }

    // The daily picture's file site is checked with the picture that the typed archive names on it: two
    // requests, each built with the typed addresses.
    void check_follows_the_answer_to_the_picture()
    {
        TempWorkdir dir;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
        server->set_response(QStringLiteral("/archive/HPImageArchive.aspx"),
                             json_answer(dq("{'images': [{'url': '/today.png'}]}")));
        server->set_response(QStringLiteral("/files/today.png"), {200, png, {{"Content-Type", "image/png"}}});
        ServiceSettingWindow window;
        window.show();
        window.row(Id::daily_image_api).field->setText(server->base_url() + QStringLiteral("/archive"));
        const auto& row = window.row(Id::daily_image_file);
        row.field->setText(server->base_url() + QStringLiteral("/files"));
        QTest::mouseClick(row.check, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(row.status->text() != QStringLiteral("检查中…"), 10000);
        QCOMPARE(row.status->text(), QStringLiteral("可用: 读到今天的图片 (1 KB)"));
    }

    // A window closed while its check waits is told nothing: the request ends with it.
    void check_of_a_closed_window_tells_nothing()
    {
        TempWorkdir dir;
        LoopbackResponse slow = json_answer(dq("{'data': {'list': []}}"));
        slow.delay_ms = 300;
        server->set_response(QStringLiteral("/closed/api/dm-jiejiari"), slow);
        auto window = std::make_unique<ServiceSettingWindow>();
        window->show();
        const auto& row = window->row(Id::content_api);
        row.field->setText(server->base_url() + QStringLiteral("/closed"));
        const int before = http_client::requests_in_flight();
        QTest::mouseClick(row.check, Qt::LeftButton);
        QCOMPARE(http_client::requests_in_flight(), before + 1);
        window.reset();
        QCOMPARE(http_client::requests_in_flight(), before);
    }

    // "确定" stores every field as shown, or refuses with a box that says which field and why.
    void ok_stores_or_refuses()
    {
        TempWorkdir dir;
        ServiceSettingWindow window;
        QSignalSpy saved(&window, &ServiceSettingWindow::service_signal);
        window.row(Id::content_api).field->setText(QStringLiteral("javascript:alert(1)"));
        // A second bad address in the same click shows that checking does not stop at the first:
        // the one box names both fields.
        window.row(Id::calendar_image_api).field->setText(QStringLiteral("file:///etc/passwd"));
        QTest::mouseClick(window.push_button_ok, Qt::LeftButton);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, message_box::Kind::error);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("内容接口地址: 只接受 http:// 或 https://")),
                 qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(QStringLiteral("摸鱼人日历接口地址")), qPrintable(boxes[0].text));
        QVERIFY(window.row(Id::content_api).status->text().contains(QStringLiteral("http://")));
        QCOMPARE(saved.count(), 0);
        QVERIFY(!QFile::exists(service_settings::file_path()));

        window.row(Id::content_api).field->setText(QStringLiteral("https://c.example.org/"));
        // Emptying the field is enough to clear the second refusal, since an empty address means
        // not set.
        window.row(Id::calendar_image_api).field->setText(QString());
        window.row(Id::subp).field->setText(QStringLiteral("0033WrSXqPxfM72-Ws9jqgMF55529P9D9W"));
        QTest::mouseClick(window.push_button_ok, Qt::LeftButton);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].title, QStringLiteral("成功"));
        QCOMPARE(saved.count(), 1);
        const nlohmann::ordered_json file = stored_file();
        QCOMPARE(file.value("content_api_base", ""), std::string("https://c.example.org"));
        QCOMPARE(file.value("hot_search_subp", ""), std::string("0033WrSXqPxfM72-Ws9jqgMF55529P9D9W"));
        // Nobody touched this field. It showed the default, and saving writes each editable field
        // as shown, so the default becomes a stored value.
        QCOMPARE(file.value("weather_page_base", ""), std::string("http://www.weather.com.cn"));
        // After saving, the field shows the normalized text: the slash typed at the end is gone
        // here as well as in the file.
        QCOMPARE(window.row(Id::content_api).field->text(), QStringLiteral("https://c.example.org"));
        // The reader sees the new value at once, in the same process. init() has cleared the
        // variable that would otherwise win over the file.
        QCOMPARE(service_settings::content_api_base(), QStringLiteral("https://c.example.org"));
    }

    // ---- The panel's buttons ----

    // A button whose address is empty says so in its tooltip, and its error box offers the window;
    // once the address is stored there, the tooltip is gone and the button works.
    void unset_buttons_point_to_the_window()
    {
        PanelFixture fixture;
        qunsetenv("VANTOR_CONTENT_API_BASE");  // the content API has no default address
        fixture.server.set_response(QStringLiteral("/later/api/dm-qiaomen"),
                                    json_answer(dq("{'data': {'content': '切洋葱前把刀浸一下。'}}")));
        MyPyQtForm* panel = &fixture.start_panel();
        QVERIFY2(panel->push_button_reading_life->toolTip().contains(QStringLiteral("内容接口地址未设置")),
                 qPrintable(panel->push_button_reading_life->toolTip()));
        QVERIFY(panel->push_button_looking_fish->toolTip().contains(QStringLiteral("摸鱼人日历接口地址未设置")));
        // The news picture has a second source; with neither set, both are named.
        QVERIFY(panel->push_button_60s_news->toolTip().contains(QStringLiteral("60秒读世界备用地址")));
        QVERIFY(panel->push_button_weibo_info->toolTip().isEmpty());  // a default address

        message_box::set_recorded_offer_taken(true);
        panel->push_button_reading_life->click();
        QTRY_COMPARE(fixture.boxes.size(), 1);
        QVERIFY(fixture.boxes[0].text.contains(QStringLiteral("content_api_base")));
        auto* window = shown_window<ServiceSettingWindow>();
        QVERIFY(window);

        window->row(Id::content_api).field->setText(fixture.server.base_url() + QStringLiteral("/later"));
        QTest::mouseClick(window->push_button_ok, Qt::LeftButton);
        QVERIFY(panel->push_button_reading_life->toolTip().isEmpty());
        fixture.boxes.clear();
        panel->push_button_reading_life->click();
        QTRY_COMPARE(fixture.boxes.size(), 1);
        QCOMPARE(fixture.boxes[0].kind, message_box::Kind::information);
        QCOMPARE(fixture.boxes[0].text, QStringLiteral("切洋葱前把刀浸一下。"));
        fixture.end_panel();
        unset_all_variables();
    }
};

// Widgets need a QApplication, which the main function made by this macro creates. The .moc file
// is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestServiceSettings)
#include "test_service_settings.moc"
