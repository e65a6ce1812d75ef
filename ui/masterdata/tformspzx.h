#pragma once

#include <QDialog>

class QProgressBar;

// The progress window "工作进度": one bar; reaching the maximum closes the window.
class Tformspzx : public QDialog
{
    Q_OBJECT
public:
    // Centred on `owner`; freed when it closes.
    explicit Tformspzx(QWidget *owner = nullptr);

    void SetProgressMin(int value);
    void SetProgressMax(int value);
    // A position equal to the maximum closes the window.
    void SetProgressPos(int value);

    QProgressBar *bar() const { return m_bar; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QProgressBar *m_bar;
};
