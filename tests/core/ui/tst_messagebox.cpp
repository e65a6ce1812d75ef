#include "core/messages.h"
#include "core/ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The program's message boxes: Enter presses the button the question preselects, so a
// question whose "是" throws work away is answered "否" by Enter.
class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void enterPressesThePreselectedButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<int>("answer");
        using M = Messages::Answer;
        using B = Messages::Buttons;
        QTest::newRow("yes/no, the box's choice") << int(B::YesNo) << int(M::Ok) << int(M::Yes);
        QTest::newRow("yes/no, no preselected") << int(B::YesNo) << int(M::No) << int(M::No);
        QTest::newRow("yes/no/cancel, no preselected") << int(B::YesNoCancel) << int(M::No) << int(M::No);
        QTest::newRow("yes/no/cancel, cancel preselected") << int(B::YesNoCancel) << int(M::Cancel) << int(M::Cancel);
    }
    void enterPressesThePreselectedButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, preselected);
        QFETCH(int, answer);
        QtMessageResponder responder;
        Messages::setResponder(&responder);
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const Messages::Answer got = Messages::question(QStringLiteral("当前还没有保存，是否关闭当前窗口？"), QStringLiteral("提示"),
                                                        Messages::Buttons(buttons), Messages::Answer(preselected));
        Messages::setResponder(nullptr);
        QCOMPARE(shown, QStringLiteral("当前还没有保存，是否关闭当前窗口？"));
        QCOMPARE(int(got), answer);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
