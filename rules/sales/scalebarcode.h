#pragma once

#include "core/datamodule.h"

#include <QString>

#include <optional>

// Labels printed by a weighing scale: a shop-chosen prefix, the goods' own barcode and the
// weighed quantity, unit price or amount, at the positions of [CZ] (ScaleBarcodeLayout). A
// position is "start,length" with a 1-based start; an empty quantity, unit price or amount
// position means the label has no such piece. The sales form uses it in three steps: matches()
// after the quantity rule of the goods entry, goodsBarcode() for the lookup by TXM, and
// lineFigures() once the new line has filled itself from the goods.
namespace ScaleBarcode {

// [CZ] BZ as it stands in the settings now; "cz" when the key is missing, which no numeric
// barcode matches.
QString prefix();

// A scale label: not empty and its first two characters are `prefix` (so a one-character prefix
// never matches).
bool matches(const QString &text, const QString &prefix);

// The goods' barcode piece. Nothing when the layout's position is not "start,length" of numbers
// (the entry then reports "您输入的编码不存在！").
std::optional<QString> goodsBarcode(const QString &text, const ScaleBarcodeLayout &layout);

// The figures printed on the label. Only the first five characters of a piece count: a quantity
// is read as two integer digits and three decimals, a unit price or an amount as three and two;
// a shorter piece gives fewer digits ("0023" is 00.23).
struct Reading
{
    std::optional<double> quantity;
    std::optional<double> unitPrice;
    std::optional<double> amount;
};
// Nothing when a position is malformed or a piece is not digits.
std::optional<Reading> read(const QString &text, const ScaleBarcodeLayout &layout);

// What the new line takes. Set quantity first (the line then prices it), then amount, which
// stands as given; listPrice, when present, goes into ZQDJ only.
struct LineFigures
{
    double quantity = 0;
    double amount = 0;
    std::optional<double> listPrice;
};
// From the label and the line as it filled itself: `unitPrice` its DJ, `amount` its JE.
// A printed amount is rounded half up to one decimal and kept; without a printed quantity the
// quantity is that amount over the unit price, to two decimals. Without a printed amount the
// amount is unit price times quantity to one decimal. Nothing when the quantity would come from
// a unit price of 0.
std::optional<LineFigures> lineFigures(const Reading &reading, double unitPrice, double amount);

// read() then lineFigures(); nothing for either failure (the entry then reports
// "您选择的商品部分资料未输入完整！" and removes the line).
std::optional<LineFigures> parse(const QString &text, const ScaleBarcodeLayout &layout, double unitPrice,
                                 double amount);

} // namespace ScaleBarcode
