#pragma once

#include <QString>

#include <functional>

class GoodsDocumentForm;
class SalesDocument;
class TDM_CS;

// What the back-office sales window and the front counter's sale screen do alike around a sale:
// its print and the steps after its approval.
namespace SaleWindowSteps {

// "打印": refused while [xsd] dyqx locks unapproved sales; the sale is saved first, then printed
// as a raw receipt when [xsd] gdxp is on, otherwise by `printTemplate` (the window's print code).
// False when the save refused the sale (the window shows the box concerned).
bool print(GoodsDocumentForm &form, SalesDocument &sale, const QString &caption,
           const std::function<void()> &printTemplate);

// PrintXP: the sale as a raw receipt on the receipt printer, the title from the window's current
// line. False, with the reason shown, when it could not be printed.
bool printReceipt(GoodsDocumentForm &form, const SalesDocument &sale, const QString &caption);

// After an approval: the print when [xsd] skdy is on (also for a user whose print button is
// disabled), the drawer when [xsd] tcqx is on, then the new document when `alwaysNew` or
// [xsd] zdkd. Each step runs whatever the one before did: a printer that is off never keeps the
// drawer shut or the next sale waiting.
void afterApproval(TDM_CS &dm, const std::function<void()> &print, const std::function<void()> &newDocument,
                   bool alwaysNew);

} // namespace SaleWindowSteps
