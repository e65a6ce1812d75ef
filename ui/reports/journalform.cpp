/*
 * A cash journal query window. It loads the journal for a date range, lists its lines in a grid
 * and shows nine balance boxes: brought forward, within the range and carried forward.
 * JournalModel does not copy the lines; it points at the form's m_journal.lines and holds only an
 * index list of the rows to show. showRows rebuilds that list whenever the sort order or zero
 * filter changes, without querying again. runReport replaces m_journal and calls showRows.
 * reportData then turns the shown rows, the date captions from takeDates and the box values into
 * the print data.
 */
#include "ui/reports/journalform.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/report/reportdata.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "core/ui/gridservices.h"
#include "core/ui/toolbuttons.h"
#include "ui/printformats/tgg_dj.h"
#include "ui/reports/reportprint.h"
#include "ui/reports/reportwindow.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The order here sets the column numbers used in JournalModel::value and in the grid's column list
// below. Adding or moving a field means updating all three together.
const QStringList Fields{QStringLiteral("DJLX"), QStringLiteral("ID"),   QStringLiteral("RQ"),
                         QStringLiteral("MX"),   QStringLiteral("SRJE"), QStringLiteral("ZCJE")};

} // namespace

// The journal's lines in the order and with the filter chosen; the fields are its column names.
class JournalModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void show(const QVector<CashReports::JournalLine> *lines, const QVector<int> &rows)
    {
        beginResetModel();
        // The model keeps only a pointer to the vector, which the form owns. Whenever that vector
        // changes, show must be called again so views reset.
        m_lines = lines;
        m_rows = rows;
        endResetModel();
    }
    const CashReports::JournalLine &line(int row) const { return m_lines->at(m_rows.at(row)); }
    QVariant value(int row, int column) const
    {
        const CashReports::JournalLine &l = line(row);
        switch (column) {
        case 0: return l.kind;
        case 1: return l.id;
        case 2: return l.date;
        case 3: return l.detail;
        case 4: return l.income;
        // Column 5, and any column past it, shows the expense.
        default: return l.expense;
        }
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat table: only the invisible root has rows, so no item has children.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(Fields.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display and edit roles carry data; alignment, colour and other roles fall back to
        // the view's defaults.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return value(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Headers are the raw field names; the grid's own captions come from the GridColumn list
        // given to setModel.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < Fields.size())
            return Fields.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    const QVector<CashReports::JournalLine> *m_lines = nullptr;
    QVector<int> m_rows;
};

JournalForm::JournalForm(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_start(new DateBox(this))
    , m_end(new DateBox(this))
    , m_byNumber(new QRadioButton(QStringLiteral("按单号排序"), this))
    , m_byKind(new QRadioButton(QStringLiteral("按单据类型排序"), this))
    , m_hideZero(new QCheckBox(QStringLiteral("不显示金额为零的项目"), this))
    , m_model(new JournalModel(this))
    , m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("bblsz"));
    setWindowTitle(QStringLiteral("流水账查询"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [&](const QString &text, const std::function<void()> &run) {
        m_actions.insert(text, ToolButtons::add(bar, this, text, run));
    };
    button(QStringLiteral("汇总[&H]"), [this] { runReport(); });
    button(QStringLiteral("导出[&O]"), [this] { exportRows(); });
    button(QStringLiteral("设计[&J]"), [this] { designReport(); });
    button(QStringLiteral("打印[&P]"), [this] { printReport(); });
    button(QStringLiteral("退出[&E]"), [this] { ToolButtons::frameOf(this)->close(); });

    auto *criteria = new QHBoxLayout;
    criteria->addWidget(new QLabel(QStringLiteral("日期范围："), this));
    ReportWindow::setUpDates(m_start, m_end);
    for (DateBox *box : {m_start, m_end})
        connect(box, &DateBox::dateChanged, this, &JournalForm::takeDates);
    criteria->addWidget(m_start);
    criteria->addWidget(new QLabel(QStringLiteral("至"), this));
    criteria->addWidget(m_end);
    criteria->addSpacing(16);
    criteria->addWidget(m_byNumber);
    criteria->addWidget(m_byKind);
    criteria->addSpacing(16);
    criteria->addWidget(m_hideZero);
    criteria->addStretch();
    m_byNumber->setChecked(true);
    connect(m_byNumber, &QRadioButton::clicked, this, &JournalForm::showRows);
    connect(m_byKind, &QRadioButton::clicked, this, &JournalForm::showRows);
    // Sort and filter changes only re-order or filter the journal already loaded; they never query
    // the database.
    connect(m_hideZero, &QCheckBox::clicked, this, &JournalForm::showRows);

    const QVector<GridColumn> columns{
        GridColumn::text(QStringLiteral("DJLX"), QStringLiteral("单据类型"), 110),
        GridColumn::text(QStringLiteral("ID"), QStringLiteral("单号"), 150),
        GridColumn::text(QStringLiteral("RQ"), QStringLiteral("开单日期"), 130),
        GridColumn::text(QStringLiteral("MX"), QStringLiteral("明细内容"), 220),
        GridColumn::text(QStringLiteral("SRJE"), QStringLiteral("收入金额"), 90).kindIs(ColumnKind::Number),
        GridColumn::text(QStringLiteral("ZCJE"), QStringLiteral("支出金额"), 90).kindIs(ColumnKind::Number),
    };
    m_grid->setModel(m_model, columns);
    m_grid->setReadOnly(true);
    m_grid->setFrozenColumns(0);
    m_grid->setFooterVisible(false);

    auto *boxes = new QGridLayout;
    const char *cells[][2] = {
        {"承上结余收入金额：", "CSSR"},   {"承上结余支出金额：", "CSZC"},   {"承上结余余额：", "CSYE"},
        {"日期范围内收入金额：", "SR"}, {"日期范围内支出金额：", "ZC"}, {"日期范围内余额：", "YE"},
        {"承下结余收入金额：", "CXSR"},   {"承下结余支出金额：", "CXZC"},   {"承下结余余额：", "CXYE"},
    };
    for (int i = 0; i < 9; ++i) {
        // Lays the nine cells out three per row: cell i goes on row i / 3, label in column (i % 3)
        // * 2 and box in the next column. For example, cell 4 ("ZC") lands on row 1, label column
        // 2, box column 3.
        boxes->addWidget(new QLabel(QString::fromUtf8(cells[i][0]), this), i / 3, (i % 3) * 2, Qt::AlignRight);
        boxes->addWidget(addBox(QString::fromLatin1(cells[i][1])), i / 3, (i % 3) * 2 + 1);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(bar);
    layout->addLayout(criteria);
    layout->addWidget(m_grid, 1);
    layout->addLayout(boxes);
    // Seeds the captions from the pickers' initial dates, and starts the grid empty with no row
    // indices until the first run.
    takeDates();
    m_model->show(&m_journal.lines, {});
    resize(900, 520);
}

JournalForm::~JournalForm() = default;

QLineEdit *JournalForm::addBox(const QString &variable)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(variable);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    m_boxes.insert(variable, box);
    return box;
}

void JournalForm::takeDates()
{
    // A picker showing no date keeps the last date it showed out of the captions.
    if (!m_start->holdsDate() || !m_end->holdsDate())
        return;
    m_startText = ReportWindow::shortDate(m_start->date());
    m_endText = ReportWindow::shortDate(m_end->date());
}

bool JournalForm::runReport()
{
    if (!ReportWindow::checkDates(m_start, m_end))
        return false;
    // Captions are taken again here so the print's captions match the dates this run queried.
    takeDates();
    CashReports::Journal journal;
    try {
        journal = CashReports::journal(m_dm.db(), m_start->date(), m_end->date(), Clock::today());
    } catch (const DbError &e) {
        Messages::error(e.text());
        return false;
    }
    // Assigned only after a successful query, so a database error keeps the previous journal and
    // boxes on screen.
    m_journal = std::move(journal);
    const std::pair<const char *, double> figures[] = {
        {"CSSR", m_journal.broughtForward.income}, {"CSZC", m_journal.broughtForward.expense},
        {"CSYE", m_journal.broughtForward.balance()}, {"SR", m_journal.range.income},
        {"ZC", m_journal.range.expense},              {"YE", m_journal.range.balance()},
        {"CXSR", m_journal.carriedForward.income}, {"CXZC", m_journal.carriedForward.expense},
        {"CXYE", m_journal.carriedForward.balance()},
    };
    for (const auto &[name, value] : figures)
        m_boxes.value(QString::fromLatin1(name))->setText(Decimal::toText(value));
    showRows();
    return true;
}

void JournalForm::showRows()
{
    const auto order = m_byKind->isChecked() ? CashReports::JournalOrder::ByKind : CashReports::JournalOrder::ByNumber;
    // journalRows returns indices into the lines in the chosen order, dropping zero-amount lines
    // when the box is checked. The model is reset with the new list.
    m_model->show(&m_journal.lines, CashReports::journalRows(m_journal.lines, order, m_hideZero->isChecked()));
    // Selects the first row when there is one, so the grid has a current row after each refresh.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentRow(0);
}

QStringList JournalForm::shownNumbers() const
{
    QStringList out;
    // Ids in the order and with the filter currently shown, not the full journal.
    for (int r = 0; r < m_model->rowCount(); ++r)
        out << m_model->line(r).id;
    return out;
}

void JournalForm::exportRows()
{
    // Exports what the grid shows, under the window title, with the title font family and size 18.
    ExportDataSetToExcel(m_grid, windowTitle(), QStringLiteral("黑体"), 18);
}

void JournalForm::designReport()
{
    // Opens the format editor for the same code that printReport uses, so edits there change the
    // print.
    TGG_DJ::showForCode(m_dm.db(), QStringLiteral("bb_lsz"), this);
}

ReportData JournalForm::reportData() const
{
    ReportData data;
    data.lines.reserve(m_model->rowCount());
    // Print lines come from the model's shown rows, so the chosen sort order and zero filter carry
    // into the print.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QVariantMap line;
        for (int c = 0; c < Fields.size(); ++c)
            line.insert(Fields.at(c), m_model->value(r, c));
        data.lines.append(line);
    }
    // The captions are stored as date text, as set by takeDates, not as day numbers.
    data.variables.insert(QStringLiteral("CSRQ"), m_startText);
    data.variables.insert(QStringLiteral("CXRQ"), m_endText);
    // Before the first run the empty boxes give 0.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        data.variables.insert(it.key(), it.value()->text().toDouble());
    return data;
}

void JournalForm::printReport()
{
    // The print's captions follow the pickers.
    if (!ReportWindow::checkDates(m_start, m_end))
        return;
    // The grid is passed along with the data and the code "bb_lsz".
    ReportPrint::printOrTable(m_dm.db(), QStringLiteral("bb_lsz"), reportData(), m_grid, this);
}

void JournalForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_shown, true))
        return;
    // Only inside an MDI sub-window: the title bar keeps a close button only, and the window is
    // sized to the MDI area. This happens on the first show only, because of the exchange above.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // A close box only.
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        ReportWindow::fillArea(sub);
    }
}
