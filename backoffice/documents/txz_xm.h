#pragma once

#include <QDialog>
#include <QHash>

#include <functional>

class DataGrid;
class QLineEdit;
class QSqlTableModel;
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
    DataGrid *grid() const { return m_grid; }
    // Rows the filter keeps.
    int shownRows() const;

    // The run's instance, made on first use.
    static Txz_xm *instance(TDM_CS &dm);
    // The run's instance; null until one was made.
    static Txz_xm *current();

protected:
    void pickSource(int sourceRow);
    void showEvent(QShowEvent *event) override;

private:
    TDM_CS &m_dm;
    QLineEdit *m_filter;
    DataGrid *m_grid;
    QSqlTableModel *m_model;
    QHash<QString, std::function<void(const QString &)>> m_targets;
};
