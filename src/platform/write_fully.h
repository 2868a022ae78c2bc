#pragma once
// Writing a whole buffer to a file. A disk that fills up lets a write through in part and reports
// nothing; only the next write fails, with the system's reason. So the writing goes on until all is
// written or a write fails, and the device's error string then names the cause ("No space left on
// device") rather than nothing at all. Open the device unbuffered: a buffered one takes the bytes in
// whole and fails only its flush, which names no reason.
#include <QFileDevice>

// True when all `size` bytes were written; otherwise device.errorString() says why.
bool write_fully(QFileDevice& device, const char* data, qint64 size);
