#pragma once
// A notice the program sends to the desktop's notification service (a reminder of drinking water or of
// the user's own dates, or a word of the panel's own): it comes from the program, by its name, theme icon
// and menu entry, with the given icon as its image. The caller adds the actions the service can show.
#include <QIcon>
#include <QString>

#include "platform/desktop_notifications.h"

DesktopNotifications::Notice reminder_notice(const QIcon& icon, const QString& summary, const QString& body);
