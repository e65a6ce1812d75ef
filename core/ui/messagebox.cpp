#include "core/ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

Messages::Answer QtMessageResponder::show(const Messages::Message &m)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.icon) {
    case Messages::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Messages::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Messages::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Messages::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Messages::Icon::None: break;
    }
    switch (m.buttons) {
    case Messages::Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Messages::Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Messages::Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Messages::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    if (auto *b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("确定"));
    if (auto *b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("取消"));
    if (auto *b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("是"));
    if (auto *b = box.button(QMessageBox::No)) b->setText(QStringLiteral("否"));
    switch (m.preselected) {
    case Messages::Answer::Yes: box.setDefaultButton(QMessageBox::Yes); break;
    case Messages::Answer::No: box.setDefaultButton(QMessageBox::No); break;
    case Messages::Answer::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
    case Messages::Answer::Ok: break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Messages::Answer::Yes;
    case QMessageBox::No: return Messages::Answer::No;
    case QMessageBox::Cancel: return Messages::Answer::Cancel;
    default: return m.buttons == Messages::Buttons::YesNoCancel ? Messages::Answer::Cancel : Messages::Answer::Ok;
    }
}
