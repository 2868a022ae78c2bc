#include "util/browser_util.h"

#include <QDesktopServices>

#include "platform/http_client.h"

namespace browser_util {

bool open_url(const QString& url, const Opener& opener)
{
    const QUrl target(url, QUrl::TolerantMode);
    if (opener) {
        opener(target);
        return true;
    }
    return QDesktopServices::openUrl(target);
}

bool is_hot_search_link(const QUrl& url, const QUrl& hot_search_base)
{
    if (!http_client::is_web_address(url))
        return false;
    return url.host().compare(hot_search_base.host(), Qt::CaseInsensitive) == 0 &&
           url.port(-1) == hot_search_base.port(-1) && url.userInfo().isEmpty();
}

QString hot_search_target(const QString& hot_search_base, const QUrl& clicked)
{
    return hot_search_base + QLatin1Char('/') + clicked.toString();
}

}  // namespace browser_util
