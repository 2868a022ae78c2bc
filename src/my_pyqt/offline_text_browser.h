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

    // Shows a card's HTML in the look of the browser's palette: on a dark card the table's blue links and
    // its light row lines are drawn in colours that read there. A change of look shows it anew.
    void set_card_html(const QString& html);

protected:
    void changeEvent(QEvent* event) override;

private:
    void show_card_html();
    QString card_html_;
    bool shown_dark_ = false;
};
