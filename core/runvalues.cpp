/*
 * Storage for the window-to-window values that runvalues.h declares.
 */
#include "core/runvalues.h"

QString ReceiptReloadBills;
QString PaymentReloadBills;
QString PreviewGoodsCode;
QString PictureCaller;
QString PointsAdjustMember;
