#pragma once

#include "core/serialport.h"

#include <QByteArray>
#include <QString>

class TDM_CS;

// The customer pole display the payment dialog drives, by the run values PoleDisplayModel and
// PoleDisplayPort of the login ("COM1", "COM2": the port number is the last digit).
//   "DIY PD-LED8":   the port opened at 2400 baud when the dialog is shown carries every message.
//   "LANPOS IC-851": every message opens the port again at 9600 baud first.
// Any other model shows nothing. The display holds its own serial port: each opening releases
// the display's earlier one (a second open of a held device fails on Linux), and the cash drawer
// keeps its own.
class PoleDisplay
{
public:
    // What an amount is, as the display marks it.
    enum Kind { Due = 2, CashReceived = 3, Change = 4 };

    static inline const QString DiyPdLed8 = QStringLiteral("DIY PD-LED8");
    static inline const QString LanposIc851 = QStringLiteral("LANPOS IC-851");
    // What the caller shows when open() fails; the payment goes on without the display.
    static inline const QString OpenFailedText = QStringLiteral("串口打开失败，请检查是否有别的程序占用！");

    // Reads the run values of `dm` at every call.
    explicit PoleDisplay(const TDM_CS &dm);

    // The payment dialog is shown: opens the configured port at 2400 baud. True when no port is
    // configured; false with the reason when it does not open.
    bool open(QString *error = nullptr);
    // Sends `amount` marked as `kind` ("ShowGX"). Nothing is sent without both a model and a
    // port, or for another model. False with the reason when bytes were due but did not go out;
    // the payment dialog shows nothing for that.
    bool show(int kind, double amount, QString *error = nullptr);
    // The payment dialog closes: releases the port.
    void close();

    bool isOpen() const { return m_com.isOpen(); }

    // "12.50", "-5.50"; "0.00" for 0.
    static QString amountText(double amount);
    // The bytes one message sends to a display of `model`; empty for another model.
    static QByteArray message(const QString &model, int kind, double amount);

private:
    // The port number of PoleDisplayPort; false with the reason when its last character is no digit.
    bool portNumber(int *number, QString *error) const;

    const TDM_CS &m_dm;
    ComPort m_com;
};
