/*
 * Fills in what the program's notices have in common; the caller supplies icon and texts.
 */
#include "drink_reminder/reminder_notice.h"

DesktopNotifications::Notice reminder_notice(const QIcon& icon, const QString& summary, const QString& body)
{
    DesktopNotifications::Notice notice;
    notice.app_name = QStringLiteral("Vantor的桌面工具");
    notice.app_icon = QStringLiteral("vantor-desktop-tool");
    // The icon is rendered here, so the notice carries pixels, not a QIcon.
    notice.image = icon.pixmap(64, 64).toImage();
    notice.desktop_entry = QStringLiteral("vantor-desktop-tool");
    notice.summary = summary;
    notice.body = body;
    return notice;
}
