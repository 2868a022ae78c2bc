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
#include "get_info/get_calendar_image_info.h"
#include "get_info/get_daily_image_info.h"
#include "get_info/get_micro_blog_info.h"
#include "get_info/get_news_fallback_info.h"
#include "my_pyqt/MyQLabel.h"
#include "my_pyqt_form.h"
#include "platform/busy_cursor.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/message_box.h"
#include "util/browser_util.h"
#include "util/logger.h"
#include "util/show_image_util.h"

namespace content_cards {
namespace {

const QString error_title = QStringLiteral("错误信息");

QString message_of(const std::exception& e) { return QString::fromUtf8(e.what()); }

// What the user can do about a failure: set the setting it names, if a setting is what is missing.
QString advice_of(const std::exception& e)
{
    const auto* failure = dynamic_cast<const Failure*>(&e);
    return failure ? failure->advice() : QString();
}

// Logs "获取<what>失败,错误信息:<message>" and shows "获取<what>失败,请稍后重试" — or, when what failed was
// a service address left empty, what is missing and where to set it. `missing` holds what an earlier
// try of the same click found missing.
void report_failure(MyPyQtForm* m, const QString& what, const std::exception& e, QStringList missing = {})
{
    m->info_logger->error(QStringLiteral("获取%1失败,错误信息:%2").arg(what, message_of(e)));
    const QString advice = advice_of(e);
    if (!advice.isEmpty() && !missing.contains(advice))
        missing << advice;
    QStringList text;
    if (advice.isEmpty())
        text << QStringLiteral("获取%1失败,请稍后重试").arg(what);
    text << missing;
    if (missing.isEmpty()) {
        message_box::error(m, error_title, text.join(QLatin1Char('\n')));
        return;
    }
    // An address left empty is set in the service settings window, which the box offers to open.
    if (message_box::error_with_offer(m, error_title, text.join(QLatin1Char('\n')), QStringLiteral("打开服务设置")))
        m->open_service_setting_view();
}

// ---- Sixty-second news ----

// One attempt with one source; the card changes only when the picture has arrived and decoded.
void news_attempt(MyPyQtForm* m, QImage (*fetch)())
{
    QImage picture;
    {
        BusyCursor busy;
        picture = fetch();
    }

    auto label = std::make_unique<MyQLabel>(m);
    const QPixmap pixmap = QPixmap::fromImage(picture);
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
    QStringList missing;
    try {
        news_attempt(m, get_content_api_info::news_picture);
        return;
    } catch (const std::exception& e) {
        if (!advice_of(e).isEmpty())
            missing << advice_of(e);
        m->info_logger->error(QStringLiteral("获取每天60秒读懂世界分支1失败,错误信息:%1").arg(message_of(e)));
    }
    try {
        news_attempt(m, get_news_fallback_info::news_picture);
    } catch (const std::exception& e) {
        report_failure(m, QStringLiteral("每天60秒读懂世界"), e, missing);
    }
}

// ---- Looking ----

QString picture_title(PictureButton button)
{
    return button == PictureButton::fish ? QStringLiteral("摸鱼人日历") : QStringLiteral("必应每日一图");
}

void picture_button_click(MyPyQtForm* m, PictureButton button)
{
    const QString title = picture_title(button);
    QByteArray picture;
    try {
        // A failure is told here, before any viewer opens.
        BusyCursor busy;
        picture = button == PictureButton::fish ? get_calendar_image_info::picture() : get_daily_image_info::picture();
    } catch (const std::exception& e) {
        report_failure(m, title, e);
        return;
    }
    show_image_util::show_image_window(m, title, picture);
}

// ---- Reading ----

void reading_button_click(MyPyQtForm* m, ReadingButton button)
{
    const get_content_api_info::ReadingRow& row = get_content_api_info::reading_row(button);
    QString text;
    try {
        BusyCursor busy;
        text = get_content_api_info::read_text(button, clock_source::now().date());
    } catch (const std::exception& e) {
        report_failure(m, row.title, e);
        return;
    }
    message_box::information(m, row.title, text);
}

}  // namespace content_cards
