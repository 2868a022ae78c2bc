#pragma once
// What the panel hands to the outside world and that a test takes in its place: given to the panel when
// it is made (MyPyQtForm's constructor: its start-up requests go out from there), kept as
// MyPyQtForm::services. Each member left empty is the real one; a test puts its own in, before the panel
// is made or while it runs.
#include <functional>
#include <utility>

#include "platform/http_client.h"
#include "platform/window_system.h"
#include "util/browser_util.h"

class QDialog;
class QObject;

struct PanelServices {
    // Starts a request of the panel's (its forecast, holiday list, year files, cards) as
    // http_client::start does: empty, http_client::start itself.
    using Starter =
        std::function<http_client::Fetch*(const http_client::Request& request, QObject* owner, http_client::Done done)>;
    Starter start_request;
    http_client::Fetch* start(const http_client::Request& request, QObject* owner, http_client::Done done) const
    {
        return start_request ? start_request(request, owner, std::move(done))
                             : http_client::start(request, owner, std::move(done));
    }
    // The monitor the panel docks on, by the name 显示在 gives ("" for the primary), as
    // window_system::panel_screen answers: empty, window_system::panel_screen itself.
    using ScreenSource = std::function<window_system::PrimaryScreen(const QString& name)>;
    ScreenSource screen;
    window_system::PrimaryScreen panel_screen(const QString& name) const
    {
        return screen ? screen(name) : window_system::panel_screen(name);
    }

    // Shows a web address (a hot-search link): empty, the desktop's URL opener.
    browser_util::Opener open_url;
    // Runs a picture viewer (摸鱼人日历, 必应每日一图, 60秒读世界; show_image_util::DialogRunner):
    // empty, modally.
    std::function<void(QDialog& dialog)> run_viewer;
};
