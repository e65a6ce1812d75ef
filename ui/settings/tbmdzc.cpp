/*
 * Shows the weighing-scale barcode layout as five line edits beside a read-only help text, and
 * saves it. The constructor first has the data module reload its layout, then copies
 * `dm.ScaleBarcode` into the boxes. `save` packs the boxes into a `ScaleBarcodeLayout` and hands
 * it to `ScaleBarcodeSettings::save`. On failure it reports the settings file and the reason. On
 * success it reloads the layout into the data module, so the running program uses it. `showEvent`
 * places the MDI frame once, on the first show only.
 */
#include "ui/settings/tbmdzc.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui/keyboardrules.h"
#include "core/ui/mditabs.h"
#include "rules/settings/systemsettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString HelpText = QStringLiteral(
    "电子秤条码一般为13位：2位条码标志 + 5位商品条码 + 5位金额或重量 + 1位校验码。\n"
    "各字段的位置填写为“起始位,长度”，用英文逗号隔开：例如商品条码从第3位起共5位填“3,5”，"
    "重量或金额从第8位起共5位填“8,5”。\n"
    "重量按3位小数读取，单价和金额按2位小数读取；条码中没有的字段请留空。\n"
    "例：条码标志22，商品条码12345，重量0.231，校验码9，组成的条码为2212345002319。");

} // namespace

TBMDZC::TBMDZC(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("BMDZC"));
    setWindowTitle(QStringLiteral("权限设置"));

    m_prefix = new QLineEdit(this);
    m_goodsCode = new QLineEdit(this);
    m_quantity = new QLineEdit(this);
    m_unitPrice = new QLineEdit(this);
    m_amount = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("条码标志："), m_prefix);
    form->addRow(QStringLiteral("商品条码位："), m_goodsCode);
    form->addRow(QStringLiteral("商品数量位："), m_quantity);
    form->addRow(QStringLiteral("商品单价位："), m_unitPrice);
    form->addRow(QStringLiteral("商品金额位："), m_amount);
    m_save = new QPushButton(QStringLiteral("保 存"), this);
    m_save->setAutoDefault(false);
    form->addRow(QString(), m_save);

    m_help = new QPlainTextEdit(HelpText, this);
    m_help->setReadOnly(true);
    m_help->setAccessibleName(QStringLiteral("电子称设置"));

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(form);
    // Stretch factor 1 gives the help text all spare width; the form keeps its size hint.
    layout->addWidget(m_help, 1);
    resize(629, 290);

    // The run's layout is read again each time this window opens.
    dm.loadScaleBarcodeLayout();
    m_prefix->setText(dm.ScaleBarcode.prefix);
    m_goodsCode->setText(dm.ScaleBarcode.goodsCode);
    m_quantity->setText(dm.ScaleBarcode.quantity);
    m_unitPrice->setText(dm.ScaleBarcode.unitPrice);
    m_amount->setText(dm.ScaleBarcode.amount);

    connect(m_save, &QPushButton::clicked, this, &TBMDZC::save);
    // The window has no exit button of its own.
    KeyboardRules::closeOnEscape(this);
}

bool TBMDZC::save()
{
    // The braced initialiser fills `ScaleBarcodeLayout` in its member declaration order, so this
    // argument order must follow that struct: a reorder there would silently swap fields.
    const ScaleBarcodeLayout typed{m_prefix->text(), m_goodsCode->text(), m_quantity->text(),
                                   m_unitPrice->text(), m_amount->text()};
    QString reason;
    // The texts go as typed; any checking is left to `ScaleBarcodeSettings::save`, which fills
    // `reason` when it returns false.
    if (!ScaleBarcodeSettings::save(typed, &reason)) {
        Messages::error(QStringLiteral("无法写入设置文件：") + Settings::file() + QLatin1Char('\n') + reason);
        // The reload below is skipped here, so the data module keeps the layout it had before.
        return false;
    }
    // A label scanned next is read at the saved positions, as after reopening this window.
    m_dm.loadScaleBarcodeLayout();
    Messages::plain(QStringLiteral("保存成功！"));
    return true;
}

void TBMDZC::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // `std::exchange` stores true and returns the old value. The first show sees false and places
    // the frame; later shows, such as a restore from minimised, return early and leave the user's
    // position alone.
    if (std::exchange(m_placed, true))
        return;
    PlaceMdiFrameTopLeft(this, Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint, false);
}
