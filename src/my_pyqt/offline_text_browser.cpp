#include "my_pyqt/offline_text_browser.h"

#include <QByteArray>
#include <QEvent>
#include <QVariant>

#include "appearance/look.h"

OfflineTextBrowser::OfflineTextBrowser(QWidget* parent) : QTextBrowser(parent) {}

QVariant OfflineTextBrowser::loadResource(int, const QUrl&)
{
    // Empty, but not null: for a null answer the document would read a local file of that name itself.
    return QVariant(QByteArray(""));
}

void OfflineTextBrowser::set_card_html(const QString& html)
{
    card_html_ = html;
    show_card_html();
}

void OfflineTextBrowser::show_card_html()
{
    const look::Look& l = look::of(palette());
    shown_dark_ = l.scheme == look::Scheme::dark;
    if (!shown_dark_) {
        setHtml(card_html_);
        return;
    }
    // The table's own colours (the card's restyling writes them) that do not read on a dark card.
    QString html = card_html_;
    html.replace(QLatin1String("#0078b6"), l.link.name(), Qt::CaseInsensitive);
    html.replace(QLatin1String("#f9f9f9"), l.item_button.name(), Qt::CaseInsensitive);
    setHtml(html);
}

void OfflineTextBrowser::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !card_html_.isEmpty() &&
        (look::of(palette()).scheme == look::Scheme::dark) != shown_dark_)
        show_card_html();
}
