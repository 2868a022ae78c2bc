// The hot-search page: the cut of the first table and its restyling, on any page. The restyling must give,
// on any text, what the rules give when each match is found by a regular expression and its span deleted,
// which is how the rules are written down; the one-pass rules are only faster.
#include <QString>
#include <stdexcept>

#include "former_restyling.h"
#include "fuzz_support.h"
#include "get_info/get_micro_blog_info.h"

namespace {

void check_restyling(const QString& html, const char* what)
{
    const QString restyled = get_micro_blog_info::change_css(html);
    const QString expected = former_restyling::former_change_css(html, true);
    if (restyled == expected)
        return;
    int at = 0;
    while (at < restyled.size() && at < expected.size() && restyled[at] == expected[at])
        ++at;
    fuzz::fail(QStringLiteral("%1 restyled differently from character %2: \"%3\" against \"%4\"")
                   .arg(QLatin1String(what))
                   .arg(at)
                   .arg(restyled.mid(at, 80), expected.mid(at, 80)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // The rules on any text, and on the table as the cut gives it.
    check_restyling(page, "the page");
    QString table;
    try {
        table = get_micro_blog_info::first_table_html(page);
    } catch (const std::runtime_error&) {
        return 0;
    }
    check_restyling(table, "the table");
    const QString card = get_micro_blog_info::card_text_from_page(page);
    if (card != get_micro_blog_info::failed_card_text() &&
        card != get_micro_blog_info::capped_rows(get_micro_blog_info::change_css(table)))
        fuzz::fail(QStringLiteral("the card is not the restyled table, capped"));
    return 0;
}
