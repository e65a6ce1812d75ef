#pragma once

#include "pos/tposxsd.h"
#include "pos/tposxtd.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class TDM_CS;

// The front counter's launcher TPOS_Form1 (instance POS_Form1): a small window with the two
// screens' icons; clicking an icon or F1/F2 opens the sale or the return screen, which the
// launcher owns. Closing it ends the program.
class TPOS_Form1 : public QWidget
{
    Q_OBJECT
public:
    explicit TPOS_Form1(TDM_CS &dm, QWidget *parent = nullptr);
    ~TPOS_Form1() override;

    // Creates the sale screen when missing, shows it and starts a new bill on it.
    void openSale();
    // Creates the return screen when missing and shows it; no new return is started.
    void openReturn();

    TPOSxsd *saleScreen() const { return POSxsd; }
    Tposxtd *returnScreen() const { return posxtd; }
    QLabel *titleLabel() const { return m_title; }
    // The hot areas: 0 sale, 1 return, 2 close.
    QWidget *hotArea(int index) const { return m_hot.value(index); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // An open screen with an unsaved bill asks first; "No" keeps everything open.
    void closeEvent(QCloseEvent *event) override;

private:
    TDM_CS &m_dm;
    QPointer<TPOSxsd> POSxsd;
    QPointer<Tposxtd> posxtd;
    QLabel *m_title;
    QList<QWidget *> m_hot;
};
