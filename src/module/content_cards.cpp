#include "module/content_cards.h"

#include <QPixmap>
#include <QScrollArea>
#include <QTextBrowser>
#include <QUrl>
#include <array>
#include <exception>
#include <memory>
#include <stdexcept>

#include "config/service_settings.h"
#include "get_info/get_micro_blog_info.h"
#include "my_pyqt/MyQLabel.h"
#include "my_pyqt_form.h"
#include "platform/busy_cursor.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/picture.h"
#include "util/browser_util.h"
#include "util/logger.h"
#include "util/show_image_util.h"

namespace content_cards {
namespace {

using nlohmann::ordered_json;
using Field = ReadingRow::Field;

const QString error_title = QStringLiteral("错误信息");

QString message_of(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Logs "获取<what>失败,错误信息:<message>" and shows "获取<what>失败,请稍后重试" — or, when what failed was
// a service address left empty, what is missing and where to set it. `missing` holds what an earlier
// try of the same click found missing.
void report_failure(MyPyQtForm* m, const QString& what, const std::exception& e, QStringList missing = {})
{
    m->info_logger->error(QStringLiteral("获取%1失败,错误信息:%2").arg(what, message_of(e)));
    const auto* not_set = dynamic_cast<const service_settings::NotSet*>(&e);
    if (not_set && !missing.contains(not_set->advice()))
        missing << not_set->advice();
    QStringList text;
    if (!not_set)
        text << QStringLiteral("获取%1失败,请稍后重试").arg(what);
    text << missing;
    message_box::error(m, error_title, text.join(QLatin1Char('\n')));
}

QString text_of(const ordered_json& value) { return QString::fromStdString(value.get<std::string>()); }

const ordered_json& list_of_data(const ordered_json& answer)
{
    const ordered_json& list = answer.at("data").at("list");
    if (!list.is_array())
        throw std::runtime_error("the field list of data is not a list");
    return list;
}

void require_web_address(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw std::runtime_error(QStringLiteral("not an http or https address: %1").arg(address).toStdString());
}

// ---- Sixty-second news ----

// One attempt with one source; the card changes only when the picture has arrived and decoded.
void news_attempt(MyPyQtForm* m, const QString& source)
{
    auto label = std::make_unique<MyQLabel>(m);

    http_client::Request request;
    request.url = source;
    request.connect_timeout_ms = news_connect_timeout_ms;
    request.total_timeout_ms = news_total_timeout_ms;
    request.max_body_bytes = picture_max_bytes;
    http_client::Response response;
    {
        BusyCursor busy;
        response = http_client::get(request);
    }

    const QPixmap pixmap = QPixmap::fromImage(picture::decode(response.body));
    label->setPixmap(pixmap);
    label->setScaledContents(true);
    label->setMaximumWidth(news_width);
    label->setMaximumHeight(news_max_height(pixmap.size()));

    m->cache_label = label.get();
    m->scroll_area->setWidget(label.release());
    m->scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->see_card = QStringLiteral("60s");
    show_change(m);
    m->info_logger->info(QStringLiteral("获取每天60秒读懂世界完成"));
}

// ---- Reading ----

const std::array<ReadingRow, 9>& reading_rows()
{
    static const std::array<ReadingRow, 9> rows{{
        {ReadingButton::history, "/api/dm-lishi", Field::history_list, QStringLiteral("历史上的今天")},
        {ReadingButton::life, "/api/dm-qiaomen", Field::content_of_data, QStringLiteral("生活小窍门")},
        {ReadingButton::riddle, "/api/dm-naowan", Field::riddle_list, QStringLiteral("脑筋急转弯")},
        {ReadingButton::rainbow, "/api/dm-caihongpi", Field::content_of_data, QStringLiteral("彩虹屁")},
        {ReadingButton::morning, "/api/dm-zaoan", Field::content_of_data, QStringLiteral("早安心语")},
        {ReadingButton::night, "/api/dm-wanan", Field::content_of_data, QStringLiteral("晚安心语")},
        {ReadingButton::chicken_1, "/api/dm-dujitang", Field::msg, QStringLiteral("毒鸡汤①")},
        {ReadingButton::chicken_2, "/api/dm-djtang", Field::content_of_data, QStringLiteral("毒鸡汤②")},
        {ReadingButton::cheesy_love, "/api/dm-saylove", Field::content_of_data, QStringLiteral("土味情话")},
    }};
    return rows;
}

}  // namespace

// ---- Card switch ----

void show_change(MyPyQtForm* m)
{
    const std::array<std::pair<const char*, QWidget*>, 4> cards{{
        {"weibo", m->weibo_text_browser},
        {"60s", m->scroll_area},
        {"looking", m->looking_area},
        {"reading", m->reading_area},
    }};
    bool known = false;
    for (const auto& card : cards)
        known = known || m->see_card == QLatin1String(card.first);
    if (!known)
        return;
    for (const auto& card : cards)
        card.second->setVisible(m->see_card == QLatin1String(card.first));
}

void push_button_looking_click(MyPyQtForm* m)
{
    m->see_card = QStringLiteral("looking");
    show_change(m);
}

void push_button_reading_click(MyPyQtForm* m)
{
    m->see_card = QStringLiteral("reading");
    show_change(m);
}

// ---- Hot search ----

void push_button_weibo_click(MyPyQtForm* m)
{
    const QString what = QStringLiteral("微博信息");
    try {
        const QString page_url = get_micro_blog_info::hot_search_page_url();
        http_client::Response response;
        QString failure;
        {
            BusyCursor busy;
            response = get_micro_blog_info::get_base_info(page_url, &failure);
        }
        // A refused or unreachable site is told in the card itself, and logged as the failure it is.
        if (failure.isEmpty() && get_micro_blog_info::is_refused(response))
            failure = QStringLiteral("站点拒绝了请求 (HTTP %1)").arg(response.status);
        if (!failure.isEmpty()) {
            m->weibo_text_browser->setHtml(get_micro_blog_info::failed_card_text());
            m->info_logger->error(QStringLiteral("获取%1失败,错误信息:%2").arg(what, failure));
        } else {
            m->weibo_text_browser->setHtml(get_micro_blog_info::card_text_from_page(response.text()));
            m->info_logger->info(QStringLiteral("获取微博信息完成"));
        }
        m->see_card = QStringLiteral("weibo");
        show_change(m);
    } catch (const std::exception& e) {
        report_failure(m, what, e);
    }
}

void click_textbrowser(MyPyQtForm* m, const QUrl& url)
{
    const QString base = service_settings::hot_search_base();
    const QString target = browser_util::hot_search_target(base, url);
    // The table's links are relative to the site; a link that would lead elsewhere is not followed.
    if (!browser_util::is_hot_search_link(QUrl(target, QUrl::TolerantMode), QUrl(base))) {
        m->info_logger->info(QStringLiteral("忽略不在热搜站点上的链接:%1").arg(target));
        return;
    }
    browser_util::open_url(target);
}

// ---- Sixty-second news ----

int news_max_height(const QSize& picture)
{
    if (picture.width() <= 0)
        throw std::runtime_error("the answer is not a picture");
    return static_cast<int>(picture.height() / (picture.width() / static_cast<double>(news_width)));
}

void push_button_60s_click(MyPyQtForm* m)
{
    using service_settings::Id;
    QStringList missing;
    try {
        news_attempt(m, service_settings::required(Id::content_api) + QStringLiteral("/api/dm-60s"));
        return;
    } catch (const std::exception& e) {
        if (const auto* not_set = dynamic_cast<const service_settings::NotSet*>(&e))
            missing << not_set->advice();
        m->info_logger->error(QStringLiteral("获取每天60秒读懂世界分支1失败,错误信息:%1").arg(message_of(e)));
    }
    try {
        news_attempt(m, service_settings::required(Id::news_image_fallback) + QStringLiteral("/php/tp/60.jpg"));
    } catch (const std::exception& e) {
        report_failure(m, QStringLiteral("每天60秒读懂世界"), e, missing);
    }
}

// ---- Looking ----

QString picture_title(PictureButton button)
{
    return button == PictureButton::fish ? QStringLiteral("摸鱼人日历") : QStringLiteral("必应每日一图");
}

http_client::Request picture_answer_request(PictureButton button)
{
    using service_settings::Id;
    http_client::Request request;
    if (button == PictureButton::fish) {
        request.url = service_settings::required(Id::calendar_image_api) + QStringLiteral("/moyuribao/apis.php");
        request.query = {{QStringLiteral("type"), QStringLiteral("json")}};
    } else {
        request.url = service_settings::required(Id::daily_image_api) + QStringLiteral("/HPImageArchive.aspx");
        request.query = {{QStringLiteral("format"), QStringLiteral("js")},
                         {QStringLiteral("idx"), QStringLiteral("0")},
                         {QStringLiteral("n"), QStringLiteral("1")}};
    }
    request.connect_timeout_ms = picture_connect_timeout_ms;
    request.total_timeout_ms = picture_answer_timeout_ms;
    return request;
}

QString picture_url_from_answer(PictureButton button, const ordered_json& answer)
{
    const QString url = button == PictureButton::fish
                            ? text_of(answer.at("data"))
                            : service_settings::required(service_settings::Id::daily_image_file) +
                                  text_of(answer.at("images").at(0).at("url"));
    // The answer names the address; only web addresses are fetched.
    require_web_address(url);
    return url;
}

void picture_button_click(MyPyQtForm* m, PictureButton button)
{
    const QString title = picture_title(button);
    QByteArray picture;
    try {
        BusyCursor busy;
        const ordered_json answer = http_client::get(picture_answer_request(button)).json();
        http_client::Request request;
        request.url = picture_url_from_answer(button, answer);
        request.connect_timeout_ms = picture_connect_timeout_ms;
        request.total_timeout_ms = picture_total_timeout_ms;
        request.max_body_bytes = picture_max_bytes;
        picture = http_client::get(request).body;
        // An empty answer, a page instead of a picture or a picture too large to open is told here,
        // before any viewer opens.
        picture::checked_size(picture);
    } catch (const std::exception& e) {
        report_failure(m, title, e);
        return;
    }
    show_image_util::show_image_window(m, title, picture);
}

// ---- Reading ----

const ReadingRow& reading_row(ReadingButton button)
{
    for (const ReadingRow& row : reading_rows())
        if (row.button == button)
            return row;
    throw std::logic_error("unknown reading button");
}

QString reading_error_log(ReadingButton button)
{
    return QStringLiteral("获取%1失败,错误信息:{}").arg(reading_row(button).title);
}

QString reading_error_text(ReadingButton button)
{
    return QStringLiteral("获取%1失败,请稍后重试").arg(reading_row(button).title);
}

http_client::Request reading_request(ReadingButton button, const QDate& today)
{
    const ReadingRow& row = reading_row(button);
    http_client::Request request;
    request.url = service_settings::required(service_settings::Id::content_api) + QLatin1String(row.path);
    if (row.field == Field::history_list)
        request.query = {{QStringLiteral("date"), today.toString(QStringLiteral("MMdd"))}};
    request.connect_timeout_ms = text_connect_timeout_ms;
    request.total_timeout_ms = text_total_timeout_ms;
    return request;
}

QString reading_text(ReadingButton button, const ordered_json& answer, const QDate& today)
{
    switch (reading_row(button).field) {
        case Field::content_of_data:
            return text_of(answer.at("data").at("content"));
        case Field::msg:
            return text_of(answer.at("msg"));
        case Field::history_list:
            return history_text(list_of_data(answer), today.year());
        case Field::riddle_list:
            return riddle_text(list_of_data(answer));
    }
    throw std::logic_error("unknown reading field");
}

QString history_text(const ordered_json& list, int year)
{
    if (!list.is_array())
        throw std::runtime_error("the history list is not a list");
    QString text;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const QString date = text_of(it->at("lsdate"));
        bool ok = false;
        const int event_year = date.left(4).trimmed().toInt(&ok);
        if (!ok)
            throw std::runtime_error(QStringLiteral("no year at the start of lsdate %1").arg(date).toStdString());
        const ordered_json& title = it->at("title");
        const QString title_text = title.is_string() ? text_of(title) : QString::fromStdString(title.dump());
        text += QStringLiteral("【") + date + QStringLiteral("  距今") + QString::number(year - event_year) +
                QStringLiteral("年】") + QString(title_text).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")) +
                QStringLiteral("\r\n");
    }
    return text;
}

QString riddle_text(const ordered_json& list)
{
    if (!list.is_array())
        throw std::runtime_error("the riddle list is not a list");
    QString questions = QStringLiteral("问：\r\n");
    QString answers = QStringLiteral("\r\n\r\n答：\r\n");
    int i = 0;
    for (const ordered_json& riddle : list) {
        ++i;
        const QString number = QStringLiteral("【%1】 ").arg(i);
        questions += number + text_of(riddle.at("quest")) + QStringLiteral("\r\n");
        answers += number + text_of(riddle.at("result")) + QStringLiteral("\r\n");
    }
    return questions + answers;
}

void reading_button_click(MyPyQtForm* m, ReadingButton button)
{
    const ReadingRow& row = reading_row(button);
    QString text;
    try {
        BusyCursor busy;
        const QDate today = clock_source::now().date();
        text = reading_text(button, http_client::get(reading_request(button, today)).json(), today);
    } catch (const std::exception& e) {
        report_failure(m, row.title, e);
        return;
    }
    message_box::information(m, row.title, text);
}

}  // namespace content_cards
