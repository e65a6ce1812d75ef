/*
 * Holds the print, receipt and after-approval steps shared by both sale windows, as free
 * functions. They take the form, the sale and settings switches, so each window supplies only its
 * own template print and its own new-document call.
 */
#include "ui/documents/salewindowsteps.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "core/rawreceipt.h"
#include "core/settings.h"
#include "rules/sales/salesdocument.h"
#include "ui/documents/goodsdocumentform.h"

namespace SaleWindowSteps {

bool print(GoodsDocumentForm &form, SalesDocument &sale, const QString &caption,
           const std::function<void()> &printTemplate)
{
    // Returns true although nothing printed, so the caller does not treat the refusal as a failed
    // save.
    if (Settings::isOn(Settings::ForbidPrintUnapproved) && !sale.isApproved()) {
        Messages::information(QStringLiteral("本单据未审核，不能打印！"), caption);
        return true;
    }
    if (!sale.save())
        return false;
    sale.loadCustomerInfo();
    if (!Settings::isOn(Settings::RawReceipt)) {
        printTemplate();
        return true;
    }
    if (printReceipt(form, sale, caption))
        Messages::plain(QStringLiteral("打印成功"), caption);
    return true;
}

bool printReceipt(GoodsDocumentForm &form, const SalesDocument &sale, const QString &caption)
{
    // Without a current line, currentLine gives a negative value, which is clamped to the first
    // line.
    const int current = qMax(0, form.currentLine());
    QString error;
    const bool printed = RawReceipt::print(ReceiptTemplate::load(), sale.receipt(current), &error);
    // The print walks the lines and leaves the grid on the first one.
    if (!sale.lines().isEmpty())
        form.setCurrentLine(0);
    if (!printed)
        Messages::error(error, caption);
    return printed;
}

void afterApproval(TDM_CS &dm, const std::function<void()> &print, const std::function<void()> &newDocument,
                   bool alwaysNew)
{
    // The steps run in sequence without checking each other's result.
    if (Settings::isOn(Settings::PrintAfterPayment))
        print();
    if (Settings::isOn(Settings::OpenDrawerAfterSale)) {
        dm.loadDrawerSettings();
        dm.OpenCashDrawer();
    }
    if (alwaysNew || Settings::isOn(Settings::NewDocumentAfterApproval))
        newDocument();
}

} // namespace SaleWindowSteps
