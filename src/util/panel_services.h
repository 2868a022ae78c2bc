#pragma once
// What the panel hands to the desktop and that a test takes in its place: given to the panel when it is
// made (MyPyQtForm's constructor), kept as MyPyQtForm::services. Each member left empty is the desktop's
// own; a test puts its own in, before the panel is made or while it runs.
#include <functional>

#include "util/browser_util.h"

class QDialog;

struct PanelServices {
    // Shows a web address (a hot-search link): empty, the desktop's URL opener.
    browser_util::Opener open_url;
    // Runs a picture viewer (摸鱼人日历, 必应每日一图, 60秒读世界; show_image_util::DialogRunner):
    // empty, modally.
    std::function<void(QDialog& dialog)> run_viewer;
};
