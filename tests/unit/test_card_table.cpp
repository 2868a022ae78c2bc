// What holds for every card of the card table, the folder cards' as the layout's, one row per button
// that asks a service: a service left unset says what to set and where, one click's requests end within
// ten seconds together, and an answer that comes after the user chose another card shows nothing. And
// every setting of the services table has its 检查. Every service points at a server on 127.0.0.1 that
// answers what it is not told with 404; boxes and the viewer are recorded instead of shown.
#include <QDialog>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "cards/card.h"
#include "config/service_settings.h"
#include "module/card_table.h"
#include "module/content_cards.h"
#include "module/service_check.h"
#include "module/service_hints.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "platform/http_client.h"
#include "util/show_image_util.h"

namespace {

// The card (index into the table) and the button of each row.
void button_rows()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("button");
    const std::vector<cards::Card>& table = card_table::all();
    for (size_t c = 0; c < table.size(); ++c)
        for (size_t b = 0; b < table[c].buttons.size(); ++b)
            if (!table[c].buttons[b].needs.empty())
                QTest::newRow(qPrintable(table[c].buttons[b].object_name)) << int(c) << int(b);
}

}  // namespace

class TestCardTable : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelFixture> fixture;
    MyPyQtForm* panel = nullptr;
    QList<std::pair<QByteArray, QByteArray>> saved;
    QStringList viewers;

    QPushButton* pushed(const cards::CardButton& button) const
    {
        return panel->findChild<QPushButton*>(button.object_name);
    }

private slots:
    void init()
    {
        fixture = std::make_unique<PanelFixture>(QDateTime(QDate(2023, 2, 4), QTime(10, 10)));
        saved.clear();
        // Every address of the services table at the server, the folder cards' services too.
        for (const service_settings::Setting& s : service_settings::all()) {
            if (s.secret)
                continue;
            saved.append({s.env_var, qgetenv(s.env_var)});
            qputenv(s.env_var, fixture->server.base_url().toUtf8());
        }
        viewers.clear();
        fixture->services.run_viewer = [this](QDialog& dialog) { viewers << dialog.windowTitle(); };
        panel = &fixture->start_panel(PanelFixture::shown);
        fixture->boxes.clear();
    }
    void cleanup()
    {
        fixture.reset();
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }

    void unset_service_says_what_to_set_data() { button_rows(); }
    void unset_service_says_what_to_set()
    {
        QFETCH(int, card);
        QFETCH(int, button);
        const cards::CardButton& row = card_table::all()[card].buttons[button];
        for (const service_settings::Id id : row.needs)
            qputenv(service_settings::setting(id).env_var, "");
        const int requests = fixture->server.requests().size();
        QVERIFY(pushed(row));
        pushed(row)->click();
        QVERIFY(wait_for_requests());

        QCOMPARE(fixture->boxes.size(), 1);
        QCOMPARE(fixture->boxes[0].title, QStringLiteral("错误信息"));
        const service_settings::Setting& first = service_settings::setting(row.needs.front());
        QVERIFY2(
            fixture->boxes[0].text.contains(QStringLiteral("%1未设置: config/service_setting.json 的 %2")
                                                .arg(QString::fromUtf8(first.label), QString::fromUtf8(first.name))),
            qPrintable(fixture->boxes[0].text));
        QCOMPARE(fixture->server.requests().size(), requests);
        // The button's tooltip says so too.
        service_hints::refresh(panel);
        QVERIFY2(pushed(row)->toolTip().contains(QString::fromUtf8(first.label)), qPrintable(pushed(row)->toolTip()));
    }

    void a_click_waits_ten_seconds_at_most_data() { button_rows(); }
    void a_click_waits_ten_seconds_at_most()
    {
        QFETCH(int, card);
        QFETCH(int, button);
        const cards::CardButton& row = card_table::all()[card].buttons[button];
        QList<http_client::Request> sent;
        panel->services.start_request = observing([&](const http_client::Request& r) { sent << r; });
        pushed(row)->click();
        QVERIFY(wait_for_requests());
        panel->services.start_request = {};

        QVERIFY(!sent.isEmpty());
        long total = 0;
        for (const http_client::Request& r : sent) {
            QVERIFY(r.total_timeout_ms > 0);
            QVERIFY(r.connect_timeout_ms > 0 && r.connect_timeout_ms <= r.total_timeout_ms);
            total += r.total_timeout_ms;
        }
        QVERIFY2(total <= content_cards::click_budget_ms, qPrintable(QString::number(total)));
    }

    // The first answer of the click comes 300 ms late; meanwhile the user clicks another card's button.
    void a_late_answer_is_dropped_data() { button_rows(); }
    void a_late_answer_is_dropped()
    {
        QFETCH(int, card);
        QFETCH(int, button);
        const std::vector<cards::Card>& table = card_table::all();
        const cards::CardButton& row = table[card].buttons[button];
        // Another card whose button only switches.
        const cards::Card* other = nullptr;
        for (const cards::Card& c : table)
            if (&c != &table[card] && !c.buttons.empty() && c.buttons.front().needs.empty())
                other = &c;
        QVERIFY(other);
        bool first = true;
        panel->services.start_request = observing([&](const http_client::Request& r) {
            if (!std::exchange(first, false))
                return;
            LoopbackResponse late;
            late.body = "{}";
            late.headers = {{"Content-Type", "application/json"}};
            late.delay_ms = 300;
            fixture->server.set_response(QUrl(r.url).path(), late);
        });
        const qint64 log_start = fixture->workdir.read(QStringLiteral("log.log")).size();
        pushed(row)->click();
        QVERIFY(content_cards::request_in_flight(pushed(row)));
        pushed(other->buttons.front())->click();
        QCOMPARE(panel->see_card, other->see_card);
        QVERIFY(wait_for_requests());
        panel->services.start_request = {};

        QVERIFY(fixture->boxes.isEmpty());
        QVERIFY(viewers.isEmpty());
        QCOMPARE(panel->see_card, other->see_card);
        QVERIFY(card_table::widget(panel, *other)->isVisible());
        QVERIFY(!content_cards::request_in_flight(pushed(row)));
        const QStringList log = log_messages(fixture->workdir.read(QStringLiteral("log.log")), log_start);
        QVERIFY2(!log.filter(QStringLiteral("到达时已切换了卡片, 不再显示")).isEmpty(), qPrintable(log.join('\n')));
        QVERIFY2(log.filter(QStringLiteral("完成")).isEmpty(), qPrintable(log.join('\n')));
    }

    // Every setting of the services table has its 检查: none ends in "no check for this setting".
    void every_setting_has_its_check()
    {
        QHash<QString, QString> empty;
        for (const service_settings::Setting& s : service_settings::all())
            empty.insert(QString::fromUtf8(s.name), QString());
        for (const service_settings::Setting& s : service_settings::all()) {
            QObject context;
            bool done = false;
            service_check::Result result;
            service_check::check(&context, s.id, empty, 101010100, [&](const service_check::Result& r) {
                result = r;
                done = true;
            });
            QTRY_VERIFY(done);
            QVERIFY2(!result.detail.contains(QStringLiteral("no check")), s.name);
            QVERIFY2(result.text.contains(QStringLiteral("未设置")), qPrintable(result.text));
        }
    }
};

QTEST_MAIN(TestCardTable)
#include "test_card_table.moc"
