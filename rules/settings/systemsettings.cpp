/*
 * Reads and writes the switches and texts of the system settings dialog, and the weighing-scale
 * label layout, through Settings. load() copies each key into a SystemSettings value. save()
 * checks the introducer points text first, writes every key in one setValues call, and then has
 * the data module read its short bill number mode back. ScaleBarcodeSettings::save writes the five
 * layout keys in the same way.
 */
#include "rules/settings/systemsettings.h"

#include "core/settings.h"
#include "core/textutil.h"

namespace {

// The text is trimmed and its full-width digits made plain before a base-10 parse. False for
// anything else, such as "1.5", "" or "12a".
bool wholeNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = TextUtil::HalfWidthNumberText(text.trimmed()).toInt(&ok, 10);
    return ok;
}

} // namespace

const QString SystemSettings::IntroducerPointsRangeText = QStringLiteral("请输入1至10000之间的整数！");

// The defaults of the struct do not show here: each field takes whatever Settings returns for its
// key.
SystemSettings SystemSettings::load()
{
    namespace D = Settings::SettingsDialog;
    SystemSettings s;
    s.newDocumentAfterApproval = Settings::isOn(D::NewDocumentAfterApproval);
    s.rawReceipt = Settings::isOn(Settings::RawReceipt);
    s.openDrawerAfterSale = Settings::isOn(Settings::OpenDrawerAfterSale);
    s.forbidNegativeStock = Settings::isOn(Settings::ForbidNegativeStock);
    s.focusCustomerOnNew = Settings::isOn(Settings::FocusCustomerOnNew);
    s.drawerPort = Settings::value(D::DrawerPort);
    s.drawerBaud = Settings::value(D::DrawerBaud);
    s.drawerCommand = Settings::value(D::DrawerCommand);
    s.printWithoutPreview = Settings::isOn(D::PrintWithoutPreview);
    s.printAfterPayment = Settings::isOn(D::PrintAfterPayment);
    s.forbidPrintUnapproved = Settings::isOn(Settings::ForbidPrintUnapproved);
    s.introducerPoints = Settings::value(D::IntroducerPoints);
    s.priceDecimals = Settings::value(Settings::PriceDecimals);
    s.poleDisplayModel = Settings::value(Settings::PoleDisplayModel);
    s.poleDisplayPort = Settings::value(Settings::PoleDisplayPort);
    s.shortBillNumbers = Settings::isOn(Settings::ShortBillNumbers);
    return s;
}

// For example, " １２ " passes as 12. "0", "10001" and "abc" are refused.
bool SystemSettings::introducerPointsInRange(const QString &text)
{
    int n = 0;
    return wholeNumber(text, &n) && n >= 1 && n <= 10000;
}

SystemSettings::SaveResult SystemSettings::save(TDM_CS &dm, const QString &openedIntroducerPoints, QString *error) const
{
    int n = 0;
    QString points;
    // An in-range text is written back as plain digits, so "０５" saves as "5". Otherwise only the
    // text the dialog opened with may pass, and it is kept exactly as typed, so a stored "0"
    // survives a save although it is out of range.
    if (introducerPointsInRange(introducerPoints) && wholeNumber(introducerPoints, &n))
        points = QString::number(n);
    else if (introducerPoints == openedIntroducerPoints && wholeNumber(introducerPoints, &n))
        points = introducerPoints;
    else
        return SaveResult::IntroducerPointsRefused;

    namespace D = Settings::SettingsDialog;
    using Settings::flag;
    const bool written = Settings::setValues({
        {D::PrintWithoutPreview, flag(printWithoutPreview)},
        {D::PrintAfterPayment, flag(printAfterPayment)},
        {Settings::RawReceipt, flag(rawReceipt)},
        {D::NewDocumentAfterApproval, flag(newDocumentAfterApproval)},
        {Settings::OpenDrawerAfterSale, flag(openDrawerAfterSale)},
        {Settings::ForbidNegativeStock, flag(forbidNegativeStock)},
        {Settings::ForbidPrintUnapproved, flag(forbidPrintUnapproved)},
        {Settings::FocusCustomerOnNew, flag(focusCustomerOnNew)},
        {Settings::ShortBillNumbers, flag(shortBillNumbers)},
        {D::IntroducerPoints, points},
        {D::DrawerPort, drawerPort},
        {D::DrawerBaud, drawerBaud},
        {D::DrawerCommand, drawerCommand},
        {Settings::PriceDecimals, priceDecimals},
        {Settings::PoleDisplayModel, poleDisplayModel},
        {Settings::PoleDisplayPort, poleDisplayPort},
    }, error);
    // This runs whether or not the write succeeded.
    dm.loadShortBillNoMode();
    return written ? SaveResult::Saved : SaveResult::FileNotWritten;
}

namespace ScaleBarcodeSettings {

// The positions are written without any check. A malformed one only shows when a label is read.
bool save(const ScaleBarcodeLayout &layout, QString *error)
{
    return Settings::setValues({
        {Settings::ScalePrefix, layout.prefix},
        {Settings::ScaleGoodsCode, layout.goodsCode},
        {Settings::ScaleWeight, layout.quantity},
        {Settings::ScaleUnitPrice, layout.unitPrice},
        {Settings::ScaleAmount, layout.amount},
    }, error);
}

} // namespace ScaleBarcodeSettings
