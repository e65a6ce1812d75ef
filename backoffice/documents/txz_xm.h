#pragma once

#include <QDialog>
#include <QHash>

#include <functional>

class QLineEdit;
class QSortFilterProxyModel;
class QSqlTableModel;
class QTableView;
class TDM_CS;

// The income and expense item chooser "项目选择". The calling form sets the kind ("T" expense
// items, "F" income items) and its tag, then shows it; a double-click writes the item's name
// into the form registered under that tag.
class Txz_xm : public QDialog
{
    Q_OBJECT
public:
    explicit Txz_xm(TDM_CS &dm, QWidget *parent = nullptr);
    ~Txz_xm() override;

    QString ItemChooserKind = QStringLiteral("T");
    QString ItemChooserCaller;

    // The forms that take a pick, by caller tag ("srd", "zcd").
    void setTarget(const QString &tag, std::function<void(const QString &)> target);
    void clearTarget(const QString &tag);

    // Shows the chooser modally for `kind` and `caller`.
    void choose(const QString &kind, const QString &caller);
    // Picks the row `row` of the list as shown (a double-click).
    void pick(int row);

    QLineEdit *filterBox() const { return m_filter; }
    QTableView *view() const { return m_view; }

    // The run's instance, made on first use.
    static Txz_xm *instance(TDM_CS &dm);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM_CS &m_dm;
    QLineEdit *m_filter;
    QTableView *m_view;
    QSqlTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QHash<QString, std::function<void(const QString &)>> m_targets;
};
