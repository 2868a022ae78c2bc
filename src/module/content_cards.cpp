#include "module/content_cards.h"

#include <QPixmap>
#include <QPointer>
#include <QPushButton>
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
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/http_client.h"
#include "util/browser_util.h"
#include "util/logger.h"
#include "util/show_image_util.h"
#include "util/worker_answer.h"
#include "widgets/message_box.h"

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
// try of the same click found missing. A failure whose card the user has left (`shown` false) is
// logged only.
void report_failure(MyPyQtForm* m, const QString& what, const std::exception& e, QStringList missing = {},
                    bool shown = true)
{
    m->info_logger->error(QStringLiteral("获取%1失败,错误信息:%2").arg(what, message_of(e)));
    if (!shown)
        return;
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

// ---- A card button's request in flight ----

// While a card button's request (or chain of requests) is in flight, the button shows the wait cursor
// and a second click on it starts nothing; everything else on the panel goes on. The callbacks of the
// request hold the one ButtonWait of the click, which ends when the last of them is gone, or earlier
// by end() (before a box or the viewer opens).
const char* const waiting_property = "vantor_request_in_flight";

class ButtonWait {
public:
    explicit ButtonWait(QWidget* button)
        : button_(button), had_cursor_(button->testAttribute(Qt::WA_SetCursor)), cursor_(button->cursor())
    {
        button->setProperty(waiting_property, true);
        button->setCursor(Qt::WaitCursor);
    }
    ~ButtonWait() { end(); }
    ButtonWait(const ButtonWait&) = delete;
    ButtonWait& operator=(const ButtonWait&) = delete;

    void end()
    {
        if (!button_)
            return;
        button_->setProperty(waiting_property, QVariant());
        if (had_cursor_)
            button_->setCursor(cursor_);
        else
            button_->unsetCursor();
        button_ = nullptr;
    }

    // Whether a click on the button has a request in flight.
    static bool waiting(const QWidget* button) { return button->property(waiting_property).toBool(); }

private:
    QPointer<QWidget> button_;
    bool had_cursor_;
    QCursor cursor_;
};
using Wait = std::shared_ptr<ButtonWait>;

// ---- The card the user is on ----

// Every click on a card button (微博热搜, 60秒读世界, Looking, Reading) is a new choice of card. What a
// click asked for is shown only while no card button has been clicked since: a card, a box or the
// viewer coming up later would take the user back to what they have left. Such a result is dropped,
// with a line in the log.
const char* const card_choice_property = "vantor_card_choice";

int card_choice(const MyPyQtForm* m) { return m->property(card_choice_property).toInt(); }

int choose_card(MyPyQtForm* m)
{
    const int choice = card_choice(m) + 1;
    m->setProperty(card_choice_property, choice);
    return choice;
}

// Whether what a click asked for may still be shown: not once the panel has begun to quit, nor after
// another card button was clicked.
bool still_on_card(MyPyQtForm* m, int choice, const QString& what)
{
    if (worker_answer::ended_for(m))
        return false;
    if (card_choice(m) == choice)
        return true;
    m->info_logger->info(QStringLiteral("%1到达时已切换了卡片, 不再显示").arg(what));
    return false;
}

// ---- Sixty-second news ----

// Shows the news picture in the card; throws when it is no picture.
void show_news(MyPyQtForm* m, const QImage& picture)
{
    auto label = std::make_unique<MyQLabel>(m);
    const QPixmap pixmap = QPixmap::fromImage(picture);
    const int max_height = news_max_height(pixmap.size());
    label->setPixmap(pixmap);
    label->setScaledContents(true);
    label->setMaximumWidth(news_width);
    label->setMaximumHeight(max_height);

    m->cache_label = label.get();
    m->scroll_area->setWidget(label.release());
    m->scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->see_card = QStringLiteral("60s");
    show_change(m);
    m->info_logger->info(QStringLiteral("获取每天60秒读懂世界完成"));
}

using FailureHandler = std::function<void(const std::exception&)>;

// The news picture as the card shows it, made on a worker thread: decoded, and no wider than the card
// at 192 dpi (twice its width), so that the card's label scales a picture of a known size at most.
QImage news_for_card(const http_client::Response& response)
{
    QImage picture = get_content_api_info::news_picture_of(response);
    if (picture.width() > 2 * news_width)
        picture = picture.scaledToWidth(2 * news_width, Qt::SmoothTransformation);
    return picture;
}

// One attempt with one source; the card changes only when the picture has arrived and decoded, and
// `failed` is told otherwise.
void news_attempt(MyPyQtForm* m, const Wait& wait, int choice, http_client::Request (*request)(),
                  const FailureHandler& failed)
{
    http_client::Request news;
    try {
        news = request();
    } catch (const std::exception& e) {
        failed(e);
        return;
    }
    http_client::start(news, m, [m, wait, choice, failed](const http_client::Result& result) {
        http_client::Response response;
        try {
            response = result.value();
        } catch (const std::exception& e) {
            failed(e);
            return;
        }
        worker_answer::prepare_outcome(
            m, [response] { return news_for_card(response); },
            [m, wait, choice, failed](const worker_answer::Outcome<QImage>& picture) {
                try {
                    const QImage& shown = picture.get();
                    if (still_on_card(m, choice, QStringLiteral("每天60秒读懂世界")))
                        show_news(m, shown);
                } catch (const std::exception& e) {
                    failed(e);
                    return;
                }
                wait->end();
            });
    });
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
    // The card area's note of what shows there has done its part.
    m->push_button_info->setText(QString());
}

void push_button_looking_click(MyPyQtForm* m)
{
    choose_card(m);
    m->see_card = QStringLiteral("looking");
    show_change(m);
}

void push_button_reading_click(MyPyQtForm* m)
{
    choose_card(m);
    m->see_card = QStringLiteral("reading");
    show_change(m);
}

// ---- Hot search ----

void push_button_weibo_click(MyPyQtForm* m)
{
    if (ButtonWait::waiting(m->push_button_weibo_info))
        return;
    const QString what = QStringLiteral("微博信息");
    const int choice = choose_card(m);
    http_client::Request request;
    try {
        request = get_micro_blog_info::page_request(get_micro_blog_info::hot_search_page_url());
    } catch (const std::exception& e) {
        report_failure(m, what, e);
        return;
    }
    auto wait = std::make_shared<ButtonWait>(m->push_button_weibo_info);
    http_client::start(request, m, [m, wait, what, choice](const http_client::Result& result) {
        QString failure;
        const http_client::Response response = get_micro_blog_info::get_base_info(result, &failure);
        // A refused or unreachable site is told in the card itself, and logged as the failure it is.
        if (failure.isEmpty() && get_micro_blog_info::is_refused(response))
            failure = QStringLiteral("站点拒绝了请求 (HTTP %1)").arg(response.status);
        if (!failure.isEmpty()) {
            wait->end();
            m->info_logger->error(QStringLiteral("获取%1失败,错误信息:%2").arg(what, failure));
            if (still_on_card(m, choice, what)) {
                m->weibo_text_browser->set_card_html(get_micro_blog_info::failed_card_text());
                m->see_card = QStringLiteral("weibo");
                show_change(m);
            }
            return;
        }
        // The page is decoded, cut, restyled and capped on a worker thread.
        worker_answer::prepare_outcome(
            m, [response] { return get_micro_blog_info::card_text_from_page(response.text()); },
            [m, wait, what, choice](const worker_answer::Outcome<QString>& card) {
                wait->end();
                try {
                    const QString& html = card.get();
                    if (!still_on_card(m, choice, what))
                        return;
                    m->weibo_text_browser->set_card_html(html);
                    m->info_logger->info(QStringLiteral("获取微博信息完成"));
                    m->see_card = QStringLiteral("weibo");
                    show_change(m);
                } catch (const std::exception& e) {
                    report_failure(m, what, e, {}, still_on_card(m, choice, what));
                }
            });
    });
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
    if (ButtonWait::waiting(m->push_button_60s_news))
        return;
    const int choice = choose_card(m);
    auto wait = std::make_shared<ButtonWait>(m->push_button_60s_news);
    // The first source, then the second when the first gives no picture.
    news_attempt(m, wait, choice, get_content_api_info::news_request, [m, wait, choice](const std::exception& e) {
        QStringList missing;
        if (!advice_of(e).isEmpty())
            missing << advice_of(e);
        m->info_logger->error(QStringLiteral("获取每天60秒读懂世界分支1失败,错误信息:%1").arg(message_of(e)));
        news_attempt(m, wait, choice, get_news_fallback_info::news_request,
                     [m, wait, choice, missing](const std::exception& e) {
                         wait->end();
                         const QString what = QStringLiteral("每天60秒读懂世界");
                         report_failure(m, what, e, missing, still_on_card(m, choice, what));
                     });
    });
}

// ---- Looking ----

QString picture_title(PictureButton button)
{
    return button == PictureButton::fish ? QStringLiteral("摸鱼人日历") : QStringLiteral("必应每日一图");
}

void picture_button_click(MyPyQtForm* m, PictureButton button)
{
    QPushButton* pushed = button == PictureButton::fish ? m->push_button_looking_fish : m->push_button_looking_everyday;
    if (ButtonWait::waiting(pushed))
        return;
    const QString title = picture_title(button);
    http_client::Request answer;
    try {
        answer = button == PictureButton::fish ? get_calendar_image_info::answer_request()
                                               : get_daily_image_info::answer_request();
    } catch (const std::exception& e) {
        report_failure(m, title, e);
        return;
    }
    // The answer names the picture, which is fetched next; a failure of either is told before any
    // viewer opens. The answer is read, and the picture decoded and scaled, on a worker thread.
    const int choice = card_choice(m);
    auto wait = std::make_shared<ButtonWait>(pushed);
    http_client::start(answer, m, [m, wait, button, title, choice](const http_client::Result& result) {
        const auto failed = [m, wait, title, choice](const std::exception& e) {
            wait->end();
            report_failure(m, title, e, {}, still_on_card(m, choice, title));
        };
        http_client::Response response;
        try {
            response = result.value();
        } catch (const std::exception& e) {
            failed(e);
            return;
        }
        worker_answer::prepare_outcome(
            m,
            [response, button] {
                const nlohmann::ordered_json json = response.json();
                return button == PictureButton::fish ? get_calendar_image_info::picture_url(json)
                                                     : get_daily_image_info::picture_url(json);
            },
            [m, wait, title, choice, failed](const worker_answer::Outcome<QString>& url) {
                http_client::Request picture_request;
                try {
                    picture_request = get_calendar_image_info::picture_request(url.get());
                } catch (const std::exception& e) {
                    failed(e);
                    return;
                }
                http_client::start(
                    picture_request, m, [m, wait, title, choice, failed](const http_client::Result& result) {
                        QByteArray picture;
                        show_image_util::Screen screen;
                        try {
                            picture = get_calendar_image_info::picture_of(result.value());
                            screen = show_image_util::primary_screen();
                        } catch (const std::exception& e) {
                            failed(e);
                            return;
                        }
                        worker_answer::prepare_outcome(
                            m, [picture, screen] { return show_image_util::prepare_picture(picture, screen); },
                            [m, wait, title, choice,
                             picture](const worker_answer::Outcome<show_image_util::ViewerPicture>& shown) {
                                wait->end();
                                if (still_on_card(m, choice, title))
                                    show_image_util::show_prepared(m->dialog_fault, title, picture, shown.value,
                                                                   shown.failure);
                            });
                    });
            });
    });
}

// ---- Reading ----

QPushButton* reading_push_button(MyPyQtForm* m, ReadingButton button)
{
    switch (button) {
        case ReadingButton::history:
            return m->push_button_reading_history;
        case ReadingButton::life:
            return m->push_button_reading_life;
        case ReadingButton::riddle:
            return m->push_button_reading_riddle;
        case ReadingButton::rainbow:
            return m->push_button_reading_rainbow;
        case ReadingButton::morning:
            return m->push_button_reading_morning;
        case ReadingButton::night:
            return m->push_button_reading_night;
        case ReadingButton::chicken_1:
            return m->push_button_reading_chicken_1;
        case ReadingButton::chicken_2:
            return m->push_button_reading_chicken_2;
        case ReadingButton::cheesy_love:
            return m->push_button_reading_cheesy_love;
    }
    throw std::logic_error("unknown reading button");
}

void reading_button_click(MyPyQtForm* m, ReadingButton button)
{
    QPushButton* pushed = reading_push_button(m, button);
    if (ButtonWait::waiting(pushed))
        return;
    const get_content_api_info::ReadingRow& row = get_content_api_info::reading_row(button);
    const QDate today = clock_source::now().date();
    http_client::Request request;
    try {
        request = get_content_api_info::reading_request(button, today);
    } catch (const std::exception& e) {
        report_failure(m, row.title, e);
        return;
    }
    const int choice = card_choice(m);
    auto wait = std::make_shared<ButtonWait>(pushed);
    http_client::start(request, m,
                       [m, wait, button, today, choice, title = row.title](const http_client::Result& result) {
                           const auto shown = [m, wait, title, choice](const worker_answer::Outcome<QString>& text) {
                               wait->end();
                               try {
                                   const QString& shown_text = text.get();
                                   if (still_on_card(m, choice, title))
                                       message_box::information(m, title, shown_text);
                               } catch (const std::exception& e) {
                                   report_failure(m, title, e, {}, still_on_card(m, choice, title));
                               }
                           };
                           http_client::Response response;
                           try {
                               response = result.value();
                           } catch (...) {
                               shown({QString(), std::current_exception()});
                               return;
                           }
                           // The answer is parsed and its text built on a worker thread.
                           worker_answer::prepare_outcome(
                               m,
                               [response, button, today] {
                                   return get_content_api_info::reading_text(button, response.json(), today);
                               },
                               shown);
                       });
}

bool request_in_flight(const QWidget* button) { return ButtonWait::waiting(button); }

}  // namespace content_cards
