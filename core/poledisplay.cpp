/*
 * Drives the customer pole display through a ComPort it owns, reading the model and port from the
 * TDM_CS run values at every call. open starts a session at 2400 baud. show builds the bytes with
 * message and, for the LANPOS model, opens the port again at 9600 baud before each send. close
 * releases the port. Every method that can fail writes its reason into an optional error text
 * through setError.
 */
#include "core/poledisplay.h"

#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/textutil.h"

namespace {

constexpr int DiyBaud = 2400;
constexpr int LanposBaud = 9600;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

PoleDisplay::PoleDisplay(const TDM_CS &dm)
    : m_dm(dm)
{
}

bool PoleDisplay::portNumber(int *number, QString *error) const
{
    bool ok = false;
    *number = m_dm.PoleDisplayPort.right(1).toInt(&ok);
    if (!ok)
        setError(error, QStringLiteral("“%1”不是有效的串口！").arg(m_dm.PoleDisplayPort));
    return ok;
}

bool PoleDisplay::open(QString *error)
{
    // With no port configured, open succeeds without touching a device, so the payment goes on.
    if (m_dm.PoleDisplayPort.isEmpty())
        return true;
    int number = 0;
    if (!portNumber(&number, error))
        return false;
    if (!m_com.com_init(number, DiyBaud)) {
        setError(error, m_com.errorString());
        return false;
    }
    return true;
}

bool PoleDisplay::show(int kind, double amount, QString *error)
{
    const QString &model = m_dm.PoleDisplayModel;
    if (model.isEmpty() || m_dm.PoleDisplayPort.isEmpty())
        return true;
    const QByteArray bytes = message(model, kind, amount);
    // Empty bytes come only from a model that is neither known one, and that counts as success.
    if (bytes.isEmpty())
        return true;
    if (model == LanposIc851) {
        int number = 0;
        if (!portNumber(&number, error))
            return false;
        // com_init releases this display's earlier opening before it opens the device again.
        if (!m_com.com_init(number, LanposBaud)) {
            setError(error, m_com.errorString());
            return false;
        }
    }
    if (!m_com.com_send(bytes)) {
        setError(error, m_com.errorString());
        return false;
    }
    return true;
}

void PoleDisplay::close()
{
    m_com.com_rest();
}

QString PoleDisplay::amountText(double amount)
{
    // The zero test goes through Decimal, so any amount it treats as zero prints exactly "0.00".
    if (Decimal::isZero(amount))
        return QStringLiteral("0.00");
    return TextUtil::FormatAmountText(12, 2, false, amount);
}

QByteArray PoleDisplay::message(const QString &model, int kind, double amount)
{
    // Every message carries the amount text between the fixed prefix bytes and a CR; toLatin1 is
    // enough because the amount text is digits, a sign and a point.
    const QByteArray shown = QByteArrayLiteral("\x1B\x51\x41") + amountText(amount).toLatin1() + '\r';
    if (model == DiyPdLed8) {
        QByteArray bytes = shown;
        // The DIY model follows the amount with a mark built as '0' + kind: Due sends '2' and
        // Change sends '4'. Any other kind sends the amount alone.
        if (kind == Due || kind == CashReceived || kind == Change)
            bytes += QByteArrayLiteral("\x1B\x73") + char('0' + kind);
        return bytes;
    }
    if (model == LanposIc851) {
        // The due amount lights lamp 02 and darkens lamp 05; the change the other way round.
        if (kind == Due)
            return QByteArrayLiteral("\x1B\x0C\x1B\x73\x02\x01\x1B\x0C\x1B\x73\x05\x00") + shown;
        if (kind == Change)
            return QByteArrayLiteral("\x1B\x0C\x1B\x73\x05\x01\x1B\x0C\x1B\x73\x02\x00") + shown;
        // Any other kind on the LANPOS model sends only the amount and leaves the lamps as they
        // were.
        return shown;
    }
    // Any other model gets no bytes, and show then sends nothing.
    return QByteArray();
}
