/*
 * Defines the chooser caller tags, which all start empty, and one registry per kind of target.
 * Each registry is a function-local static built on first use, so every window that registers or
 * looks up a tag reaches the same instance.
 */
#include "core/choosertargets.h"

QString CustomerChooserCaller;
QString SupplierChooserCaller;
QString GoodsChooserCaller;
QString StockGoodsChooserCaller;
QString QuickStockGoodsChooserCaller;
QString QuickGoodsChooserCaller;
QString PosCustomerChooserCaller;
QString AddMemberCaller;

namespace ChooserTargets {

TargetRegistry<CustomerChooserTarget> &customers()
{
    static TargetRegistry<CustomerChooserTarget> r;
    return r;
}

TargetRegistry<AddedMemberTarget> &addedMembers()
{
    static TargetRegistry<AddedMemberTarget> r;
    return r;
}

TargetRegistry<SupplierChooserTarget> &suppliers()
{
    static TargetRegistry<SupplierChooserTarget> r;
    return r;
}

TargetRegistry<GoodsLineTarget> &goodsLines()
{
    static TargetRegistry<GoodsLineTarget> r;
    return r;
}

TargetRegistry<GoodsCodeEntryTarget> &goodsCodeEntries()
{
    static TargetRegistry<GoodsCodeEntryTarget> r;
    return r;
}

} // namespace ChooserTargets
