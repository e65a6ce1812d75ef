#include "core/gridlayout.h"
#include "core/gridmodel.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "core/ui/gridservices.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/xlsxbook.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QTableView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// A sales-line grid in miniature: code (frozen), name, price with the price format, quantity
// and amount with sums, a check box, a remark with a pick list and a hidden cost.
struct Lines
{
    QStandardItemModel source;
    DataGrid grid;
    Lines()
    {
        source.setColumnCount(8);
        source.setHorizontalHeaderLabels({"SPBM", "SPMC", "DJ", "SL", "JE", "TJF", "BZ", "JJ"});
        const QList<QVariantList> rows{{"0001", "矿泉水", 1.5, 2.0, 3.0, 1, "", 1.0},
                                       {"0002", "方便面", 3.25, 4.0, 13.0, 0, "", 2.0},
                                       {"0003", "面包", 5.0, 1.0, 5.0, 1, "", 3.0}};
        for (const QVariantList &r : rows) {
            QList<QStandardItem *> items;
            for (const QVariant &v : r) {
                auto *i = new QStandardItem;
                i->setData(v, Qt::EditRole);
                items << i;
            }
            source.appendRow(items);
        }
        grid.setModel(&source, {GridColumn::text("SPBM", "商品编码").footerLabel("合 计："),
                                GridColumn::text("SPMC", "商品名称", 120).readOnlyColumn(),
                                GridColumn::text("DJ", "单价").format("#0.00"),
                                GridColumn::text("SL", "数量").sum(),
                                GridColumn::text("JE", "金额").format("#0.00").sum(),
                                GridColumn::text("TJF", "特价|不积分").checkBox(1, 0),
                                GridColumn::text("BZ", "备注|说明").picks({"赠品", "退换"}),
                                GridColumn::text("JJ", "进价").hidden()});
        grid.resize(760, 240);
    }
    QModelIndex cell(int row, int gridColumn) const
    {
        return grid.gridModel()->index(row, grid.column(gridColumn).sourceColumn);
    }
};

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_responder = std::make_unique<ScriptedResponder>();
    }
    void cleanup()
    {
        FileDialogs::setHandler({});
        m_responder.reset();
    }

    void showsColumnsFooterAndFrozenPane()
    {
        Lines l;
        QAbstractItemModelTester tester(l.grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        l.grid.setFrozenColumns(1);
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        QVERIFY(l.grid.frozenView()->isVisible());
        QVERIFY(!l.grid.frozenView()->isColumnHidden(0));
        QVERIFY(l.grid.view()->isColumnHidden(0));   // the code sits in the frozen pane only
        QVERIFY(l.grid.view()->isColumnHidden(7));   // hidden cost
        QVERIFY(!l.grid.view()->isColumnHidden(1));
        QCOMPARE(l.cell(1, 2).data().toString(), QString("3.25"));
        QCOMPARE(l.grid.footerText(0), QString("合 计："));
        QCOMPARE(l.grid.footerText(3), QString("7"));
        QCOMPARE(l.grid.footerText(4), QString("21.00"));
        l.grid.gridModel()->sourceModel()->setData(l.source.index(0, 4), 3.005);
        QCOMPARE(l.grid.footerText(4), QString("21.01"));
        // titles of two lines make a taller header than one line
        QVERIFY(l.grid.view()->horizontalHeader()->height() > l.grid.fontMetrics().height() * 2);
        QCOMPARE(l.grid.frozenView()->horizontalHeader()->height(), l.grid.view()->horizontalHeader()->height());
    }

    // A grid given a larger font after it was built (the counter's) shows its two-line titles and
    // its footer whole in that font, in both panes.
    void largerFontKeepsTitlesAndFooterWhole()
    {
        Lines l;
        l.grid.setFrozenColumns(1);
        QFont big = l.grid.font();
        big.setPixelSize(24);
        big.setBold(true);
        l.grid.setFont(big);
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        const int line = QFontMetrics(big).height();
        for (QTableView *pane : {l.grid.frozenView(), l.grid.view()})
            QVERIFY2(pane->horizontalHeader()->height() >= 2 * line,
                     qPrintable(QString::number(pane->horizontalHeader()->height())));
        QVERIFY(l.grid.footerWidget()->height() >= line);
    }

    // A screen reader meets the columns as the screen shows them: the shown ones, in screen order,
    // by their captions, the frozen pane's first; a cell reads as displayed and knows its title.
    void readerSeesTheShownColumns()
    {
        Lines l;
        l.grid.setFrozenColumns(1);
        QVector<GridColumn> columns;
        for (int i = 0; i < l.grid.columnCount(); ++i)
            columns << l.grid.column(i);
        columns.move(3, 1); // 数量 before 商品名称, unlike the model
        l.grid.setColumns(columns);
        l.grid.setColumnVisible(l.grid.columnIndex("DJ"), false);
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));

        auto captions = [](QAccessibleTableInterface *table) {
            QStringList texts;
            for (int c = 0; c < table->columnCount(); ++c)
                texts << table->columnDescription(c);
            return texts;
        };
        QAccessibleInterface *main = QAccessible::queryAccessibleInterface(l.grid.view());
        QVERIFY(main && main->tableInterface());
        QAccessibleTableInterface *table = main->tableInterface();
        const QStringList shown{"商品编码", "数量", "商品名称", "金额", "特价 不积分", "备注 说明"};
        QCOMPARE(captions(table), shown);
        QCOMPARE(table->rowCount(), 3);
        QAccessibleTableInterface *frozen = QAccessible::queryAccessibleInterface(l.grid.frozenView())->tableInterface();
        QVERIFY(frozen);
        QCOMPARE(captions(frozen), QStringList{"商品编码"});

        QAccessibleInterface *amount = table->cellAt(1, 3);
        QVERIFY(amount && amount->tableCellInterface());
        QCOMPARE(amount->text(QAccessible::Name), QString("13.00"));
        QCOMPARE(amount->role(), QAccessible::Cell);
        QCOMPARE(amount->parent(), main);
        QCOMPARE(amount->tableCellInterface()->columnIndex(), 3);
        QCOMPARE(amount->tableCellInterface()->rowIndex(), 1);
        const QList<QAccessibleInterface *> title = amount->tableCellInterface()->columnHeaderCells();
        QCOMPARE(title.size(), 1);
        QCOMPARE(title.first()->text(QAccessible::Name), QString("金额"));
        QCOMPARE(table->cellAt(2, 0)->text(QAccessible::Name), QString("0003"));
        QVERIFY(table->cellAt(0, 6) == nullptr);

        // Walking the children finds the titles, then each row's shown cells, and nothing else.
        QCOMPARE(main->childCount(), 4 * 6);
        QStringList titles;
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(main->child(i)->role(), QAccessible::ColumnHeader);
            titles << main->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(titles, shown);
        QCOMPARE(main->indexOfChild(amount), 2 * 6 + 3);
        QCOMPARE(main->child(2 * 6 + 3), amount);
        // The cell is drawn where the screen shows it.
        const QRect r = l.grid.view()->visualRect(l.cell(1, l.grid.columnIndex("JE")));
        QCOMPARE(amount->rect().topLeft(), l.grid.view()->viewport()->mapToGlobal(r.topLeft()));

        // With the focus on the cell, a reader is pointed at it.
        l.grid.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&l.grid));
        l.grid.view()->setFocus();
        l.grid.setCurrentCell(1, l.grid.columnIndex("JE"));
        QVERIFY(amount->state().focused);
        QCOMPARE(main->focusChild(), amount);
    }

    // A name of a hundred thousand characters (an import of a hostile workbook, a statement of
    // the SQL console) paints, sizes its column and reads to a screen reader as its first
    // thousand characters: the whole text's layout takes the program down.
    void longTextShowsItsBeginning()
    {
        Lines l;
        const QString name = QStringLiteral("龙") + QString(100000, QLatin1Char('x'));
        l.source.setData(l.source.index(1, 1), name, Qt::EditRole);
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        const QModelIndex cell = l.cell(1, l.grid.columnIndex("SPMC"));
        QCOMPARE(cell.data(Qt::EditRole).toString(), name); // the value itself stays whole
        QStyleOptionViewItem option;
        option.initFrom(l.grid.view());
        const QSize hint = l.grid.view()->itemDelegate()->sizeHint(option, cell);
        QVERIFY2(hint.width() <= l.grid.view()->fontMetrics().horizontalAdvance(DataGridModel::shownInCell(name)) + 50,
                 qPrintable(QString::number(hint.width())));
        l.grid.view()->resizeColumnToContents(cell.column());
        QVERIFY(!l.grid.grab().isNull());
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(l.grid.view());
        const QString read = table->tableInterface()->cellAt(1, 1)->text(QAccessible::Name);
        QCOMPARE(read, name.left(DataGridModel::MaxShownCharacters) + QStringLiteral("…"));

        QCOMPARE(DataGridModel::shownInCell(name.left(DataGridModel::MaxShownCharacters)),
                 name.left(DataGridModel::MaxShownCharacters));
        // Never half of a character beyond the first plane.
        const QString wide = QString(DataGridModel::MaxShownCharacters - 1, QLatin1Char('a')) + QStringLiteral("😀😀");
        QCOMPARE(DataGridModel::shownInCell(wide), QString(DataGridModel::MaxShownCharacters - 1, QLatin1Char('a')) + QStringLiteral("…"));
    }

    // Rows added move the rows below them on screen and paint only themselves; what the window
    // shows afterwards is what a full paint of the grid shows.
    void addedRowsPaintOnlyThemselves_data()
    {
        QTest::addColumn<int>("rows");     // before the insert
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstShown");
        QTest::newRow("a line at the top") << 3 << 0 << 1 << 0;
        QTest::newRow("in the middle") << 3 << 1 << 1 << 0;
        QTest::newRow("after the last") << 3 << 3 << 1 << 0;
        QTest::newRow("two at once") << 3 << 1 << 2 << 0;
        QTest::newRow("above the rows shown") << 30 << 0 << 1 << 10;
        QTest::newRow("below the rows shown") << 30 << 29 << 1 << 0;
    }
    void addedRowsPaintOnlyThemselves()
    {
        QFETCH(int, rows);
        QFETCH(int, at);
        QFETCH(int, count);
        QFETCH(int, firstShown);
        Lines l;
        l.grid.setFrozenColumns(1);
        for (int r = l.source.rowCount(); r < rows; ++r)
            l.source.appendRow({new QStandardItem(QString("%1").arg(r, 4, 10, QChar('0'))), new QStandardItem("饼干")});
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        QTableView *view = l.grid.view();
        view->scrollTo(l.cell(firstShown, 1), QAbstractItemView::PositionAtTop);
        QTest::qWait(20);
        QCOMPARE(view->rowAt(0), firstShown);

        struct PaintSpy : QObject
        {
            QRegion painted;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent *>(e)->region();
                return false;
            }
        } spy;
        QWidget *pane = view->viewport();
        pane->installEventFilter(&spy);
        l.source.insertRows(at, count);
        for (int r = at; r < at + count; ++r) {
            l.source.setData(l.source.index(r, 0), QString("N%1").arg(r));
            l.source.setData(l.source.index(r, 1), "新行");
            l.source.setData(l.source.index(r, 4), 1.25);
        }
        QTest::qWait(20);
        pane->removeEventFilter(&spy);

        const int top = view->rowViewportPosition(at);
        const int height = view->rowViewportPosition(at + count - 1) + view->rowHeight(at + count - 1) - top;
        const QRegion added = QRect(0, std::max(0, top), pane->width(), height) & pane->rect();
        QVERIFY2(spy.painted.subtracted(added).isEmpty(),
                 qPrintable(QString("painted beyond the new rows: %1 rects, bounds %2,%3 %4x%5")
                                .arg(spy.painted.rectCount())
                                .arg(spy.painted.boundingRect().x())
                                .arg(spy.painted.boundingRect().y())
                                .arg(spy.painted.boundingRect().width())
                                .arg(spy.painted.boundingRect().height())));
        QCOMPARE(spy.painted.isEmpty(), added.isEmpty());

        for (QTableView *v : {view, l.grid.frozenView()}) {
            QWidget *p = v->viewport();
            const QPoint origin = p->mapTo(&l.grid, QPoint());
            const QImage shown = l.grid.screen()
                                     ->grabWindow(l.grid.winId(), origin.x(), origin.y(), p->width(), p->height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            const QImage fresh = p->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), fresh.size());
            // Antialiased edges moved with a row may differ from a fresh paint by a shade.
            int differ = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb a = shown.pixel(x, y), b = fresh.pixel(x, y);
                    differ += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2
                              || std::abs(qBlue(a) - qBlue(b)) > 2;
                }
            QCOMPARE(differ, 0);
        }
    }

    void enterMovesToTheNextCell()
    {
        Lines l;
        l.grid.setFrozenColumns(1);
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        QSignalSpy pastEnd(&l.grid, &DataGrid::enterPastEnd);
        l.grid.setCurrentCell(0, 0);
        l.grid.frozenView()->setFocus();
        QTest::keyClick(l.grid.frozenView(), Qt::Key_Return);
        QCOMPARE(l.grid.currentColumn(), 1); // out of the frozen pane into the rest
        QVERIFY(l.grid.view()->hasFocus());
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(l.grid.currentColumn(), 6); // the hidden cost is skipped
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(l.grid.currentRow(), 1);
        QCOMPARE(l.grid.currentColumn(), 0);
        l.grid.setCurrentCell(2, 6);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(pastEnd.count(), 1);
        QCOMPARE(l.grid.currentRow(), 2);
    }

    // Tab and Shift+Tab leave a list's grid for the next and previous control at once, from a
    // cell and from a cell being typed in, the frozen pane too; the arrows move between cells.
    // A document's line grid steps through its cells and leaves after the last (Shift+Tab:
    // before the first).
    void tabLeavesTheGrid_data()
    {
        QTest::addColumn<bool>("documentLines");
        QTest::newRow("list") << false;
        QTest::newRow("document lines") << true;
    }
    void tabLeavesTheGrid()
    {
        QFETCH(bool, documentLines);
        QWidget window;
        auto *before = new QLineEdit(&window);
        Lines l;
        l.grid.setParent(&window);
        auto *after = new QLineEdit(&window);
        l.grid.setFrozenColumns(1);
        l.grid.setTabStepsCells(documentLines);
        QWidget::setTabOrder(before, l.grid.frozenView());
        QWidget::setTabOrder(l.grid.frozenView(), l.grid.view());
        QWidget::setTabOrder(l.grid.view(), after);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const int cells = 3 * 7; // three rows of seven shown columns
        const auto inGrid = [&] { return l.grid.isAncestorOf(QApplication::focusWidget()); };

        l.grid.setCurrentCell(0, 1);
        l.grid.view()->setFocus();
        QTest::keyClick(l.grid.view(), Qt::Key_Right);
        QCOMPARE(l.grid.currentColumn(), 2);
        QTest::keyClick(l.grid.view(), Qt::Key_Down);
        QCOMPARE(l.grid.currentRow(), 1);
        QVERIFY(inGrid());

        l.grid.setCurrentCell(0, 0);
        l.grid.frozenView()->setFocus();
        int presses = 0;
        while (inGrid() && presses <= cells) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ++presses;
        }
        QCOMPARE(QApplication::focusWidget(), after);
        QCOMPARE(presses, documentLines ? cells : 1);

        l.grid.setCurrentCell(2, 6);
        l.grid.view()->setFocus();
        presses = 0;
        while (inGrid() && presses <= cells) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            ++presses;
        }
        QCOMPARE(QApplication::focusWidget(), before);
        QCOMPARE(presses, documentLines ? cells : 1);

        // Tab inside a cell editor: the typed value is kept and Tab goes where it goes on the cell.
        l.grid.setCurrentCell(2, 3);
        l.grid.view()->setFocus();
        QTest::keyClick(l.grid.view(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText("6");
        QTest::keyClick(editor, Qt::Key_Tab);
        QTRY_COMPARE(l.source.data(l.source.index(2, 3)).toDouble(), 6.0);
        if (documentLines) {
            QTRY_COMPARE(l.grid.currentColumn(), 4);
            QVERIFY(inGrid());
        } else {
            QTRY_COMPARE(QApplication::focusWidget(), after);
        }
    }

    void enterEndsAnEditAndMovesOn()
    {
        Lines l;
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        l.grid.setCurrentCell(1, 3);
        l.grid.view()->setFocus();
        QTest::keyClick(l.grid.view(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText("6");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(l.source.data(l.source.index(1, 3)).toDouble(), 6.0);
        QTRY_COMPARE(l.grid.currentColumn(), 4);
        QCOMPARE(l.grid.footerText(3), QString("9"));
    }

    // Typed into a number cell: full-width digits read as the number they show; anything else
    // is refused with a message and the cell keeps its value.
    void numberCellsReadTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("full-width") << "８８．５" << 88.5 << "";
        QTest::newRow("comma") << "12,5" << 3.25 << "请输入正确的数值！";
        QTest::newRow("past the range") << "12345678901234" << 3.25 << "数值超出范围！";
    }
    void numberCellsReadTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, message);
        Lines l;
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        l.grid.setCurrentCell(1, 2);
        l.grid.view()->setFocus();
        QTest::keyClick(l.grid.view(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m_responder->lastText(), message);
        QTRY_COMPARE(l.source.data(l.source.index(1, 2)).toDouble(), stored);
    }

    // A date typed into a date cell: a day that does not exist is refused with the message,
    // the cell keeps its date, and the cell is edited again on the typed text.
    void dateCellsRefuseDaysThatDoNotExist_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        const QString kept = QStringLiteral("2026-01-01 00:00:00");
        QTest::newRow("a day that exists") << "2025-06-30" << "2025-06-30" << "";
        QTest::newRow("30 February") << "2024-02-30" << kept << "请输入正确的日期！";
        QTest::newRow("month 13") << "2025-13-45" << kept << "请输入正确的日期！";
        QTest::newRow("not a date") << "明年" << kept << "请输入正确的日期！";
    }
    void dateCellsRefuseDaysThatDoNotExist()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        QStandardItemModel source(1, 2);
        source.setHorizontalHeaderLabels({"SPBM", "YXQZ"});
        source.setData(source.index(0, 0), "0001");
        source.setData(source.index(0, 1), "2026-01-01 00:00:00");
        DataGrid grid;
        grid.setModel(&source, {GridColumn::text("SPBM", "商品编码"),
                                GridColumn::text("YXQZ", "有效期至", 120).kindIs(ColumnKind::Date)});
        grid.resize(400, 160);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentCell(0, 1);
        grid.view()->setFocus();
        QTest::keyClick(grid.view(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m_responder->lastText(), message);
        if (message.isEmpty()) {
            QTRY_VERIFY2(source.data(source.index(0, 1)).toString().startsWith(stored),
                         qPrintable(source.data(source.index(0, 1)).toString()));
            return;
        }
        QCOMPARE(source.data(source.index(0, 1)).toString(), stored);
        QCOMPARE(m_responder->messages().size(), 1);
        // The cell is open again on what was typed, to be mended.
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QCOMPARE(editor->text(), typed);
        QCOMPARE(grid.currentColumn(), 1);
        editor->setText("2024-02-29");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(source.data(source.index(0, 1)).toString().startsWith("2024-02-29"));
        QCOMPARE(m_responder->messages().size(), 1);
    }

    void readOnlyColumnsAndChecks()
    {
        Lines l;
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        l.grid.setCurrentCell(0, 1);
        l.grid.view()->setFocus();
        QTest::keyClick(l.grid.view(), Qt::Key_F2);
        QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget())); // 商品名称 is read-only
        // a click on the check box toggles the stored value
        const QRect r = l.grid.view()->visualRect(l.cell(1, 5));
        QTest::mouseClick(l.grid.view()->viewport(), Qt::LeftButton, {}, r.center());
        QTRY_COMPARE(l.source.data(l.source.index(1, 5)).toInt(), 1);
        l.grid.setReadOnly(true);
        QTest::mouseClick(l.grid.view()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(l.source.data(l.source.index(1, 5)).toInt(), 1);
    }

    // The "..." beside an ellipsis cell's text closes the editor without writing what it holds,
    // then asks for the pick; a column can be locked and shaded later.
    void ellipsisAndShadedColumns()
    {
        Lines l;
        QVector<GridColumn> columns;
        for (int i = 0; i < l.grid.columnCount(); ++i)
            columns << l.grid.column(i);
        columns[0].ellipsis();
        l.grid.setColumns(columns);
        l.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.grid));
        QSignalSpy picked(&l.grid, &DataGrid::ellipsisClicked);
        l.grid.setCurrentCell(1, 0);
        l.grid.view()->setFocus();
        QTest::keyClick(l.grid.view(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->objectName(), QString("ellipsisEdit"));
        QCOMPARE(editor->text(), QString("0002"));
        editor->setText("typed");
        auto *button = editor->parentWidget()->findChild<QToolButton *>("ellipsis");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(picked.first().at(0).toInt(), 1);
        QCOMPARE(picked.first().at(1).toString(), QString("SPBM"));
        QCOMPARE(l.source.data(l.source.index(1, 0)).toString(), QString("0002"));

        l.grid.setColumnReadOnly(2, true, true);
        l.grid.setCurrentCell(0, 2);
        l.grid.view()->setFocus();
        QTest::keyClick(l.grid.view(), Qt::Key_F2);
        QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        const QRect r = l.grid.view()->visualRect(l.cell(2, 2));
        const QImage shot = l.grid.view()->viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(r.left() + 3, r.center().y()), l.grid.palette().color(QPalette::Button));
        const QRect plain = l.grid.view()->visualRect(l.cell(2, 3));
        QVERIFY(shot.pixelColor(plain.left() + 3, plain.center().y()) != l.grid.palette().color(QPalette::Button));
    }

    void savedLayoutIsApplied()
    {
        TestHome home;
        home.dm();
        Lines l;
        GridLayout::save(home.dm().db(), "XSD", {{"XSD", 1, "商品名称", 200, "F"}, {"XSD", 3, "数量", 45, "T"},
                                                  {"XSD", 7, "进价", 66, "T"}});
        ApplyGridColumnLayout(home.dm().db(), &l.grid, "");
        QVERIFY(l.grid.isColumnVisible(1));
        QCOMPARE(l.grid.columnWidth(1), 120);
        ApplyGridColumnLayout(home.dm().db(), &l.grid, "XSD");
        QVERIFY(!l.grid.isColumnVisible(1));
        QVERIFY(l.grid.view()->isColumnHidden(1));
        QCOMPARE(l.grid.columnWidth(3), 45);
        QCOMPARE(l.grid.view()->columnWidth(3), 45);
        QVERIFY(l.grid.isColumnVisible(7));
        QCOMPARE(l.grid.columnWidth(0), 80); // no row for it
        // a layout shows or hides the column, not the field: the export still follows the fields
        const TableSnapshot s = l.grid.tableSnapshot();
        QCOMPARE(s.columns.size(), 8);
    }

    void exportAsksForAnXlsxFile()
    {
        Lines l;
        QTemporaryDir dir;
        QString asked;
        QString suggested;
        QString filter;
        FileDialogs::setHandler([&](FileDialogs::Kind kind, const QString &title, const QString &start, const QString &f) {
            asked = kind == FileDialogs::Kind::Save ? title : QString();
            suggested = start;
            filter = f;
            return dir.filePath("销售明细");
        });
        l.grid.setFieldVisible(7, false);
        l.grid.setCurrentRow(2);
        QVERIFY(ExportDataSetToExcel(&l.grid, "销售明细", "黑体", 18));
        QCOMPARE(asked, QString("另存为"));
        QCOMPARE(suggested, QString("销售明细.xlsx")); // so the overwrite question names the real file
        QVERIFY(filter.contains("*.xlsx"));
        QCOMPARE(l.grid.currentRow(), 0);
        XlsxBook book;
        QVERIFY(book.open(dir.filePath("销售明细.xlsx")));
        QCOMPARE(book.merges(), QStringList{"A1:G1"});
        QCOMPARE(book.text("A3"), QString("0001"));
        QCOMPARE(book.text("F2"), QString("不积分"));
        QVERIFY(!book.has("H2"));
    }

    void cancelledSaveDialogWritesNothing()
    {
        Lines l;
        QTemporaryDir dir;
        // An empty answer taken as a file name lands in the working folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        FileDialogs::setHandler([](FileDialogs::Kind, const QString &, const QString &, const QString &) { return QString(); });
        const bool written = ExportDataSetToExcel(&l.grid, "销售明细", "黑体", 18);
        QDir::setCurrent(previous);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!written);
        QVERIFY(m_responder->messages().isEmpty());
    }

    // A cell the workbook writer drops (a text over 32,767 characters) fails the export: nothing
    // is left at the target, and the reason comes on a second line.
    void droppedCellFailsTheExport()
    {
        Lines l;
        QTemporaryDir dir;
        l.source.setData(l.source.index(0, 6), QString(40000, QLatin1Char('x')));
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &, const QString &) {
            return dir.filePath("长备注.xlsx");
        });
        QVERIFY(!ExportDataSetToExcel(&l.grid, "销售明细", "黑体", 18));
        QCOMPARE(m_responder->lastText(), QString("打开Excel失败！\n第3行第7列：文字超过32767个字符"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void failedExportIsReported()
    {
        Lines l;
        FileDialogs::setHandler([](FileDialogs::Kind, const QString &, const QString &, const QString &) {
            return QStringLiteral("/nonexistent-folder/a.xlsx");
        });
        QVERIFY(!ExportDataSetToExcel(&l.grid, "t", "黑体", 18));
        QVERIFY(m_responder->lastText().startsWith("打开Excel失败！"));
    }

private:
    std::unique_ptr<ScriptedResponder> m_responder;
};

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
