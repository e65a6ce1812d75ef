#pragma once

#include <QDateEdit>

// A date box (the 日期 of every document header, the joining date of a new member). A date is
// typed as "yyyy-MM-dd" text and taken only when it exists: a text that is no date
// ("2026-02-30", "2026-13-01", half typed) stays as it was typed, never turned into another date,
// and leaving the box with it says "请输入正确的日期！" and brings the focus back. While it shows
// no date it reports an invalid date (dateChanged with QDate()), which a document's save refuses,
// so a saved document holds the date shown.
class DateBox : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    // Shows a document header's date: the stored date, today when there is none. While the header
    // holds the invalid date this box handed over, the text typed stays.
    void showDate(const QVariant &stored);
    // Whether the box shows a date that exists.
    bool holdsDate() const;
    // For a dialog's OK: true when the box shows a date; otherwise "请输入正确的日期！" (once, also
    // when leaving the box has just said it) and the focus back in the box.
    bool checkDate();

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void textTyped();
    void complain();

    bool m_showsNoDate = false;
    bool m_complaining = false; // leaving the box queued its message
};
