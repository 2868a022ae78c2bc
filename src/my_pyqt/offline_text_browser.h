#pragma once
#include <QTextBrowser>

// A text browser for HTML that comes from outside: it shows the text and its links, and loads nothing the
// HTML names. A picture, a background, a style sheet behind a <link> or a CSS url() comes back empty, be it
// a local file, one of the program's own resources, a data: address or a remote one, so a page can neither
// make the panel open a file nor tell anyone that it was shown.
class OfflineTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit OfflineTextBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};
