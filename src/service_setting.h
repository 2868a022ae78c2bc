#pragma once
// Opens the service settings window (tray menu "服务设置"). The window's class and its layout stay in
// service_setting_window.h, so that its Ui_Form never meets another window's.
#include <functional>
#include <memory>

class QWidget;
class ServiceSettingWindow;

struct ServiceSettingWindowDeleter {
    void operator()(ServiceSettingWindow* window) const;
};
using ServiceSettingWindowPtr = std::unique_ptr<ServiceSettingWindow, ServiceSettingWindowDeleter>;

// A new window, shown, filled with the settings as they stand; saved runs after each save.
ServiceSettingWindowPtr open_service_setting_window(std::function<void()> saved);
QWidget* widget_of(ServiceSettingWindow* window);
