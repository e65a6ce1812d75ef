#pragma once

#include <QString>

// Texts that several documents' rules show alike.
namespace DocumentTexts {

// Cancelling the approval of a document that a receipt or payment has already settled in part
// (its HK is not 0): the settlement has to be cancelled first, or the account would drift.
inline const QString SettledCancelRefused = QStringLiteral("该单据已有结算记录，不能取消审核！");

} // namespace DocumentTexts
