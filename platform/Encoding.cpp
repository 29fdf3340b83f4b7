/*
 * Hashes and encodes bytes through Qt, reading the caller's memory in place.
 */
#include "platform/Encoding.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace platform {

namespace {

// The array borrows the memory behind `bytes` without copying, so it must not outlive it.
QByteArray View(std::string_view bytes) {
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

std::string Encoding::Md5Hex(std::string_view bytes) {
    return QCryptographicHash::hash(View(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

void Encoding::AppendBase64(std::string_view bytes, std::string& text) {
    const QByteArray encoded = View(bytes).toBase64();
    text.append(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

}  // namespace platform
