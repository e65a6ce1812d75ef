/*
 * Builds the benchmark shop database. It copies the seed database to a scratch file, fills it with
 * generated categories, goods, stock batches, member levels, members, employees, suppliers, sales,
 * returns and purchases through raw SQLite, and renames the scratch file into place. A content key
 * made from the generator version, the sizes and a hash of the seed schema is stored in
 * bench_info, and ensure() skips all work when the existing file holds the same key.
 * Generator::run first builds every in-memory list (goods, batches, members, handlers, suppliers),
 * because the table writers only read them. It then writes the sales on a second thread into a
 * separate file while this thread writes the rest, and finally copies the sales in. Each
 * generation step draws from its own Random stream of the same seed, so one step's draws never
 * shift another's.
 */
#include "bench/support/benchdb.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/numbering.h"
#include "core/schema.h"
#include "core/textutil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Raise when the generated rows change, so older files are rebuilt.
constexpr int GeneratorVersion = 2;

// ---------------------------------------------------------------------------------------------
// Raw SQLite: through QSqlQuery a million bound rows cost three to four times as much.

class Sqlite
{
public:
    // Opens with the caller's flags; any failure throws a DbError carrying the path and SQLite's
    // message, which ensure() turns into its error text.
    Sqlite(const QString &path, int flags)
    {
        // One thread uses the connection: no locking inside SQLite.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            fail("open " + path.toStdString());
    }
    // sqlite3_close_v2 also accepts a null handle, so this is harmless when opening never produced
    // one.
    ~Sqlite() { sqlite3_close_v2(m_db); }
    // The object owns the connection handle; a copy would close it twice.
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    sqlite3 *handle() const { return m_db; }
    // Runs one or more statements that return no rows; any error throws with the SQL text as
    // context.
    void exec(const std::string &sql)
    {
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // Reads sqlite3_errmsg of this connection, so the message describes the most recent failing
    // call on it; the DbError goes up to ensure(), which removes the scratch file.
    [[noreturn]] void fail(const std::string &what) const
    {
        throw DbError(QString::fromStdString(what) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

private:
    sqlite3 *m_db = nullptr;
};

// Owns one prepared statement. It keeps a reference to its Sqlite, so it must be destroyed before
// that connection.
class Statement
{
public:
    Statement(Sqlite &db, const std::string &sql)
        : m_db(db)
    {
        // A length of -1 makes SQLite read the SQL up to its terminating NUL.
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            db.fail(sql);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *handle() const { return m_stmt; }
    // Steps once; true while there is a row.
    bool step()
    {
        // SQLITE_ROW means a row is ready, SQLITE_DONE means the statement ran out; every other
        // code is an error and throws with the statement's SQL, so `while (q.step())` loops end
        // only on a clean finish.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_db.fail(sqlite3_sql(m_stmt));
        return false;
    }
    // Makes the statement runnable again; SQLite keeps the old bindings across a reset, and
    // Insert::row rebinds every column anyway.
    void reset() { sqlite3_reset(m_stmt); }
    std::string text(int column) const
    {
        // The text pointer is fetched before the byte count, the order SQLite documents for
        // getting a correct length. A NULL column comes back as an empty string.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return p ? std::string(p, sqlite3_column_bytes(m_stmt, column)) : std::string();
    }

protected:
    Sqlite &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// One prepared insert into named columns; values are bound in column order, then row() writes.
class Insert : public Statement
{
public:
    // Prepares an insert for exactly these columns; m_columns is the count that row() checks the
    // bindings against.
    Insert(Sqlite &db, const char *table, std::initializer_list<const char *> columns)
        : Statement(db, sql(table, columns))
        , m_columns(int(columns.size()))
    {
    }

    Insert &text(std::string_view value)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so temporaries such as the result
        // of digits() can be bound.
        sqlite3_bind_text(m_stmt, m_next++, value.data(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Text that lives until row() has run: not copied.
    Insert &kept(const std::string &value)
    {
        // With SQLITE_STATIC SQLite reads the buffer only when the row is stepped. Callers pass
        // strings owned by m_goods, m_batches, m_members, m_handlers or m_dayText, all of which
        // outlive row().
        sqlite3_bind_text(m_stmt, m_next++, value.data(), int(value.size()), SQLITE_STATIC);
        return *this;
    }
    // Empty text is stored as NULL, as a field the user never filled.
    Insert &optionalText(std::string_view value) { return value.empty() ? null() : text(value); }
    Insert &number(double value)
    {
        sqlite3_bind_double(m_stmt, m_next++, value);
        return *this;
    }
    // Cents become currency units as a double: 1299 is stored as 12.99.
    Insert &money(long long cents) { return number(double(cents) / 100.0); }
    // Booleans bind through this as 1 or 0.
    Insert &integer(long long value)
    {
        sqlite3_bind_int64(m_stmt, m_next++, value);
        return *this;
    }
    Insert &null()
    {
        sqlite3_bind_null(m_stmt, m_next++);
        return *this;
    }
    void row()
    {
        // SQLite parameters are numbered from 1 and every bind advances m_next, so after n binds
        // m_next is n+1; for three columns that is 4. A missing or extra bind throws before
        // anything is written, naming both counts.
        if (m_next != m_columns + 1)
            m_db.fail("bound " + std::to_string(m_next - 1) + " of " + std::to_string(m_columns) + " values in "
                      + sqlite3_sql(m_stmt));
        // Writes the row, then resets the statement and the parameter counter so the same prepared
        // insert serves the next row.
        step();
        reset();
        m_next = 1;
    }

private:
    // For table BM_SPLB with columns BM, MC, JFGZ this builds "insert into BM_SPLB (BM,MC,JFGZ)
    // values (?,?,?)".
    static std::string sql(const char *table, std::initializer_list<const char *> columns)
    {
        std::string names;
        std::string marks;
        for (const char *c : columns) {
            names += names.empty() ? "" : ",";
            names += c;
            marks += marks.empty() ? "?" : ",?";
        }
        return std::string("insert into ") + table + " (" + names + ") values (" + marks + ")";
    }

    int m_columns;
    int m_next = 1;
};

// ---------------------------------------------------------------------------------------------
// Random values. Own mappings instead of the std distributions, whose results differ between
// standard libraries: the same seed gives the same shop everywhere.

class Random
{
public:
    // The seed and the stream number combine into one engine seed, so different streams under the
    // same seed give different sequences.
    Random(std::uint64_t seed, std::uint64_t stream)
        : m_engine(seed * 0x9E3779B97F4A7C15ULL + stream)
    {
    }
    // 0 .. n-1
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % std::uint64_t(n)); }
    // lo .. hi
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Draws one value of 0..99: percent(75) is true for the 75 values 0..74.
    bool percent(int p) { return below(100) < p; }
    // Uniform over the vector by index; `from` must not be empty.
    template <class T>
    const T &pick(const std::vector<T> &from) { return from[std::size_t(below(int(from.size())))]; }

private:
    // mt19937_64 is fully specified by the C++ standard, so its raw output is the same on every
    // library; only the distributions differ, which is why below() maps the output itself.
    std::mt19937_64 m_engine;
};

// QString::toStdString gives UTF-8, which is the encoding sqlite3_bind_text expects.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Uses the application's own date formatting, so generated dates compare and sort like the dates
// the program writes.
std::string dateText(const QDate &day)
{
    return utf8(Database::dateText(day));
}

std::string digits(long long value, int width)
{
    char buf[32];
    // Zero-padded to `width`: digits(42, 6) is "000042"; a longer value is not cut.
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

// EAN-13 with its check digit from twelve digits.
std::string ean13(const std::string &twelve)
{
    int sum = 0;
    // Weights alternate 1 and 3 starting with 1 on the first digit. For "690001234567" the sum is
    // 93, so the check digit is (10 - 3) % 10 = 7 and the barcode is "6900012345677"; a sum ending
    // in 0 gives 0 through the outer % 10.
    for (int i = 0; i < 12; ++i)
        sum += (twelve[std::size_t(i)] - '0') * (i % 2 ? 3 : 1);
    return twelve + char('0' + (10 - sum % 10) % 10);
}

long long percentOf(long long cents, int percent)
{
    // Example: 1999 cents at 95 percent is (189905 + 50) / 100 = 1899.
    return (cents * percent + 50) / 100; // half up to the cent
}

// ---------------------------------------------------------------------------------------------
// What the shop sells. Names are brand + variant + product; the categories are two levels deep.

struct TopCategory
{
    const char *code;
    const char *name;
    const char *maker; // the maker's name after the brand
};

const std::vector<TopCategory> &topCategories()
{
    // Built once on the first call and shared by every later caller.
    static const std::vector<TopCategory> list{
        {"01", "食品", "食品有限公司"},   {"02", "饮品", "饮品有限公司"},
        {"03", "粮油调味", "粮油有限公司"}, {"04", "洗化用品", "日化有限公司"},
        {"05", "日用百货", "日用品有限公司"},
    };
    return list;
}

struct Family
{
    const char *code; // BM_SPLB code; its first two characters are the top category
    const char *name;
    const char *pointsRule; // JFGZ, money per point; empty: the company's rate
    std::vector<const char *> products;
    std::vector<const char *> variants;
    std::vector<const char *> specs;
    std::vector<const char *> units;
    int minCost;   // cents
    int maxCost;   // cents
    int shelfDays; // from production to expiry
};

const std::vector<Family> &families()
{
    static const std::vector<Family> list{
        {"0101", "休闲食品", "", {"饼干", "薯片", "瓜子", "花生", "牛肉干", "巧克力", "糖果", "果冻"},
         {"原味", "香辣", "五香", "奶油", "海苔", "蜂蜜", "草莓", "椰子"}, {"50g", "100g", "150g", "200g", "250g"},
         {"袋", "盒", "罐"}, 150, 3000, 270},
        {"0102", "方便食品", "10", {"方便面", "挂面", "速冻水饺", "火腿肠", "八宝粥", "午餐肉"},
         {"红烧牛肉", "香辣牛肉", "酸菜", "鲜虾", "原味", "猪肉白菜"}, {"100g", "5连包", "400g", "1kg"},
         {"袋", "桶", "盒", "根"}, 100, 2500, 180},
        {"0201", "饮料", "", {"矿泉水", "纯净水", "绿茶", "红茶", "可乐", "橙汁", "酸梅汤", "咖啡"},
         {"原味", "低糖", "无糖", "柠檬", "蜂蜜", "冰爽"}, {"330ml", "500ml", "550ml", "1.5L", "2L"},
         {"瓶", "罐", "箱"}, 100, 600, 365},
        {"0202", "乳品", "10", {"纯牛奶", "酸奶", "奶粉", "豆奶"}, {"原味", "高钙", "低脂", "草莓", "红枣", "全脂"},
         {"250ml", "200g", "900g", "1L"}, {"盒", "袋", "瓶", "罐"}, 200, 15000, 180},
        {"0301", "粮油", "20", {"大米", "面粉", "花生油", "菜籽油", "小米", "绿豆"},
         {"精选", "特级", "东北", "有机", "家庭装"}, {"500g", "2.5kg", "5kg", "1.8L", "5L"}, {"袋", "桶"}, 500,
         12000, 365},
        {"0302", "调味品", "", {"酱油", "米醋", "白糖", "食盐", "味精", "鸡精", "蚝油", "料酒"},
         {"精制", "特级", "优级", "鲜味", "家庭装"}, {"250g", "400g", "500ml", "1kg"}, {"瓶", "袋"}, 100, 2000, 540},
        {"0401", "洗化用品", "", {"洗发水", "沐浴露", "牙膏", "香皂", "洗衣粉", "洗洁精", "洗衣液"},
         {"薄荷", "柠檬", "去屑", "清香", "薰衣草", "茉莉"}, {"100g", "120g", "400ml", "1kg", "2kg"},
         {"瓶", "支", "块", "袋"}, 300, 6000, 1095},
        {"0402", "纸品", "", {"卫生纸", "抽纸", "湿巾", "餐巾纸"}, {"原木", "加厚", "无香", "家庭装"},
         {"10卷", "3包", "80片", "100抽"}, {"提", "包", "卷"}, 200, 4000, 1095},
        {"0501", "日用百货", "", {"毛巾", "牙刷", "拖鞋", "垃圾袋", "保鲜膜", "衣架"},
         {"加厚", "大号", "中号", "小号", "儿童", "家用"}, {"标准", "3支装", "42码", "50只", "30m", "10个装"},
         {"条", "支", "双", "卷", "个"}, 150, 5000, 1825},
    };
    return list;
}

// Brands are picked for goods names and for supplier names, and also run through initials().
const std::vector<const char *> Brands{"阳光", "田园", "福满", "家乐", "优品", "金穗", "山泉", "绿野", "美味", "好运",
                                       "天天", "青山", "蓝天", "丰收", "百味", "佳禾", "万顺", "鑫源", "安康", "禾丰"};

const std::vector<const char *> Surnames{"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙",
                                         "马", "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋",
                                         "唐", "许", "韩", "冯", "邓", "彭", "肖", "田", "董", "袁", "潘", "蒋",
                                         "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈", "姚"};
const std::vector<const char *> GivenNames{"伟", "芳", "娜", "秀", "英", "敏", "静", "丽", "强", "磊", "军", "洋",
                                           "勇", "艳", "杰", "娟", "涛", "明", "超", "兰", "霞", "平", "刚", "华",
                                           "建", "国", "文", "辉", "力", "玲", "红", "斌", "宇", "浩", "凯", "鹏",
                                           "飞", "鑫", "宁", "欣", "怡", "晨", "雪", "梅", "琳", "丹", "颖", "峰"};
const std::vector<const char *> Roads{"人民路", "解放路", "建设路", "中山路", "和平路", "新华街", "文化路", "胜利街"};
const std::vector<const char *> Districts{"城关区", "新城区", "开发区", "东城区", "西城区"};

// Member levels: code, name, discount in percent, lowest points, upper bound (0: none).
struct Level
{
    const char *code;
    const char *name;
    int discount;
    int fromPoints;
    int toPoints;
};
// toPoints is exclusive and 0 means no upper bound, so 5000 points is 03 rather than 02 and any
// count from 20000 up is 04.
const std::vector<Level> Levels{{"01", "普通会员", 100, 0, 1000},
                                {"02", "银卡会员", 98, 1000, 5000},
                                {"03", "金卡会员", 95, 5000, 20000},
                                {"04", "钻石会员", 90, 20000, 0}};

// The position in this list is the index used for Goods::prices and Customer::priceLevel, and the
// member row stores the name at that position.
const std::vector<const char *> PriceLevels{"原价", "售价一", "售价二", "售价三", "售价四", "售价五"};

const TopCategory &topOf(const Family &f)
{
    for (const TopCategory &t : topCategories()) {
        // Compares the first two characters of the family code: family "0302" belongs to top
        // category "03". A family with no matching top falls back to the first top category.
        if (std::string_view(f.code).substr(0, 2) == t.code)
            return t;
    }
    return topCategories().front();
}

// ---------------------------------------------------------------------------------------------

struct Goods
{
    // Each string is kept for the whole run so writers can bind it with kept() instead of copying.
    std::string code, name, barcode, spec, unit, maker, initials;
    const Family *family = nullptr;
    long long prices[6] = {}; // cents: retail ("原价"), then prices one to five
    long long cost = 0;
    // Written to KCXX as the goods' lowest stock level: 5 to 30 in steps of 5.
    int lowestStock = 0;
    bool discountable = false;
    bool earnsPoints = false;
};

// One stock row: lot and expiry as text, cost in cents, quantity on hand.
struct Batch
{
    std::string lot, expiry;
    long long cost = 0; // cents
    int quantity = 0;
};

struct Customer
{
    std::string code, name, initials;
    // Points into the static Levels list, which lives for the whole program.
    const Level *level = nullptr;
    int points = 0;
    int discount = 100; // percent
    int priceLevel = 0; // index into PriceLevels
    bool walkIn = false;
};

struct Person
{
    std::string code, name;
};

// Sums a document's lines for its header; quantity and money are exact integers, while points are
// doubles.
struct Totals
{
    long long quantity = 0;
    long long amount = 0; // cents
    long long margin = 0; // cents
    double points = 0;

    void add(long long q, long long a, long long m, double p)
    {
        quantity += q;
        amount += a;
        margin += m;
        // Each sum is passed through Decimal::quantize, the same call that produced each line's
        // points.
        points = Decimal::quantize(points + p);
    }
};

int saleLineCount(Random &r) { return 1 + r.below(4) + r.below(4) + r.below(3); } // 1..9, mostly 4 to 6
// Returns carry 1 to 3 lines each.
int returnLineCount(Random &r) { return 1 + r.below(3); }
int purchaseLineCount(Random &r) { return 5 + r.below(16) + r.below(16); } // 5..35

void setUpScratch(Sqlite &db)
{
    // A scratch file nobody else reads: no journal, no waiting for the disk.
    db.exec("PRAGMA journal_mode=OFF");
    // No waiting for the disk on commit; a crash while building leaves a broken scratch file,
    // which ensure() deletes and makes again.
    db.exec("PRAGMA synchronous=OFF");
    // A negative cache_size is in KiB, so this gives each connection about 16 MB of page cache.
    db.exec("PRAGMA cache_size=-16000");
    // Lets SQLite's sorter use up to eight helper threads, which createIndexes relies on.
    db.exec("PRAGMA threads=8");
}

// Indexes built once at the end cost far less than kept up row by row. With a small cache the
// sorter of CREATE INDEX works in pieces on several threads (temporary files, not memory:
// in-memory temporary storage keeps it on one thread).
void createIndexes(Sqlite &db, const std::vector<std::string> &statements)
{
    // Shrinking the cache makes the index sorter spill in pieces, as the comment above explains.
    db.exec("PRAGMA cache_size=-1000");
    for (const std::string &sql : statements) {
        // Skips CREATE TABLE statements so the list from schemaOf, which holds tables and indexes,
        // can be passed as it is; dropIndexes returns index statements only.
        if (sql.rfind("CREATE TABLE", 0) != 0)
            db.exec(sql);
    }
    // Restores the cache size that setUpScratch chose.
    db.exec("PRAGMA cache_size=-16000");
}

// Fills one scratch database that must already exist, since the connection is opened without
// SQLITE_OPEN_CREATE; ensure() copies the seed there first and calls run() once.
class Generator
{
public:
    // m_days counts both ends: 2026-01-01 to 2026-12-31 is 364 days apart, so 365 days. m_size is
    // declared before m_days, and m_days reads only the parameter.
    Generator(const QString &file, const BenchDbSize &size)
        : m_file(file)
        , m_db(file, SQLITE_OPEN_READWRITE)
        , m_size(size)
        , m_days(int(size.firstDay.daysTo(size.lastDay)) + 1)
    {
        // One stable text per day, so every header can bind its date with kept() instead of
        // formatting it again.
        for (int d = 0; d < m_days; ++d)
            m_dayText.push_back(dateText(m_size.firstDay.addDays(d)));
    }

    // The sales, the biggest tables, go to a file of their own on another thread while this one
    // writes the rest; then they are copied in whole, indexes and all.
    void run(const QString &key)
    {
        setUpScratch(m_db);
        // The sales file sits next to the scratch file; leftovers from an earlier failed run are
        // removed first.
        const QString salesFile = m_file + QStringLiteral("-sales");
        removeFiles(salesFile);
        // Read before dropIndexes, so the sales tables' indexes stay in the list for the sales
        // file; the main file's sales tables keep their indexes and receive their rows in one
        // copy.
        const std::vector<std::string> salesSchema = schemaOf("'XSD_ZB','XSD_MX'");
        // One transaction covers the dropped indexes and every write up to the COMMIT below.
        m_db.exec("BEGIN");
        const std::vector<std::string> indexes = dropIndexes();
        // Must run before any generation: the member and sales lines need the walk-in customer and
        // the money-per-point rate.
        readShop();
        // makeGoods must come before makeBatches, which reads m_goods; all the in-memory lists are
        // complete before the sales thread starts reading them.
        makeGoods();
        makeBatches();
        makeMembers();
        employees();
        suppliers();

        // The lambda captures by reference. After it starts, neither thread changes the shared
        // vectors: documentsOf is const, and the writers on this thread only read.
        auto salesDone = std::async(std::launch::async, [&] {
            // A connection of its own on a file of its own, so neither thread ever waits on the
            // other's locks.
            Sqlite sales(salesFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            setUpScratch(sales);
            sales.exec("BEGIN");
            for (const std::string &sql : salesSchema) {
                if (sql.rfind("CREATE TABLE", 0) == 0)
                    sales.exec(sql);
            }
            documentsOf(sales, false);
            createIndexes(sales, salesSchema);
            sales.exec("COMMIT");
        });
        try {
            categories();
            writeGoods();
            writeStock();
            writeMembers();
            documentsOf(m_db, true);
            purchases();
            createIndexes(m_db, indexes);
            m_db.exec("create table bench_info (name TEXT primary key, value TEXT)");
            Insert info(m_db, "bench_info", {"name", "value"});
            info.text("content").text(utf8(key)).row();
            m_db.exec("COMMIT");
        } catch (...) {
            // The worker refers to this Generator and to locals of run(), so it must finish before
            // the exception leaves; only then can its file be removed. Any exception from the
            // worker is dropped in favour of this one.
            salesDone.wait();
            removeFiles(salesFile);
            throw;
        }
        try {
            // Rethrows an exception from the sales thread here, after this thread has committed.
            salesDone.get();
            {
                // The block finalizes the ATTACH statement as soon as it has run; the file name is
                // bound as a parameter, not spliced into the SQL.
                Statement attach(m_db, "ATTACH ? AS sales");
                const QByteArray name = QFile::encodeName(salesFile);
                sqlite3_bind_text(attach.handle(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                attach.step();
            }
            // Same tables and indexes on both sides into empty tables: SQLite moves the records
            // and index entries over in order instead of inserting row by row.
            m_db.exec("BEGIN");
            m_db.exec("insert into main.XSD_ZB select * from sales.XSD_ZB");
            m_db.exec("insert into main.XSD_MX select * from sales.XSD_MX");
            m_db.exec("COMMIT");
            // Detaching closes the sales file so removeFiles can delete it.
            m_db.exec("DETACH sales");
        } catch (...) {
            removeFiles(salesFile);
            throw;
        }
        removeFiles(salesFile);
        // Returns this connection from the scratch setting to SQLite's default rollback journal.
        m_db.exec("PRAGMA journal_mode=DELETE");
    }

    static void removeFiles(const QString &path)
    {
        // Removes the database and the WAL, shared-memory and journal files SQLite may leave
        // beside it; QFile::remove just returns false when a file is missing.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
    }

private:
    // CREATE statements of these tables and their indexes, as the schema made them.
    std::vector<std::string> schemaOf(const std::string &tables)
    {
        std::vector<std::string> sql;
        // `tables` is an SQL list of quoted names pasted in as it is. Ordering by type descending
        // puts 'table' rows before 'index' rows, so each CREATE TABLE runs before its indexes;
        // rowid keeps creation order. Automatic indexes have no sql and are left out.
        Statement q(m_db, "select sql from sqlite_master where sql is not null and upper(tbl_name) in (" + tables
                              + ") order by type desc, rowid");
        while (q.step())
            sql.push_back(q.text(0));
        return sql;
    }

    // The indexes of the tables filled here, but for the sales; dropped until the end.
    std::vector<std::string> dropIndexes()
    {
        std::vector<std::string> names;
        std::vector<std::string> sql;
        {
            Statement q(m_db, "select name, sql from sqlite_master where type='index' and sql is not null "
                              "and upper(tbl_name) in ('BM_SP','KC_KCDTB','BM_KH','XTD_ZB','XTD_MX','RKD_ZB',"
                              "'RKD_MX') order by rowid");
            // Names are collected and the query is closed by its block before any DROP runs, so
            // the schema is never changed while a read of sqlite_master is still open.
            while (q.step()) {
                names.push_back(q.text(0));
                sql.push_back(q.text(1));
            }
        }
        for (const std::string &n : names)
            m_db.exec("drop index \"" + n + "\"");
        // The CREATE INDEX statements go back to run(), which hands them to createIndexes after
        // the bulk writes.
        return sql;
    }

    // What the seed rows say: money per point and the walk-in customer.
    void readShop()
    {
        {
            Statement q(m_db, "select XJF from BM_GSXX");
            // With no company row, or a rate of zero or less, the rate becomes 1, so saleLine
            // never divides by zero or by a negative number.
            m_moneyPerPoint = q.step() ? sqlite3_column_double(q.handle(), 0) : 0;
            if (m_moneyPerPoint <= 0)
                m_moneyPerPoint = 1;
        }
        // The code is pasted into the SQL; a seed without this customer stops the build with a
        // DbError.
        Statement q(m_db, "select BM, MC from BM_KH where BM='" + utf8(Schema::WalkInCustomerCode) + "'");
        if (!q.step())
            m_db.fail("the seed database has no walk-in customer");
        m_walkIn.code = q.text(0);
        m_walkIn.name = q.text(1);
        m_walkIn.walkIn = true;
    }

    // Pinyin initials by the system's own rule, with the shipped BM_JP behind the code ranges.
    std::string initials(const char *word)
    {
        const QString text = QString::fromUtf8(word);
        // Brands, variants and names repeat across many goods and members, so each distinct word
        // is resolved once and then read from the cache.
        const auto found = m_initials.constFind(text);
        if (found != m_initials.constEnd())
            return *found;
        Statement lookup(m_db, "select JP from BM_JP where MC=?");
        // The callback answers one character: after a reset it binds the character to the prepared
        // BM_JP lookup and returns JP, or an empty string when BM_JP has no row.
        const std::string jp = utf8(TextUtil::GetPinyinInitials(text, [&lookup](const QString &character) {
            const std::string c = utf8(character);
            lookup.reset();
            sqlite3_bind_text(lookup.handle(), 1, c.data(), int(c.size()), SQLITE_TRANSIENT);
            return lookup.step() ? QString::fromStdString(lookup.text(0)) : QString();
        }));
        m_initials.insert(text, jp);
        return jp;
    }

    static std::string phone(Random &r)
    {
        static const char *const prefixes[] = {"13", "15", "18"};
        // Two-digit prefix plus nine padded digits makes 11 characters; below(1000000000) gives 0
        // to 999,999,999.
        return prefixes[r.below(3)] + digits(r.below(1000000000), 9);
    }
    static std::string address(Random &r)
    {
        // District, road, a house number 1..300, then the suffix.
        return std::string(r.pick(Districts)) + r.pick(Roads) + std::to_string(r.between(1, 300)) + "号";
    }
    static std::string personName(Random &r)
    {
        return std::string(r.pick(Surnames)) + r.pick(GivenNames);
    }

    void categories()
    {
        // Top categories get a NULL points rule; families store theirs, or NULL when it is empty.
        Insert ins(m_db, "BM_SPLB", {"BM", "MC", "JFGZ"});
        for (const TopCategory &t : topCategories())
            ins.text(t.code).text(t.name).null().row();
        for (const Family &f : families())
            ins.text(f.code).text(f.name).optionalText(f.pointsRule).row();
    }

    void makeGoods()
    {
        // Stream 1. The order of the draws below is part of the output: adding or moving a draw
        // changes every later goods.
        Random r(m_size.seed, 1);
        m_goods.reserve(std::size_t(m_size.goods));
        for (int i = 0; i < m_size.goods; ++i) {
            const Family &f = r.pick(families());
            const char *brand = r.pick(Brands);
            const char *variant = r.pick(f.variants);
            const char *product = r.pick(f.products);
            Goods g;
            g.family = &f;
            // Codes are one-based and eight digits wide: the first goods is "00000001".
            g.code = digits(i + 1, 8);
            g.name = std::string(brand) + variant + product;
            g.initials = initials(brand) + initials(variant) + initials(product);
            // For i = 0 the ten digits are 0001234567, which gives "6900012345677".
            g.barcode = ean13("69" + digits((i * 7919LL + 1234567) % 10000000000LL, 10));
            g.spec = r.pick(f.specs);
            g.unit = r.pick(f.units);
            g.maker = std::string(brand) + topOf(f).maker;
            // Cost is a whole number of tens of cents within the family's range: for 0101 that is
            // 150..3000 cents.
            g.cost = r.between(f.minCost / 10, f.maxCost / 10) * 10LL;
            // Raises the cost by 12 to 45 percent and rounds up to 10 cents: cost 1230 at 130
            // percent is 1599, which becomes 1600.
            g.prices[0] = (percentOf(g.cost, 100 + r.between(12, 45)) + 9) / 10 * 10;
            for (int level = 1; level <= 5; ++level)
                g.prices[level] = percentOf(g.prices[0], 100 - 2 * level);
            g.discountable = r.percent(75);
            g.earnsPoints = r.percent(85);
            g.lowestStock = 5 * r.between(1, 6);
            m_goods.push_back(std::move(g));
        }
    }

    void writeGoods()
    {
        // The binding order below must follow this column list; row() rejects a wrong count but
        // not a wrong order.
        Insert ins(m_db, "BM_SP",
                   {"BM", "MC", "TXM", "XH", "DW", "SCCJ", "LB", "JP", "JJ", "LSJ", "SJ1", "SJ2", "SJ3", "SJ4",
                    "SJ5", "TDZ", "TJF", "JFGZ", "KCXX", "TSL", "TJE"});
        for (const Goods &g : m_goods) {
            ins.kept(g.code).kept(g.name).kept(g.barcode).kept(g.spec).kept(g.unit).kept(g.maker);
            ins.text(g.family->code).kept(g.initials).money(g.cost);
            // Binds LSJ, then SJ1 to SJ5, in the order of Goods::prices.
            for (long long p : g.prices)
                ins.money(p);
            ins.integer(g.discountable).integer(g.earnsPoints).optionalText(g.family->pointsRule);
            // KCXX gets the lowest stock level; the last two columns start at zero.
            ins.number(g.lowestStock).number(0).number(0).row();
        }
    }

    // Stock row i belongs to goods i % goods: every goods has one batch before any has two.
    int batchCount(int goods) const
    {
        const int n = m_size.goods;
        // This is ceil((stockRows - goods) / n). With 200 goods and 450 stock rows, goods 0..49
        // get 3 batches and goods 50..199 get 2; when there are fewer rows than goods, the goods
        // at or past stockRows get none.
        return goods < m_size.stockRows ? (m_size.stockRows - goods + n - 1) / n : 0;
    }

    // One of the goods' batches, or none when it has no stock row.
    const Batch *someBatch(Random &r, int goods) const
    {
        const int n = batchCount(goods);
        // Batch k of a goods sits at row goods + k × n, matching the i % goods rule used in
        // makeBatches and writeStock.
        return n ? &m_batches[std::size_t(goods + r.below(n) * m_size.goods)] : nullptr;
    }

    // ID and the goods columns a line copies: SPBM, SPMC, TXM, XH, DW, SCCJ, SCPH, YXQZ.
    static void bindGoods(Insert &ins, const std::string &id, const Goods &g, const Batch *b)
    {
        // Binds nine values, the ID and eight goods columns, with NULL lot and expiry when the
        // goods has no batch.
        ins.kept(id).kept(g.code).kept(g.name).kept(g.barcode).kept(g.spec).kept(g.unit).kept(g.maker);
        if (b)
            ins.kept(b->lot).kept(b->expiry);
        else
            ins.null().null();
    }

    void makeBatches()
    {
        // Stream 2. Each batch was made 1 to 90 days before the first day of sales.
        Random r(m_size.seed, 2);
        m_batches.reserve(std::size_t(m_size.stockRows));
        for (int i = 0; i < m_size.stockRows; ++i) {
            const Goods &g = m_goods[std::size_t(i % m_size.goods)];
            const QDate made = m_size.firstDay.addDays(-r.between(1, 90));
            Batch b;
            // The quoted 'P' is a literal in Qt's date format, followed by the batch's per-goods
            // number: the second batch made on 2025-12-15 is "P25121502".
            b.lot = utf8(made.toString(QStringLiteral("'P'yyMMdd"))) + digits(i / m_size.goods + 1, 2);
            b.expiry = dateText(made.addDays(g.family->shelfDays));
            // Each batch costs 97 to 103 percent of the goods' cost, so sales margins vary by
            // batch.
            b.cost = percentOf(g.cost, r.between(97, 103));
            // About one batch in ten is empty, so sales can draw lots with no stock.
            b.quantity = r.percent(10) ? 0 : r.between(1, 300);
            m_batches.push_back(std::move(b));
        }
    }

    void writeStock()
    {
        Insert ins(m_db, "KC_KCDTB", {"SPBM", "SCPH", "YXQZ", "KCSL", "KCJE", "CBJJ"});
        for (std::size_t i = 0; i < m_batches.size(); ++i) {
            const Batch &b = m_batches[i];
            ins.kept(m_goods[i % m_goods.size()].code).kept(b.lot).kept(b.expiry).number(b.quantity);
            // KCJE is quantity times cost in cents, then converted once, so it carries no rounding
            // of its own.
            ins.money(b.quantity * b.cost).money(b.cost).row();
        }
    }

    // What the sales need of a member: name, level, price level.
    void makeMembers()
    {
        // Stream 3. Only what the sales read is drawn here; the other member columns come from
        // stream 9 in writeMembers.
        Random r(m_size.seed, 3);
        m_members.reserve(std::size_t(m_size.members));
        for (int i = 0; i < m_size.members; ++i) {
            const char *surname = r.pick(Surnames);
            const char *first = r.pick(GivenNames);
            const char *second = r.percent(70) ? r.pick(GivenNames) : "";
            Customer m;
            m.code = digits(i + 1, 6);
            m.name = std::string(surname) + first + second;
            m.initials = initials(surname) + initials(first) + (*second ? initials(second) : std::string());
            // Points run from 0 to 199 × 150 = 29850.
            m.points = r.below(200) * r.between(1, 150);
            m.level = &Levels.front();
            // The point ranges do not overlap, so exactly one level matches: 1000 points falls in
            // 02, since 01 stops below 1000.
            for (const Level &l : Levels) {
                if (m.points >= l.fromPoints && (l.toPoints == 0 || m.points < l.toPoints))
                    m.level = &l;
            }
            m.discount = m.level->discount;
            const int p = r.below(100);
            // Price level 0 for 85 percent of members, 1 for 10 percent and 2 for 5 percent.
            m.priceLevel = p < 85 ? 0 : p < 95 ? 1 : 2;
            m_members.push_back(std::move(m));
        }
    }

    void writeMembers()
    {
        {
            Insert levels(m_db, "BM_KHJB", {"BM", "MC", "ZK", "QJF", "ZJF"});
            for (const Level &l : Levels)
                levels.text(l.code).text(l.name).money(l.discount).number(l.fromPoints).number(l.toPoints).row();
        }
        // A stream separate from makeMembers, so changing these columns never changes the names,
        // levels or price levels the sales use.
        Random r(m_size.seed, 9);
        Insert ins(m_db, "BM_KH",
                   {"BM", "MC", "KH", "JP", "LJ", "XB", "DH", "SR", "DZ", "ZJLX", "JB", "JG", "ZK", "TSJ", "ZJF",
                    "DXJF", "SYJF", "LJXF", "ZHYE", "ZHQK", "RQ", "ZJRQ", "QF", "JSRJF"});
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            const Customer &m = m_members[i];
            // Redeemed points are at most half the total; the +1 keeps below() valid at 0 points,
            // where it returns 0.
            const int redeemed = r.percent(20) ? r.below(m.points / 2 + 1) : 0;
            const int age = r.between(18, 75);
            // January 1 of the birth year, plus 0 to 364 days.
            const QDate birthday = QDate(m_size.firstDay.year() - age, 1, 1).addDays(r.below(365));
            const QDate issued = m_size.firstDay.addDays(-r.between(30, 2500));
            const QDate lastVisit = m_size.firstDay.addDays(-r.between(1, 400));

            // The card number is "8" and seven digits: the first member gets "80000001".
            ins.kept(m.code).kept(m.name).text("8" + digits((long long)i + 1, 7)).kept(m.initials);
            ins.text(std::to_string(age)).text(r.percent(55) ? "女" : "男").text(phone(r));
            ins.text(dateText(birthday)).text(address(r)).text("身份证");
            ins.text(m.level->name).text(PriceLevels[std::size_t(m.priceLevel)]).money(m.discount);
            ins.integer(r.percent(90)).number(m.points).number(redeemed).number(m.points - redeemed);
            // Points × 100 cents plus 0 to 99 cents.
            ins.money(m.points * 100LL + r.below(100));
            ins.money(r.percent(20) ? r.below(1000) * 100LL : 0).money(r.percent(3) ? r.between(1, 5000) * 10LL : 0);
            ins.text(dateText(issued)).text(dateText(lastVisit)).integer(0).number(0).row();
        }
    }

    void employees()
    {
        Random r(m_size.seed, 4);
        Insert ins(m_db, "BM_YG", {"BM", "MC", "DLMC", "MM", "ZW", "DH", "QX1", "QX2", "QX3", "QX4", "QXQT"});
        for (int i = 0; i < m_size.handlers; ++i) {
            // Codes start at 101, which checkSize keeps at three digits.
            Person p{std::to_string(101 + i), personName(r)};
            ins.text(p.code).text(p.name).text("syy" + std::to_string(i + 1)).text("123");
            ins.text(i % 3 == 2 ? "仓管" : "收银").text(phone(r));
            // The four QX columns get empty text, not NULL, because text() is used rather than
            // optionalText().
            ins.text("").text("").text("").text("").text("QX-").row();
            m_handlers.push_back(std::move(p));
        }
    }

    void suppliers()
    {
        Random r(m_size.seed, 5);
        Insert ins(m_db, "BM_GHS", {"BM", "MC", "LXR", "DH", "DZ", "LJJE", "ZHQK"});
        for (int i = 0; i < m_size.suppliers; ++i) {
            // Supplier codes are "G" and four digits, e.g. "G0001"; names are a brand plus a maker
            // suffix.
            Person p{"G" + digits(i + 1, 4), std::string(r.pick(Brands)) + r.pick(topCategories()).maker};
            ins.text(p.code).text(p.name).text(personName(r)).text(phone(r)).text(address(r));
            ins.money(r.between(1000, 500000) * 100LL).money(r.percent(30) ? r.between(100, 50000) * 100LL : 0).row();
            m_suppliers.push_back(std::move(p));
        }
    }

    // Documents with `lines` lines in all, spread evenly over the days; each takes the next
    // serial of its maker that day. write(id, day, minute of the day, maker, line count).
    template <class Write>
    void documents(int lines, Random &r, int (*lineCount)(Random &), Write write) const
    {
        std::vector<int> counts;
        for (int left = lines; left > 0;) {
            // Each count is capped by the lines still left, so the counts add up to exactly
            // `lines`. For 10 lines with draws 4, 5 and 6 the counts are 4, 5 and 1; zero lines
            // gives no documents.
            const int n = std::min(left, lineCount(r));
            counts.push_back(n);
            left -= n;
        }
        // Formats numbers only; never opened.
        Database none(QStringLiteral("benchdb-numbering"));
        std::vector<BillNumbering> numbering;
        // One numbering per handler, at the same index as m_handlers.
        for (const Person &h : m_handlers)
            numbering.emplace_back(none, QString::fromStdString(h.code), false);
        std::vector<int> serials(m_handlers.size());
        const long long docs = static_cast<long long>(counts.size());
        long long k = 0;
        for (int d = 0; d < m_days; ++d) {
            const QDate day = m_size.firstDay.addDays(d);
            // Serials restart at 1 each day for each handler.
            std::fill(serials.begin(), serials.end(), 0);
            const long long first = k;
            // A cumulative share rounded down: 10 documents over 3 days end at 3, 6 and 10, so the
            // days get 3, 3 and 4, and the last day always ends at the total. The product is taken
            // in long long.
            const long long end = docs * (d + 1) / m_days;
            for (; k < end; ++k) {
                const auto h = std::size_t(r.below(int(m_handlers.size())));
                const std::string id = utf8(numbering[h].format(day, ++serials[h]));
                // Documents spread evenly from 08:00 toward 22:00. For a day of 4 they fall at
                // minutes 480, 690, 900 and 1110; inside the loop end > first, so the division is
                // never by zero.
                const int minute = 8 * 60 + int((k - first) * 14 * 60 / (end - first));
                write(id, d, minute, m_handlers[h], counts[std::size_t(k)]);
            }
        }
    }

    // Half the lines sell one of a twentieth of the goods.
    int popularGoods(Random &r) const
    {
        const int n = m_size.goods;
        // With 200,000 goods the popular half falls on multiples of 20 from 0 to 199,980. The max
        // keeps below() valid for fewer than 20 goods, and the min keeps the index inside the
        // list.
        return r.percent(50) ? std::min(n - 1, 20 * r.below(std::max(1, n / 20))) : r.below(n);
    }

    const Customer &customer(Random &r) const
    {
        // The walk-in customer gets 60 percent of documents, and all of them when there are no
        // members.
        return m_members.empty() || r.percent(60) ? m_walkIn : m_members[std::size_t(r.below(int(m_members.size())))];
    }

    // One sales or return line priced as the sales form prices it for this customer.
    void saleLine(Insert &ins, Random &r, const std::string &id, const Customer &c, Totals &totals) const
    {
        const int gi = popularGoods(r);
        const Goods &g = m_goods[std::size_t(gi)];
        const Batch *b = someBatch(r, gi);
        const long long before = g.prices[c.priceLevel];
        const int discount = g.discountable ? c.discount : 100;
        const long long price = percentOf(before, discount);
        // 60 percent sell 1, 24 percent sell 2, and the other 16 percent sell 3 to 6.
        const int quantity = r.percent(60) ? 1 : r.percent(60) ? 2 : r.between(3, 6);
        const long long amount = price * quantity;
        const long long cost = b ? b->cost : g.cost;
        // The margin uses the drawn batch's cost, or the goods' cost when it has no batch.
        const long long margin = amount - cost * quantity;
        const long long pointsBase = g.earnsPoints ? amount : 0;
        // A family's own rule is parsed as money per point; otherwise the company rate from
        // readShop applies.
        const double perPoint = *g.family->pointsRule ? std::atof(g.family->pointsRule) : m_moneyPerPoint;
        // Example: price 1600 at 95 percent is 1520, two units make 3040, and a rule of "10" gives
        // 3040 / 100 / 10 = 3.04 points.
        const double points = Decimal::quantize(double(pointsBase) / 100.0 / perPoint);

        // Nine values from bindGoods and twelve here fill the 21 line columns in order.
        bindGoods(ins, id, g, b);
        ins.money(before).number(quantity).money(discount).money(price).money(amount).money(cost).money(margin);
        ins.integer(g.discountable).integer(g.earnsPoints).money(pointsBase).number(points);
        ins.optionalText(g.family->pointsRule).row();
        totals.add(quantity, amount, margin, points);
    }

    // Sales (XSD) or sales returns (XTD) into `db`.
    void documentsOf(Sqlite &db, bool returns) const
    {
        // Stream 6 for sales, 7 for returns; each call has its own Random, so the two threads
        // never share one.
        Random r(m_size.seed, returns ? 7 : 6);
        Insert lines(db, returns ? "XTD_MX" : "XSD_MX",
                     {"ID", "SPBM", "SPMC", "TXM", "XH", "DW", "SCCJ", "SCPH", "YXQZ", "ZQDJ", "SL", "ZK", "DJ", "JE",
                      "JJ", "ML", "TDZ", "TJF", "TJFJE", "MXJF", "JFGZ"});
        // Insert can be neither copied nor assigned, and the header's columns depend on `returns`,
        // so it is made on the heap and used through a reference.
        std::unique_ptr<Insert> header;
        if (returns) {
            header = std::make_unique<Insert>(db, "XTD_ZB", std::initializer_list<const char *>{
                "ID", "RQ", "KHBM", "KHMC", "JBR", "ZDR", "ZSL", "ZJE", "SF", "QK", "HK", "ZML", "JF", "SH"});
        } else {
            header = std::make_unique<Insert>(db, "XSD_ZB", std::initializer_list<const char *>{
                "ID", "RQ", "SJ", "KHBM", "KHMC", "JBR", "ZDR", "ZSL", "ZJE", "SK", "ZL", "SS", "SS_CZ", "SS_SK",
                "SS_DJQ", "QK", "HK", "ZML", "JF", "SH"});
        }
        Insert &h = *header;
        documents(returns ? m_size.returnLines : m_size.salesLines, r, returns ? returnLineCount : saleLineCount,
                  [&](const std::string &id, int day, int minute, const Person &maker, int count) {
                      const Customer &c = customer(r);
                      Totals t;
                      // Lines are written before the header because the header carries their
                      // totals.
                      for (int i = 0; i < count; ++i)
                          saleLine(lines, r, id, c, t);
                      // Walk-in documents earn no points; member points are cut to whole points,
                      // so 3.04 becomes 3.
                      const long long points = c.walkIn ? 0 : static_cast<long long>(t.points);
                      h.kept(id).kept(m_dayText[std::size_t(day)]);
                      // Only sales headers have the time column: minute 690 is "11:30".
                      if (!returns)
                          h.text(digits(minute / 60, 2) + ":" + digits(minute % 60, 2));
                      // The document's maker fills both the JBR and ZDR columns.
                      h.kept(c.code).kept(c.name).kept(maker.name).kept(maker.name);
                      h.number(double(t.quantity)).money(t.amount);
                      if (returns) {
                          // Returns are paid in full 95 percent of the time and otherwise not at
                          // all; the unpaid part goes to the next column.
                          const long long paid = r.percent(95) ? t.amount : 0;
                          h.money(paid).money(t.amount - paid);
                      } else {
                          payment(h, r, c, t.amount);
                      }
                      // About 98 percent of headers are marked "T" in SH.
                      h.number(0).money(t.margin).number(double(points)).text(r.percent(98) ? "T" : "F").row();
                  });
    }

    // SK, ZL, SS, SS_CZ, SS_SK, SS_DJQ, QK as the payment dialog writes them: cash with change,
    // card, members' stored value or debt.
    static void payment(Insert &h, Random &r, const Customer &c, long long due)
    {
        long long cash = 0, stored = 0, card = 0, debt = 0;
        const int way = r.below(100);
        // Walk-in customers pay cash 80 percent of the time and by card otherwise. Members pay
        // cash below 55, card from 55 to 74, stored value from 75 to 91 and debt from 92 up.
        if (way < (c.walkIn ? 80 : 55)) {
            static const long long notes[] = {1, 1000, 5000, 10000};
            const long long note = notes[r.below(4)];
            // Cash is rounded up to the drawn note: 3040 due with a 5000 note gives 5000 and 1960
            // change; a note of 1 pays exactly; a zero amount pays 0.
            cash = std::max(due, (due + note - 1) / note * note);
        } else if (c.walkIn || way < 75) {
            card = due;
        } else if (way < 92) {
            stored = due;
        } else {
            debt = due;
        }
        // Binds SK as 0, ZL as the change, SS as the cash, SS_CZ as stored value, SS_SK as card,
        // SS_DJQ as 0 and QK as the debt.
        h.number(0).money(cash - std::min(cash, due)).money(cash).money(stored).money(card).money(0).money(debt);
    }

    void purchases()
    {
        // No suppliers means no purchases at all, since drawing a supplier needs at least one.
        if (m_suppliers.empty())
            return;
        Random r(m_size.seed, 8);
        Insert lines(m_db, "RKD_MX",
                     {"ID", "SPBM", "SPMC", "TXM", "XH", "DW", "SCCJ", "SCPH", "YXQZ", "ZQDJ", "ZK", "DJ", "SL", "JE"});
        Insert head(m_db, "RKD_ZB",
                    {"ID", "RQ", "GHSBM", "GHSMC", "JBR", "ZDR", "ZSL", "ZJE", "SF", "QK", "HK", "SH"});
        documents(m_size.purchaseLines, r, purchaseLineCount,
                  [&](const std::string &id, int day, int, const Person &maker, int count) {
                      const Person &s = m_suppliers[std::size_t(r.below(int(m_suppliers.size())))];
                      Totals t;
                      for (int i = 0; i < count; ++i) {
                          // Purchases draw from all goods evenly, not the popular-goods rule of
                          // the sales.
                          const int gi = r.below(m_size.goods);
                          const Goods &g = m_goods[std::size_t(gi)];
                          const Batch *b = someBatch(r, gi);
                          // Quantities come in sixes: 6 to 120.
                          const int quantity = 6 * r.between(1, 20);
                          bindGoods(lines, id, g, b);
                          // ZK is written as 1, the value money(100) gives an undiscounted sales
                          // line; the list price and the price are both the goods' cost.
                          lines.money(g.cost).number(1).money(g.cost).number(quantity).money(g.cost * quantity).row();
                          t.add(quantity, g.cost * quantity, 0, 0);
                      }
                      const int p = r.below(100);
                      // 85 percent paid in full, 8 percent half (whole cents, rounded down), 7
                      // percent unpaid.
                      const long long paid = p < 85 ? t.amount : p < 93 ? t.amount / 2 : 0;
                      head.kept(id).kept(m_dayText[std::size_t(day)]).kept(s.code).kept(s.name);
                      head.kept(maker.name).kept(maker.name).number(double(t.quantity)).money(t.amount);
                      head.money(paid).money(t.amount - paid).number(0).text(r.percent(95) ? "T" : "F").row();
                  });
    }

    QString m_file;
    Sqlite m_db;
    BenchDbSize m_size;
    int m_days;
    std::vector<std::string> m_dayText;
    double m_moneyPerPoint = 1;
    Customer m_walkIn;
    QHash<QString, std::string> m_initials;
    std::vector<Goods> m_goods;
    std::vector<Batch> m_batches;
    std::vector<Customer> m_members;
    std::vector<Person> m_handlers;
    std::vector<Person> m_suppliers;
};

QString checkSize(const BenchDbSize &s)
{
    // At least one goods is required because stock rows and lines take indexes modulo the goods
    // count.
    if (s.goods < 1 || s.stockRows < 0 || s.members < 0 || s.suppliers < 0 || s.salesLines < 0
        || s.returnLines < 0 || s.purchaseLines < 0)
        return QStringLiteral("sizes must not be negative, and there must be goods");
    // Handler codes 101..999 keep numbers at 16 characters.
    if (s.handlers < 1 || s.handlers > 899)
        return QStringLiteral("handlers must be 1 to 899");
    // The days must be valid and in order; one day is allowed.
    if (!s.firstDay.isValid() || !s.lastDay.isValid() || s.lastDay < s.firstDay)
        return QStringLiteral("the days must be a valid range");
    return {};
}

// The generator, the size and the seed database's schema: a file made from the same key has the
// same rows.
QString contentKey(const BenchDbSize &size, const QString &seedPath)
{
    if (!QFileInfo(seedPath).isFile())
        throw DbError(QStringLiteral("no seed database %1").arg(seedPath));
    Sqlite seed(seedPath, SQLITE_OPEN_READONLY);
    // Hashes the type, name, table name and SQL of every sqlite_master row in a fixed order, so
    // any change to the seed schema changes the key; the seed's data rows are not part of it.
    Statement q(seed, "select type, name, tbl_name, coalesce(sql, '') from sqlite_master order by type, name");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    while (q.step()) {
        for (int c = 0; c < 4; ++c)
            hash.addData(QByteArray::fromStdString(q.text(c) + '\n'));
    }
    // The key reads like "v2 seed=... schema=<hex>"; a change to any part makes ensure() rebuild.
    return QStringLiteral("v%1 %2 schema=%3")
        .arg(GeneratorVersion)
        .arg(size.describe(), QString::fromLatin1(hash.result().toHex()));
}

QString storedKey(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    try {
        Sqlite db(path, SQLITE_OPEN_READWRITE);
        Statement q(db, "select value from bench_info where name='content'");
        // A missing bench_info row gives an empty key, which never matches a made key.
        return q.step() ? QString::fromStdString(q.text(0)) : QString();
    } catch (const DbError &) {
        // Opening or reading can fail on a file that is not a SQLite database or lacks bench_info;
        // both count as no key.
        return {}; // not one of ours, or unfinished: build it again
    }
}

} // namespace

QString BenchDbSize::describe() const
{
    // Each .arg fills the lowest remaining placeholder, so the final two-string call fills %10 and
    // %11.
    return QStringLiteral("seed=%1 goods=%2 stock=%3 members=%4 handlers=%5 suppliers=%6 sales=%7 returns=%8 "
                          "purchases=%9 days=%10..%11")
        .arg(seed)
        .arg(goods)
        .arg(stockRows)
        .arg(members)
        .arg(handlers)
        .arg(suppliers)
        .arg(salesLines)
        .arg(returnLines)
        .arg(purchaseLines)
        .arg(firstDay.toString(Qt::ISODate), lastDay.toString(Qt::ISODate));
}

namespace BenchDatabase {

QString defaultPath()
{
    // The folder comes from a macro set at build time.
    return QStringLiteral(TALVORO_BENCH_DATA "/shop.mdb");
}

QString seedDatabase()
{
    return QStringLiteral(TALVORO_SEED_DB);
}

bool ensure(const QString &path, const BenchDbSize &size, QString *error, const QString &seedPath)
{
    // Built beside the target and renamed in at the end, so a failed build never replaces a
    // current file.
    const QString scratch = path + QStringLiteral(".new");
    try {
        // Every failure below throws a DbError, which the catch at the end turns into the error
        // text.
        const QString problem = checkSize(size);
        if (!problem.isEmpty())
            throw DbError(problem);
        // Made before the lock: a missing seed fails early, and the key is ready to compare once
        // the lock is held.
        const QString key = contentKey(size, seedPath);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw DbError(QStringLiteral("cannot make the folder of %1").arg(path));
        // Two benchmarks started at once build it once.
        QLockFile lock(path + QStringLiteral(".lock"));
        // A lock older than ten minutes counts as stale and can be taken over, so a killed builder
        // does not block later runs indefinitely.
        lock.setStaleLockTime(10 * 60 * 1000);
        if (!lock.lock())
            throw DbError(QStringLiteral("cannot lock %1").arg(path));
        // Checked under the lock: a second process waits for the first and then finds the finished
        // file's key, without building again.
        if (storedKey(path) == key)
            return true;
        Generator::removeFiles(scratch);
        if (!QFile::copy(seedPath, scratch))
            throw DbError(QStringLiteral("cannot copy %1 to %2").arg(seedPath, scratch));
        // Owner read and write are set on the copy, so SQLite can open it for writing whatever the
        // seed file's permissions were.
        QFile::setPermissions(scratch, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Generator(scratch, size).run(key);
        // The old file and its companions go first, so the rename finds no file in its way.
        Generator::removeFiles(path);
        if (!QFile::rename(scratch, path))
            throw DbError(QStringLiteral("cannot rename %1 to %2").arg(scratch, path));
        return true;
    } catch (const DbError &e) {
        // The scratch file and its companions are removed on any DbError; the lock is released
        // when QLockFile goes out of scope.
        Generator::removeFiles(scratch);
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace BenchDatabase
