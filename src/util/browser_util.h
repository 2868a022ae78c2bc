#pragma once
// Showing a web page in the user's default browser.
#include <QString>
#include <QUrl>
#include <functional>

namespace browser_util {

// Who is handed a web address to show: the desktop's URL opener, or another (a test's).
using Opener = std::function<void(const QUrl&)>;

// Hands the URL text to the opener, by default the desktop's, without waiting for the browser; false when
// the desktop has no opener to hand it to.
bool open_url(const QString& url, const Opener& opener = {});

// True when url is an http or https address on the host (and port) of the hot-search site.
bool is_hot_search_link(const QUrl& url, const QUrl& hot_search_base);

// The address a clicked hot-search link leads to: the site's base, "/", and the link in text form as
// the anchor gives it (the table's links are relative to the site; nothing is resolved or re-encoded).
QString hot_search_target(const QString& hot_search_base, const QUrl& clicked);

}  // namespace browser_util
