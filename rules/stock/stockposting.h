#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class Database;

// One document line as it moves one stock row of KC_KCDTB, found by goods code and batch.
struct StockLine
{
    QString goodsCode;    // SPBM
    QString batch;        // SCPH
    QVariant expiry;      // YXQZ, written onto the row as given (QDate, QDateTime or stored text)
    double quantity = 0;  // moved in the posting's direction
    double value = 0;     // stock value at cost (JJ × SL, or the line's JE), moved the same way
    // Stocktake only: the book quantity and value the count was taken against. While the row still
    // holds that quantity its value becomes bookValue + value; once stock moved since the count,
    // value is added instead, so sales made meanwhile are not counted back into the value.
    std::optional<double> bookQuantity;
    double bookValue = 0;
};

// Posts a document's lines to stock inside the caller's transaction, for every document kind.
// The rows are read and written inside that write transaction, so another program's posting is
// never lost; every stored figure is quantised, so an approval and its cancellation restore the
// row exactly and a batch sold out has KCSL exactly 0. The average cost CBJJ = KCJE ÷ KCSL is
// recomputed only while KCSL is above 0. The lines of one post() take one statement to read
// their rows and one to write them (one more to make missing rows), whatever their number; on
// the server the writes travel with the statement after them (Database::queue).
class StockPosting
{
public:
    enum class Direction { In, Out };
    // What a line that leaves its row below 0 does.
    enum class Negative {
        Accept, // nothing
        Warn,   // collect the text, shown after the commit
        Stop,   // throw DbError with the text, but only when the line lowers KCSL
    };
    struct Options
    {
        Direction direction = Direction::Out;
        int costDecimals = 2; // CBJJ rounded half up to this many decimals
        Negative negative = Negative::Accept;
        QString negativeText; // the document's own warning or stop text
    };

    // Needs the caller's open transaction; throws std::logic_error without one.
    StockPosting(const Database &db, Options options);

    // Throws DbError on a database failure or a stop; the caller rolls its transaction back.
    // The lines take effect in their order, as if posted one by one.
    void post(const StockLine &line);
    void post(const QVector<StockLine> &lines);

    // One text per line that left its row below 0, under Negative::Warn.
    const QStringList &warnings() const { return m_warnings; }

private:
    const Database &m_db;
    Options m_options;
    QStringList m_warnings;
};
