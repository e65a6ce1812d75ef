#include "core/runvalues.h"

QString ReceiptReloadBills;
QString PaymentReloadBills;
