#include "core/ui/captionbuddies.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

class TestCaptionBuddies : public QObject
{
    Q_OBJECT
private slots:
    // Captions pair with the box right after them in the same grid row (or the first box of a
    // row of boxes laid into that cell), never with the next row's first box.
    void gridRows()
    {
        QWidget window;
        auto *grid = new QGridLayout(&window);
        auto *date = new QLabel(QStringLiteral("日期："));
        auto *dateBox = new QDateEdit;
        auto *hint = new QLabel(QStringLiteral("天以内"));
        auto *nextRowBox = new QLineEdit;
        auto *remark = new QLabel(QStringLiteral("备注："));
        auto *remarkBox = new QLineEdit;
        grid->addWidget(date, 0, 0);
        grid->addWidget(dateBox, 0, 1);
        grid->addWidget(hint, 0, 2);
        grid->addWidget(nextRowBox, 1, 0);
        grid->addWidget(remark, 1, 1, Qt::AlignTop);
        grid->addWidget(remarkBox, 1, 2, 1, 2);
        auto *customer = new QLabel(QStringLiteral("客户："));
        auto *customerRow = new QHBoxLayout;
        auto *customerCode = new QLineEdit;
        customerRow->addWidget(customerCode);
        customerRow->addWidget(new QLineEdit);
        grid->addWidget(customer, 2, 0);
        grid->addLayout(customerRow, 2, 1, 1, 3);
        CaptionBuddies::attach(&window);
        QCOMPARE(date->buddy(), dateBox);
        QCOMPARE(hint->buddy(), nullptr);
        QCOMPARE(remark->buddy(), remarkBox);
        QCOMPARE(customer->buddy(), customerCode);
    }

    // In a row of widgets or a tool bar a stretch does not part a caption from its box, but a button does; a
    // buddy set by the window stays, and a dialog the window owns is left to itself.
    void boxRows()
    {
        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        auto *row = new QHBoxLayout;
        outer->addLayout(row);
        auto *customer = new QLabel(QStringLiteral("客户："));
        auto *customerBox = new QComboBox;
        auto *handler = new QLabel(QStringLiteral("经办人："));
        auto *choose = new QPushButton(QStringLiteral("..."));
        auto *handlerBox = new QLineEdit;
        auto *kept = new QLabel(QStringLiteral("备注："));
        auto *keptBox = new QLineEdit;
        auto *other = new QLineEdit;
        kept->setBuddy(keptBox);
        row->addWidget(customer);
        row->addStretch();
        row->addWidget(customerBox);
        row->addWidget(handler);
        row->addWidget(choose);
        row->addWidget(handlerBox);
        row->addWidget(kept);
        row->addWidget(other);
        row->addWidget(keptBox);
        auto *bar = new QToolBar;
        outer->addWidget(bar);
        auto *balance = new QLabel(QStringLiteral("账户余额："));
        auto *balanceBox = new QLineEdit;
        bar->addAction(QStringLiteral("退出"));
        bar->addWidget(balance);
        bar->addWidget(balanceBox);
        auto *dialog = new QDialog(&window);
        auto *dialogRow = new QHBoxLayout(dialog);
        auto *dialogLabel = new QLabel(QStringLiteral("数量："));
        dialogRow->addWidget(dialogLabel);
        dialogRow->addWidget(new QLineEdit);
        CaptionBuddies::attach(&window);
        QCOMPARE(customer->buddy(), customerBox);
        QCOMPARE(handler->buddy(), nullptr);
        QCOMPARE(kept->buddy(), keptBox);
        QCOMPARE(balance->buddy(), balanceBox);
        QCOMPARE(dialogLabel->buddy(), nullptr);
    }
};

QTEST_MAIN(TestCaptionBuddies)
#include "tst_captionbuddies.moc"
