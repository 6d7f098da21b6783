// ID3v1 blocks of any content, at the end of files of any length: read or refused, never a
// read outside the block, and text always valid.
#include "list/UnitMp3Info.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    cw::rMp3Info info;
    if (cw::ReadID3v1(buffer, info) && (info.Year < 0 || info.Track < 0 || info.Track > 255))
        std::abort();
    return 0;
}
