#include "rules/sales/countersale.h"

#include "core/documentkinds.h"

const QString CounterSale::LineRefusedText = QStringLiteral("您输入的编码不存！");

namespace {

// The counter prints and designs its sales under a print code of its own.
DocumentKind counterKind()
{
    DocumentKind kind = *DocumentKinds::find(QStringLiteral("XSD"));
    kind.printCode = QStringLiteral("pos_xsd");
    return kind;
}

} // namespace

CounterSale::CounterSale(TDM_CS &dm, QObject *parent)
    : SalesDocument(dm, counterKind(), SalesPricingPolicy::frontCounter(), parent)
{
}

void CounterSale::initNewHeader()
{
    SalesDocument::initNewHeader();
    setHeaderQuietly(QStringLiteral("SJ"), QVariant());
}
