#include "module/content_cards.h"

#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QUrl>
#include <exception>
#include <memory>
#include <stdexcept>

#include "cards/card_request.h"
#include "config/service_settings.h"
#include "get_info/get_calendar_image_info.h"
#include "get_info/get_daily_image_info.h"
#include "get_info/get_micro_blog_info.h"
#include "get_info/get_news_fallback_info.h"
#include "module/card_table.h"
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

// ---- The panel as the cards' host ----

// Every click on a card button (微博热搜, 60秒读世界, Looking, Reading, and each folder card's) is a new
// choice of card. What a click asked for is shown only while no card button has been clicked since: a
// card, a box or the viewer coming up later would take the user back to what they have left. Such a
// result is dropped, with a line in the log.
class PanelCardHost : public QObject, public cards::CardHost {
public:
    explicit PanelCardHost(MyPyQtForm* panel) : QObject(panel), panel_(panel)
    {
        setObjectName(QStringLiteral("card_host"));
    }
    MyPyQtForm* panel() const { return panel_; }

    QWidget* card_area() override { return panel_->panel_content ? panel_->panel_content : panel_; }
    QObject* request_owner() override { return panel_; }
    void start_request(const http_client::Request& request, http_client::Done done) override
    {
        panel_->services.start(request, panel_, std::move(done));
    }
    Logger& logger() override { return *panel_->info_logger; }
    int choose_card() override { return ++choice_; }
    int card_choice() const override { return choice_; }
    bool still_on_card(int choice, const QString& what) override
    {
        if (worker_answer::ended_for(panel_))
            return false;
        if (choice_ == choice)
            return true;
        panel_->info_logger->info(QStringLiteral("%1到达时已切换了卡片, 不再显示").arg(what));
        return false;
    }
    void show_card(const QString& see_card) override
    {
        panel_->see_card = see_card;
        show_change(panel_);
    }
    void report_failure(const QString& what, const std::exception& e, const QStringList& missing, bool shown) override
    {
        content_cards::report_failure(panel_, what, e, missing, shown);
    }

private:
    MyPyQtForm* panel_;
    int choice_ = 0;
};

using cards::ButtonWait;
using cards::Wait;

PanelCardHost& panel_host(MyPyQtForm* m)
{
    auto* made = m->findChild<PanelCardHost*>(QStringLiteral("card_host"), Qt::FindDirectChildrenOnly);
    return made ? *made : *new PanelCardHost(m);
}

int choose_card(MyPyQtForm* m) { return panel_host(m).choose_card(); }
int card_choice(MyPyQtForm* m) { return panel_host(m).card_choice(); }
bool still_on_card(MyPyQtForm* m, int choice, const QString& what) { return panel_host(m).still_on_card(choice, what); }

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
    cards::fetch_for_card(
        panel_host(m), wait, choice, QStringLiteral("每天60秒读懂世界"), news, news_for_card,
        [m](const QImage& shown) { show_news(m, shown); }, failed);
}

}  // namespace

cards::CardHost& host(MyPyQtForm* main_object) { return panel_host(main_object); }

MyPyQtForm* panel_of(cards::CardHost& host) { return dynamic_cast<PanelCardHost&>(host).panel(); }

// ---- Card switch ----

void show_change(MyPyQtForm* m)
{
    const std::vector<cards::Card>& table = card_table::all();
    bool known = false;
    for (const cards::Card& card : table)
        known = known || m->see_card == card.see_card;
    if (!known)
        return;
    for (const cards::Card& card : table)
        card_table::widget(m, card)->setVisible(m->see_card == card.see_card);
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
    m->services.start(request, m, [m, wait, what, choice](const http_client::Result& result) {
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
                cards::show_on_card(
                    panel_host(m), wait, choice, what, card,
                    [m](const QString& html) {
                        m->weibo_text_browser->set_card_html(html);
                        m->info_logger->info(QStringLiteral("获取微博信息完成"));
                        m->see_card = QStringLiteral("weibo");
                        show_change(m);
                    },
                    [m, wait, what, choice](const std::exception& e) {
                        wait->end();
                        report_failure(m, what, e, {}, still_on_card(m, choice, what));
                    });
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
    browser_util::open_url(target, m->services.open_url);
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

namespace {

// The picture as the viewer shows it, prepared on a worker thread: its bytes, and the picture decoded
// and scaled for the screen, or why it could not be (the viewer tells that itself).
struct ViewerAnswer {
    QByteArray bytes;
    show_image_util::ViewerPicture shown;
    std::exception_ptr failure;
};

}  // namespace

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
    const auto failed = [m, wait, title, choice](const std::exception& e) {
        wait->end();
        report_failure(m, title, e, {}, still_on_card(m, choice, title));
    };
    const auto picture_url = [button](const http_client::Response& response) {
        const nlohmann::ordered_json json = response.json();
        return button == PictureButton::fish ? get_calendar_image_info::picture_url(json)
                                             : get_daily_image_info::picture_url(json);
    };
    cards::fetch_prepared(
        panel_host(m), answer, picture_url,
        [m, wait, title, choice, failed](const worker_answer::Outcome<QString>& url) {
            http_client::Request picture_request;
            show_image_util::Screen screen;
            try {
                picture_request = get_calendar_image_info::picture_request(url.get());
                screen = show_image_util::primary_screen();
            } catch (const std::exception& e) {
                failed(e);
                return;
            }
            const auto for_viewer = [screen](const http_client::Response& response) {
                ViewerAnswer answer;
                answer.bytes = get_calendar_image_info::picture_of(response);
                try {
                    answer.shown = show_image_util::prepare_picture(answer.bytes, screen);
                } catch (...) {
                    answer.failure = std::current_exception();
                }
                return answer;
            };
            cards::fetch_for_card(
                panel_host(m), wait, choice, title, picture_request, for_viewer,
                [m, wait, title](const ViewerAnswer& picture) {
                    wait->end();
                    show_image_util::show_prepared(m->dialog_fault, title, picture.bytes, picture.shown,
                                                   picture.failure, m->services.run_viewer);
                },
                failed);
        },
        failed);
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
    const QString title = row.title;
    const QDate today = clock_source::now().date();
    http_client::Request request;
    try {
        request = get_content_api_info::reading_request(button, today);
    } catch (const std::exception& e) {
        report_failure(m, title, e);
        return;
    }
    const int choice = card_choice(m);
    auto wait = std::make_shared<ButtonWait>(pushed);
    // The answer is parsed and its text built on a worker thread.
    cards::fetch_for_card(
        panel_host(m), wait, choice, title, request,
        [button, today](const http_client::Response& response) {
            return get_content_api_info::reading_text(button, response.json(), today);
        },
        [m, wait, title](const QString& text) {
            wait->end();
            message_box::information(m, title, text);
        },
        [m, wait, title, choice](const std::exception& e) {
            wait->end();
            report_failure(m, title, e, {}, still_on_card(m, choice, title));
        });
}

bool request_in_flight(const QWidget* button) { return ButtonWait::waiting(button); }

}  // namespace content_cards
