#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <utility>

// The shared choosers learn who opened them from a caller tag set just before they are shown,
// and hand the pick to the window registered under that tag. A window implements the small
// interface below that matches what it takes, and registers itself while it is open.
//
// The calls arrive in the order the window's change handlers rely on. A pick that adds or changes
// a line is an unsaved change like a typed one, so a window closed afterwards asks before it loses
// the line.

// Tag of the window that opened each chooser last; never cleared, compared case-sensitively.
extern QString CustomerChooserCaller;
extern QString SupplierChooserCaller;
extern QString GoodsChooserCaller;
extern QString StockGoodsChooserCaller;
extern QString QuickStockGoodsChooserCaller;
extern QString QuickGoodsChooserCaller;
// The front counter's own customer chooser: "TPOSXSD", "TPOSXTD", "TTJKH".
extern QString PosCustomerChooserCaller;
// The window that opened the add-member dialog: "TXSD" back-office sales, "TXSDPOS" the
// front-counter sale screen.
extern QString AddMemberCaller;

// A window with a customer code box and a customer name box ("TXSD", "TXTD", "TSKD", "TCZD",
// "TDXD", "TTJKH" for the introducer boxes, "TGSXX" for the default customer; at the front
// counter "TPOSXSD" and "TPOSXTD", and "TTJKH" again).
class CustomerChooserTarget
{
public:
    virtual ~CustomerChooserTarget() = default;
    virtual void setCustomerCode(const QString &code) = 0;
    virtual void setCustomerName(const QString &name) = 0;
    // The customer's stored-value balance: the receipt's 预存款 box ("TSKD") and the
    // recharge's "余额：" box ("TCZD"). Other windows are never called.
    virtual void setCustomerBalance(double balance) { Q_UNUSED(balance) }
    // The customer's remaining points: "剩余积分：" of the recharge ("TCZD"), "可兑换积分：" of
    // the points redemption ("TDXD").
    virtual void setCustomerPoints(double points) { Q_UNUSED(points) }
};

// A sales window that hands its customer over to the add-member dialog and takes the new member
// back ("TXSD", "TXSDPOS").
class AddedMemberTarget
{
public:
    virtual ~AddedMemberTarget() = default;
    // The customer code box takes the new code and the window's customer lookup runs for exactly
    // that code: the search that leaving the box runs could match the code inside another
    // member's phone and open the chooser.
    virtual void takeNewMember(const QString &code) = 0;
};

// A window with a supplier code box and a supplier name box ("TXSD" purchase receipt, "Tthd",
// "TFKD", "TGSXX" for the default supplier).
class SupplierChooserTarget
{
public:
    virtual ~SupplierChooserTarget() = default;
    virtual void setSupplierCode(const QString &code) = 0;
    virtual void setSupplierName(const QString &name) = 0;
};

// A document window's line table, as the goods choosers fill it. A tree chooser edits the
// current line (beginCurrentLine); a quick chooser inserts a new line before the current one
// (insertLineAtCurrent), then empties and focuses the quick goods entry box.
class GoodsLineTarget
{
public:
    virtual ~GoodsLineTarget() = default;
    // Puts the current line into editing; an empty line table gets a new line first.
    virtual void beginCurrentLine() = 0;
    // Inserts a new empty line at the current position (before the current line, or as the only
    // line of an empty table) and makes it the current line, in editing.
    virtual void insertLineAtCurrent() = 0;
    // Sets a field of the line in editing, firing the window's own handler for that field. Does
    // nothing once that line is gone (the handler refused the goods and removed it).
    virtual void setLineField(const QString &field, const QVariant &value) = 0;
    // Posts the line in editing.
    virtual void postLine() = 0;
    // Empties the quick goods entry box and gives it the focus.
    virtual void resetQuickEntry() = 0;
};

// The barcode label list's goods-code entry: the code arrives as if it had been typed there.
class GoodsCodeEntryTarget
{
public:
    virtual ~GoodsCodeEntryTarget() = default;
    virtual void enterGoodsCode(const QString &code) = 0;
};

template <class Target>
class TargetRegistry;

// Keeps a window registered under its tag while it lives; unregisters when destroyed.
template <class Target>
class [[nodiscard]] TargetRegistration
{
public:
    TargetRegistration() = default;
    TargetRegistration(TargetRegistry<Target> *registry, QString tag, Target *target)
        : m_registry(registry), m_tag(std::move(tag)), m_target(target)
    {
    }
    TargetRegistration(TargetRegistration &&other) noexcept { *this = std::move(other); }
    TargetRegistration &operator=(TargetRegistration &&other) noexcept
    {
        if (this != &other) {
            release();
            m_registry = std::exchange(other.m_registry, nullptr);
            m_tag = std::move(other.m_tag);
            m_target = std::exchange(other.m_target, nullptr);
        }
        return *this;
    }
    TargetRegistration(const TargetRegistration &) = delete;
    TargetRegistration &operator=(const TargetRegistration &) = delete;
    ~TargetRegistration() { release(); }

    void release()
    {
        if (m_registry)
            m_registry->remove(m_tag, m_target);
        m_registry = nullptr;
        m_target = nullptr;
    }

private:
    TargetRegistry<Target> *m_registry = nullptr;
    QString m_tag;
    Target *m_target = nullptr;
};

// Windows by caller tag for one kind of target. A later registration under the same tag
// replaces the earlier one.
template <class Target>
class TargetRegistry
{
public:
    TargetRegistration<Target> add(const QString &tag, Target *target)
    {
        m_targets.insert(tag, target);
        return TargetRegistration<Target>(this, tag, target);
    }
    // Removes the tag's entry when it is still `target`.
    void remove(const QString &tag, Target *target)
    {
        auto it = m_targets.find(tag);
        if (it != m_targets.end() && it.value() == target)
            m_targets.erase(it);
    }
    Target *find(const QString &tag) const { return m_targets.value(tag, nullptr); }

private:
    QHash<QString, Target *> m_targets;
};

namespace ChooserTargets {
// Customer chooser tags, of the back office's chooser and of the front counter's.
TargetRegistry<CustomerChooserTarget> &customers();
// Add-member dialog tags.
TargetRegistry<AddedMemberTarget> &addedMembers();
// Supplier chooser tags (its "TXSD" is the purchase receipt, not the sales document).
TargetRegistry<SupplierChooserTarget> &suppliers();
// Tags of the four goods choosers: one window has one tag across them ("txsd" is the sales
// document for the stock tree chooser and for the quick stock chooser).
TargetRegistry<GoodsLineTarget> &goodsLines();
// "tTXM" of the goods tree chooser.
TargetRegistry<GoodsCodeEntryTarget> &goodsCodeEntries();
} // namespace ChooserTargets
