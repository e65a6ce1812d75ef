#pragma once

#include <QDialog>

class MasterEditor;
class TDM_CS;

// The points goods chooser "积分兑换商品选择" (TXZJFSP): the points goods editor's save and
// navigator over a read-only list; a double-click writes the goods code into the current line
// of the redemption window (goods line tag "TDXJFD") and closes.
class TXZJFSP : public QDialog
{
    Q_OBJECT
public:
    explicit TXZJFSP(TDM_CS &dm, QWidget *parent = nullptr);
    ~TXZJFSP() override;

    MasterEditor *editor() const { return m_editor; }
    // Shows the chooser modally over a fresh list.
    void choose();
    // Picks that row of the list (a double-click).
    void pick(int sourceRow);

    // The run's instance, made on first use; null from current() until then.
    static TXZJFSP *instance(TDM_CS &dm);
    static TXZJFSP *current();

    static inline const QString Tag = QStringLiteral("TDXJFD");

private:
    TDM_CS &m_dm;
    MasterEditor *m_editor = nullptr;
};
