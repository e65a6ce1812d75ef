#include "backoffice/shell/tform1.h"

#include "core/datamodule.h"
#include "core/product.h"

#include <QMdiArea>

Tform1::Tform1(TDM_CS &dm, QWidget *parent)
    : QMainWindow(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(Product::BackOfficeTitle + QStringLiteral("  ") + Product::BackOfficeVersion);
    setCentralWidget(new QMdiArea(this));
    m_dm.loadPriceSettings();
    m_dm.loadScaleBarcodeLayout();
}
