// Pictures from outside: whatever the bytes, the header check either refuses them with a reason or gives
// a size within the limits, and what it lets through decodes within the same limits (or is refused), so
// no picture can take more memory than the limits allow. Only the five raster formats get through (the
// seeds hold an SVG and an XPM, which must stay refused).
#include <stdexcept>

#include "fuzz_support.h"
#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytes_of(data, size);
    QSize declared;
    try {
        declared = picture::checked_size(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!picture::format_of(bytes))
        fuzz::fail(QStringLiteral("let through bytes of no accepted format"));
    const qint64 pixels = qint64(declared.width()) * declared.height();
    if (declared.width() <= 0 || declared.height() <= 0 || pixels > picture::max_pixels)
        fuzz::fail(QStringLiteral("let through %1 x %2").arg(declared.width()).arg(declared.height()));
    try {
        const QImage image = picture::decode(bytes);
        if (qint64(image.width()) * image.height() > picture::max_pixels ||
            image.sizeInBytes() > picture::max_decoded_bytes)
            fuzz::fail(QStringLiteral("declared %1 x %2, decoded %3 x %4 (%5 bytes)")
                           .arg(declared.width())
                           .arg(declared.height())
                           .arg(image.width())
                           .arg(image.height())
                           .arg(image.sizeInBytes()));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
