#include "panel_fixture.h"

#include <QTest>

#include "my_pyqt_form.h"
#include "platform/clock.h"
#include "thread_list/time_thread.h"
#include "util/worker_answer.h"

PanelFixture::PanelFixture(const QDateTime& now) : clock_ms_(now.toMSecsSinceEpoch())
{
    for (const char* name : pointed_services)
        saved_addresses_.append({name, qgetenv(name)});
    point_services_at(server.base_url());
    services.screen = offscreen_screen_source();
    record_boxes(&boxes);
    // Read by the panel's threads too, hence one atomic number rather than a QDateTime.
    clock_source::set_for_tests([this] { return QDateTime::fromMSecsSinceEpoch(clock_ms_); });
}

PanelFixture::~PanelFixture()
{
    end_panel();
    reset_panel_seams();
    for (const auto& [name, value] : saved_addresses_) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

MyPyQtForm& PanelFixture::start_panel(int how)
{
    end_panel();
    panel_ = std::make_unique<MyPyQtForm>(nullptr, (how & in_pieces) != 0, services);
    QObject::disconnect(panel_->time_thread_object, nullptr, panel_.get(), nullptr);
    if (how & shown)
        panel_->show();
    if (!(how & unsettled) && !wait_for_requests())
        QTest::qFail("the panel's start-up requests were still waiting after 20 s", __FILE__, __LINE__);
    return *panel_;
}

void PanelFixture::end_panel()
{
    if (!panel_)
        return;
    if (!worker_answer::ended_for(panel_.get()))
        panel_->quit_before();
    panel_.reset();
}

void PanelFixture::set_clock(const QDateTime& now) { clock_ms_ = now.toMSecsSinceEpoch(); }

void PanelFixture::show_boxes() { message_box::set_recorder({}); }

QString shown_card(const MyPyQtForm& panel)
{
    QStringList shown;
    if (panel.weibo_text_browser->isVisibleTo(&panel))
        shown << QStringLiteral("weibo");
    if (panel.scroll_area->isVisibleTo(&panel))
        shown << QStringLiteral("60s");
    if (panel.looking_area->isVisibleTo(&panel))
        shown << QStringLiteral("looking");
    if (panel.reading_area->isVisibleTo(&panel))
        shown << QStringLiteral("reading");
    return shown.join(QLatin1Char(','));
}
