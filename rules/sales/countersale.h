#pragma once

#include "rules/sales/salesdocument.h"

// The front counter's sale: the sales document with the counter's rounding, no weighing-scale
// labels, no time of day (SJ stays empty) and its own message for a refused line.
class CounterSale : public SalesDocument
{
    Q_OBJECT
public:
    explicit CounterSale(TDM_CS &dm, QObject *parent = nullptr);

    static const QString LineRefusedText; // "您输入的编码不存！", as the counter has always said

protected:
    void initNewHeader() override;
    bool enterBeforeSearch(const QString &, int, EntryResult &) override { return false; }
    QString lineRefusedText(bool) const override { return LineRefusedText; }
};
