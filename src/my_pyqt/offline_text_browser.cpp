#include "my_pyqt/offline_text_browser.h"

#include <QByteArray>
#include <QVariant>

OfflineTextBrowser::OfflineTextBrowser(QWidget* parent) : QTextBrowser(parent) {}

QVariant OfflineTextBrowser::loadResource(int, const QUrl&)
{
    // Empty, but not null: for a null answer the document would read a local file of that name itself.
    return QVariant(QByteArray(""));
}
