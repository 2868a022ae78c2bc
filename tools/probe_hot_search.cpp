// vantor-probe hot-search SOURCE
// Prints the hot-search card text exactly as the panel puts it into its browser. SOURCE is an http(s)
// address, fetched with the panel's own cookies, headers and time limits, or a saved page (UTF-8).
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <exception>

#include "get_info/get_micro_blog_info.h"
#include "probe_commands.h"

namespace {

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

int hot_search(const QStringList& args)
{
    if (args.size() != 1) {
        print(stderr, QStringLiteral("usage: vantor-probe hot-search URL|FILE\n"));
        return 2;
    }
    const QString source = args[0];
    const QString scheme = QUrl(source).scheme().toLower();
    QString body;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        body = get_micro_blog_info::get_base_info(waited_for(get_micro_blog_info::page_request(source))).text();
    } else {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            print(stderr, QStringLiteral("cannot read %1: %2\n").arg(source, file.errorString()));
            return 1;
        }
        body = QString::fromUtf8(file.readAll());
    }
    try {
        const QString card = get_micro_blog_info::card_text_from_page(body);
        print(stdout, card);
        return card == get_micro_blog_info::failed_card_text() ? 1 : 0;
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("no hot-search table: %1\n").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}

const ProbeRegistration reg("hot-search", hot_search);

}  // namespace
