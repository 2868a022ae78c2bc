#pragma once
// The notice a reminder (drinking water, the user's own dates) sends to the desktop's notification
// service: it comes from the program, by its name, theme icon and menu entry, with the reminder's own
// icon as its image. The caller adds the actions the service can show.
#include <QIcon>
#include <QString>

#include "platform/desktop_notifications.h"

DesktopNotifications::Notice reminder_notice(const QIcon& icon, const QString& summary, const QString& body);
