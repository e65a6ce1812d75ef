#pragma once

#include "core/datamodule.h"

#include <QString>

// What the system settings "系统设置" edit in [xsd] of Default.ini, read with the dialog's own
// defaults (the print switches ticked and the drawer boxes empty while their keys are missing).
struct SystemSettings
{
    // Page "常用设置"
    bool newDocumentAfterApproval = true; // zdkd
    bool rawReceipt = false;              // gdxp
    bool openDrawerAfterSale = false;     // tcqx
    bool forbidNegativeStock = false;     // NOFKC
    bool focusCustomerOnNew = false;      // KH_SK
    QString drawerPort;                   // tcqx1
    QString drawerBaud;                   // tcqx2
    QString drawerCommand;                // tcqx3
    bool printWithoutPreview = true;      // yl
    bool printAfterPayment = true;        // skdy
    bool forbidPrintUnapproved = false;   // dyqx
    // Page "其他设置"
    QString introducerPoints = QStringLiteral("0"); // jsjf
    QString priceDecimals = QStringLiteral("2");    // TXSW
    QString poleDisplayModel;                       // GXXH
    QString poleDisplayPort;                        // GXDK
    bool shortBillNumbers = false;                  // DDH

    // Every key as the file holds it now; a switch is on only for "T".
    static SystemSettings load();

    // Refusal of an introducer points text that is not a whole number from 1 to 10000.
    static const QString IntroducerPointsRangeText;
    // A whole number from 1 to 10000 (blanks around it and full-width digits allowed).
    static bool introducerPointsInRange(const QString &text);

    enum class SaveResult { Saved, IntroducerPointsRefused, FileNotWritten };
    // Writes every key in one save of the file: the switches as "T"/"F", the texts as they are.
    // The introducer points must be in range (written in plain digits) or, untouched, the whole
    // number the dialog opened with (the default "0" saves as it is); anything else is refused
    // and nothing is written. After a save ShortBillNoMode is read back, so short numbers take
    // effect at once; the price decimals and the pole display wait for the next start. A file
    // not written says why in `error` (a full disk, say).
    SaveResult save(TDM_CS &dm, const QString &openedIntroducerPoints, QString *error = nullptr) const;
};

// The weighing-scale barcode layout of [CZ], as "电子称设置" edits it.
namespace ScaleBarcodeSettings {

// The five keys as typed; the run's layout is not changed (it is read again when the settings
// window opens next, or at the next start). False when the file could not be written, with why
// in `error`.
bool save(const ScaleBarcodeLayout &layout, QString *error = nullptr);

} // namespace ScaleBarcodeSettings
