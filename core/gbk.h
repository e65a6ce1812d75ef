#pragma once

#include <QByteArray>
#include <QString>

// GBK, the code page of the shop's receipts, pole display and byte-counted texts.
namespace Gbk {

// Characters GBK cannot hold become '?'.
QByteArray encode(const QString &text);
// Invalid sequences become U+FFFD.
QString decode(const QByteArray &bytes);

// Text files we read: UTF-8, or GBK when the bytes are not valid UTF-8.
QString decodeTextFile(const QByteArray &bytes);

} // namespace Gbk
