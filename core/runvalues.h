#pragma once

#include <QString>

// Values that one window sets for another during the run, outside the data module. Each is
// written by the window named beside it and read by the window it switches.

// "T" when the receipt window must load the open bills of the customer whose name arrives next;
// set by the customer chooser for the receipt window.
extern QString ReceiptReloadBills;
// The same switch for the supplier payment window, set by the supplier chooser.
extern QString PaymentReloadBills;

// The goods whose picture the picture window shows; set by the goods master and by a double-click
// on a sales line.
extern QString PreviewGoodsCode;
// "SP" while the goods master opened the picture window, so closing it refreshes that row there.
extern QString PictureCaller;
// The member the members editor hands to the points correction.
extern QString PointsAdjustMember;
