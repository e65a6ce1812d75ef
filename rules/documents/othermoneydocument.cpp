#include "rules/documents/othermoneydocument.h"

#include "core/clock.h"

OtherMoneyDocument::OtherMoneyDocument(TDM_CS &dm, Kind kind, QObject *parent)
    : DocumentRecord(dm, kindOf(kind), parent)
    , m_kind(kind)
{
}

DocumentKind OtherMoneyDocument::kindOf(Kind kind)
{
    return *DocumentKinds::find(kind == Kind::Income ? QStringLiteral("SRD") : QStringLiteral("ZCD"));
}

QString OtherMoneyDocument::validate() const
{
    if (header(QStringLiteral("XM")).toString().isEmpty())
        return QStringLiteral("请输入项目名称!");
    return {};
}

bool OtherMoneyDocument::loadsAsNew() const
{
    return header(QStringLiteral("XM")).toString().isEmpty();
}

void OtherMoneyDocument::initNewHeader()
{
    setHeaderQuietly(QStringLiteral("RQ"), Clock::today());
}
