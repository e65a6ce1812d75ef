#pragma once

#include "core/choosertargets.h"

#include <QDialog>

#include <functional>

class DateBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDM_CS;
struct NewMember;

// The add-member dialog "添加会员", one per program. A sales window sets AddMemberCaller and shows
// it modally; OK writes the member, credits its introducer and hands the new code to the window
// registered under the tag (ChooserTargets::addedMembers()). Closing only hides it.
//
// The introducer is picked through the customer chooser of the program, which writes into this
// dialog as the customer chooser target "TTJKH".
class TTJKH : public QDialog, public CustomerChooserTarget
{
    Q_OBJECT
public:
    // Opens the program's customer chooser with the tag "TTJKH".
    using IntroducerChooser = std::function<void()>;

    TTJKH(TDM_CS &dm, IntroducerChooser chooseIntroducer, QWidget *parent = nullptr);
    ~TTJKH() override;

    // Makes the run's instance `TJKH`, owned by `owner`.
    static TTJKH *create(TDM_CS &dm, IntroducerChooser chooseIntroducer, QWidget *owner);

    // AddMemberCaller := tag, then shown modally.
    int addFor(const QString &tag);

    // "清 空": every text box emptied, the discount "1".
    void clearBoxes();
    // "确 定": writes the member and hands it to the caller; a refusal or a failure is shown and
    // the dialog stays open with nothing written.
    void confirm();

    // The introducer boxes, as the customer chooser writes them.
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addBox(const QString &field);
    // Leaving the code box: an existing code is refused and emptied.
    void checkCode();
    // The typed member; false, after a message, when the birthday is no date.
    bool readMember(NewMember *member);

    TDM_CS &m_dm;
    IntroducerChooser m_chooseIntroducer;
    TargetRegistration<CustomerChooserTarget> m_registration;

    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_card;
    QComboBox *m_priceLevel;
    QLineEdit *m_discount;
    QComboBox *m_sex;
    QLineEdit *m_age;
    QLineEdit *m_mobile;
    QLineEdit *m_otherPhone;
    QLineEdit *m_idType;
    QLineEdit *m_idNumber;
    QLineEdit *m_qq;
    QLineEdit *m_address;
    QLineEdit *m_remark;
    QLineEdit *m_birthday;
    QRadioButton *m_solar;
    QRadioButton *m_lunar;
    DateBox *m_joined;
    QLineEdit *m_introducerCode;
    QLineEdit *m_introducerName;
    QPushButton *m_introducerButton;
    QCheckBox *m_automaticLevel;
    QLineEdit *m_points;
    QList<QLineEdit *> m_textBoxes;
};

// The run's add-member dialog; null until start-up made it.
extern TTJKH *TJKH;
