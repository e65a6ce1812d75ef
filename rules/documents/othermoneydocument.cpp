/*
 * Keeps the header of one income or expense document. The amount box's text is parsed into JE, and
 * a parse problem is held until the next text or load. validate returns that problem after the
 * item-name check. A new document starts dated today.
 */
#include "rules/documents/othermoneydocument.h"

#include "core/clock.h"
#include "core/textutil.h"

OtherMoneyDocument::OtherMoneyDocument(TDM_CS &dm, Kind kind, QObject *parent)
    : DocumentRecord(dm, kindOf(kind), parent)
    , m_kind(kind)
{
    // A loaded document shows its stored amount, so an earlier bad text no longer counts.
    connect(this, &DocumentRecord::loaded, this, [this] { m_amountProblem.clear(); });
}

void OtherMoneyDocument::setAmountText(const QString &text)
{
    m_amountProblem.clear();
    double value = 0;
    // A blank box means no amount rather than a problem, so m_amountProblem stays cleared.
    if (text.trimmed().isEmpty())
        assignHeader(QStringLiteral("JE"), QVariant());
    else if (TextUtil::ParseTypedMoney(text, &value, &m_amountProblem))
        assignHeader(QStringLiteral("JE"), value);
    else
        assignHeader(QStringLiteral("JE"), QVariant());
}

DocumentKind OtherMoneyDocument::kindOf(Kind kind)
{
    return *DocumentKinds::find(kind == Kind::Income ? QStringLiteral("SRD") : QStringLiteral("ZCD"));
}

QString OtherMoneyDocument::validate() const
{
    if (header(QStringLiteral("XM")).toString().isEmpty())
        return QStringLiteral("请输入项目名称!");
    return m_amountProblem;
}

bool OtherMoneyDocument::loadsAsNew() const
{
    // A header with no item name counts as a new document.
    return header(QStringLiteral("XM")).toString().isEmpty();
}

void OtherMoneyDocument::initNewHeader()
{
    setHeaderQuietly(QStringLiteral("RQ"), Clock::today());
}
