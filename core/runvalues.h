#pragma once

#include <QString>

// Values that one window sets for another during the run, outside the data module. Each is
// written by the window named beside it and read by the window it switches.

// "T" when the receipt window must load the open bills of the customer whose name arrives next;
// set by the customer chooser for the receipt window.
extern QString ReceiptReloadBills;
// The same switch for the supplier payment window, set by the supplier chooser.
extern QString PaymentReloadBills;
