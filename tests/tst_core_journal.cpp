// The recovery journal's bytes: every kind of frame reads back as written,
// and a journal cut or damaged anywhere gives back exactly the whole frames
// before the damage.

#include "table/JournalFormat.h"

#include <QTest>
#include <tuple>

using namespace journal;

namespace {

Header sampleHeader()
{
    Header h;
    h.path = "/tmp/таблица.csv";
    h.title = "таблица.csv";
    h.size = 123456789012ull;
    h.modifiedNs = -5; // before 1970 still reads back
    h.device = 0xFD01;
    h.inode = 1ull << 40;
    h.checksum = 0xFEDCBA9876543210ull;
    h.encoding = "windows-1251";
    h.data = '\t';
    h.headerDelimiter = ':';
    h.quote = '"';
    h.startedMs = 1700000000000;
    h.columns = {1, 0};
    h.widths = {64, 120};
    return h;
}

// One frame of every kind, and what each must read back as.
std::vector<std::string> sampleFrames()
{
    std::vector<std::string> f;
    f.push_back(encodeContent({"a", "b"}, {{0, {"1", ""}}, {1, {"", std::string("\0\xff", 2)}}}, 1));
    f.push_back(encodeFields({{7, 1, "x"}, {2, 1, ""}, {5, 0, "длинное значение"}}, 2));
    f.push_back(encodeRecords(Kind::Inserted, {{3, {"p", "q"}}, {4, {"r", "s"}}, {9, {"", ""}}}, 3));
    f.push_back(encodeRemoved({0, 2, 300000}, 4));
    f.push_back(encodeSwap(4, 3, 5));
    f.push_back(encodeColumn(ColumnOp::Duplicate, 1, "копия", 6));
    f.push_back(encodeSort({2, 0, 1}, {1, 3, -1, 1, -1, 1, 1}, 7));
    f.push_back(encodeFilter({"", "abc"}, 8));
    f.push_back(encodeMark(Kind::Undo, 9));
    f.push_back(encodeMark(Kind::Redo, 10));
    f.push_back(encodeRecords(Kind::Pasted, {{5, {"v", "w"}}}, 11));
    f.push_back(encodeLayout({2, 0, 1}, {80, 300, 17}, 12));
    f.push_back(encodeDialect('\t', 0, '\'', 13));
    // Records gathered with their own columns: index 1 changes columns 0 and
    // 2, index 3 column 1 (to nothing).
    const std::vector<FieldRun> runs{{1, std::string("\x00\x02\x00\x01" "a" "\x02\x02" "bc" "\x02\x01\x01\x00", 13)}};
    f.push_back(encodeFieldRuns(runs, 10, nullptr, 11));
    const std::vector<std::uint32_t> descending{9, 8, 7, 6};
    f.push_back(encodeFieldRuns(runs, 0, &descending, 12));
    return f;
}

std::string sampleJournal()
{
    std::string j = fileStart() + encodeHeader(sampleHeader());
    for (const std::string& f : sampleFrames())
        j += f;
    return j;
}

} // namespace

class TestCoreJournal : public QObject {
    Q_OBJECT
private slots:
    void everyKindReadsBack()
    {
        const Decoded d = decode(sampleJournal());
        QVERIFY(d.validStart);
        QCOMPARE(d.damagedBytes, std::size_t(0));
        const Header h = sampleHeader();
        QCOMPARE(d.header.path, h.path);
        QCOMPARE(d.header.title, h.title);
        QCOMPARE(d.header.size, h.size);
        QCOMPARE(d.header.modifiedNs, h.modifiedNs);
        QCOMPARE(d.header.device, h.device);
        QCOMPARE(d.header.inode, h.inode);
        QCOMPARE(d.header.checksum, h.checksum);
        QCOMPARE(d.header.encoding, h.encoding);
        QCOMPARE(d.header.data, h.data);
        QCOMPARE(d.header.quote, h.quote);
        QCOMPARE(d.header.startedMs, h.startedMs);
        QCOMPARE(d.header.columns, h.columns);
        QCOMPARE(d.header.widths, h.widths);
        QCOMPARE(d.steps.size(), std::size_t(15));

        const Step& content = d.steps[0];
        QCOMPARE(content.kind, Kind::Content);
        QCOMPARE(content.texts, (std::vector<std::string>{"a", "b"}));
        QCOMPARE(content.records.size(), std::size_t(2));
        QCOMPARE(content.records[1].fields[1], std::string("\0\xff", 2));

        // Grouped by column, ascending positions within each.
        const Step& fields = d.steps[1];
        QCOMPARE(fields.fields.size(), std::size_t(3));
        QCOMPARE(fields.fields[0].column, 0u);
        QCOMPARE(fields.fields[0].value, std::string("длинное значение"));
        QCOMPARE(fields.fields[1].position, 2u);
        QCOMPARE(fields.fields[2].position, 7u);
        QCOMPARE(fields.fields[2].value, std::string("x"));

        QCOMPARE(d.steps[2].records.size(), std::size_t(3));
        QCOMPARE(d.steps[2].records[2].position, 9u);
        QCOMPARE(d.steps[2].records[1].fields, (std::vector<std::string>{"r", "s"}));
        QCOMPARE(d.steps[3].positions, (std::vector<std::uint32_t>{0, 2, 300000}));
        QCOMPARE(d.steps[4].positions, (std::vector<std::uint32_t>{4, 3}));
        QCOMPARE(d.steps[5].columnOp, ColumnOp::Duplicate);
        QCOMPARE(d.steps[5].column, 1);
        QCOMPARE(d.steps[5].title, std::string("копия"));
        QCOMPARE(d.steps[6].order, (std::vector<std::uint32_t>{2, 0, 1}));
        QCOMPARE(d.steps[6].keys, (std::vector<std::int16_t>{1, 3, -1, 1, -1, 1, 1}));
        QCOMPARE(d.steps[7].texts, (std::vector<std::string>{"", "abc"}));
        QCOMPARE(d.steps[8].kind, Kind::Undo);
        QCOMPARE(d.steps[9].kind, Kind::Redo);
        QCOMPARE(d.steps[9].timeMs, std::int64_t(10));
        QCOMPARE(d.steps[10].kind, Kind::Pasted);
        QCOMPARE(d.steps[10].records.at(0).position, 5u);
        QCOMPARE(d.steps[10].records[0].fields, (std::vector<std::string>{"v", "w"}));
        QCOMPARE(d.steps[11].columns, (std::vector<std::uint32_t>{2, 0, 1}));
        QCOMPARE(d.steps[11].widths, (std::vector<std::uint32_t>{80, 300, 17}));
        QCOMPARE(d.steps[12].data, '\t');
        QCOMPARE(d.steps[12].headerDelimiter, '\0');
        QCOMPARE(d.steps[12].quote, '\'');

        const auto changes = [](const Step& s) {
            std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> out;
            for (const FieldChange& c : s.fields)
                out.emplace_back(c.position, c.column, c.value);
            return out;
        };
        using Changes = std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>>;
        // As gathered, the offset added; looked up, a lower position starts a run of its own.
        QCOMPARE(changes(d.steps[13]), (Changes{{11, 0, "a"}, {11, 2, "bc"}, {13, 1, ""}}));
        QCOMPARE(changes(d.steps[14]), (Changes{{8, 0, "a"}, {8, 2, "bc"}, {6, 1, ""}}));
    }

    // Cut after any byte: the whole frames before the cut, and the rest
    // counted as damaged.
    void cutAnywhere()
    {
        const std::string j = sampleJournal();
        const std::vector<std::string> frames = sampleFrames();
        const std::size_t start = fileStart().size() + encodeHeader(sampleHeader()).size();
        for (std::size_t cut = 0; cut < j.size(); ++cut) {
            const Decoded d = decode(std::string_view(j).substr(0, cut));
            std::size_t whole = 0;
            std::size_t end = start;
            while (whole < frames.size() && end + frames[whole].size() <= cut)
                end += frames[whole++].size();
            QCOMPARE(d.validStart, cut >= start);
            QCOMPARE(d.steps.size(), d.validStart ? whole : 0);
            QCOMPARE(d.damagedBytes, cut - (d.validStart ? end : 0));
        }
    }

    // A journal that stopped while the program ran: its last frame says so,
    // and what a failed write left after it is no damage.
    void stoppedFrameEndsTheJournal()
    {
        char stopped[StoppedFrameBytes];
        const std::size_t n = encodeStopped(stopped, StopReason::OutOfMemory, -1700000000123);
        QVERIFY(n <= StoppedFrameBytes);
        const std::string j = sampleJournal() + std::string(stopped, n);
        for (const std::string& after : {std::string(), std::string("\x10\0\0\0half", 8)}) {
            const Decoded d = decode(j + after);
            QCOMPARE(d.steps.size(), sampleFrames().size());
            QVERIFY(d.stopped);
            QCOMPARE(d.stopReason, StopReason::OutOfMemory);
            QCOMPARE(d.stoppedMs, std::int64_t(-1700000000123));
            QCOMPARE(d.damagedBytes, std::size_t(0));
        }
        // Cut inside it: not read as stopped, the cut counted as damage.
        const Decoded cut = decode(std::string_view(j).substr(0, j.size() - 1));
        QVERIFY(!cut.stopped);
        QCOMPARE(cut.damagedBytes, n - 1);
    }

    // The changes recovery counts: not the base, widths, an order noted
    // after a column came or went, nor keys without a sort.
    void userChangesCount()
    {
        std::string j = sampleJournal();
        j += encodeSort({}, {0, 1, -1, 1, -1, 1, 0}, 20); // keys only
        j += encodeLayout({0, 2, 1}, {80, 300, 17}, 21);  // a column moved
        j += encodeLayout({0, 2, 1}, {90, 300, 17}, 22);  // a width
        const Decoded d = decode(j);
        QCOMPARE(d.steps.size(), sampleFrames().size() + 3);
        // Of the samples all count but the content and the layout after the
        // header's two columns.
        const std::size_t samples = sampleFrames().size() - 2;
        QCOMPARE(userChanges(d, sampleFrames().size()), samples);
        QCOMPARE(userChanges(d, d.steps.size()), samples + 1);
        QCOMPARE(userChanges(d, 1), std::size_t(0));
    }

    // A byte changed inside a frame ends the journal at that frame.
    void damagedByte()
    {
        const std::string j = sampleJournal();
        const std::vector<std::string> frames = sampleFrames();
        std::size_t at = fileStart().size() + encodeHeader(sampleHeader()).size();
        for (std::size_t k = 0; k < frames.size(); ++k) {
            for (std::size_t b = 0; b < frames[k].size(); b += 3) {
                std::string bad = j;
                bad[at + b] = char(bad[at + b] ^ 0x20);
                const Decoded d = decode(bad);
                QVERIFY(d.validStart);
                QCOMPARE(d.steps.size(), k);
                QVERIFY(d.damagedBytes > 0);
            }
            at += frames[k].size();
        }
        // Another version (an older one's frames read otherwise): nothing read.
        for (const unsigned char other : {char(Version - 1), char(Version + 1)}) {
            const Decoded d = decode(std::string(Magic) + char(other) + encodeHeader(sampleHeader()) + frames[1]);
            QVERIFY(!d.validStart);
            QVERIFY(d.otherVersion);
            QVERIFY(d.steps.empty());
        }
    }

    // A replace of every record journals its new values and about two bytes
    // a field more (grouped positions as differences).
    void fieldsAreCompact()
    {
        std::vector<FieldChange> changes;
        std::size_t values = 0;
        for (std::uint32_t p = 0; p < 100000; ++p) {
            changes.push_back({p, 3, "value"});
            values += 5;
        }
        const std::string frame = encodeFields(changes, 0);
        QVERIFY2(frame.size() <= values * 3 / 2, std::to_string(frame.size()).c_str());
        const Decoded d = decode(fileStart() + encodeHeader(Header()) + frame);
        QCOMPARE(d.steps.at(0).fields.size(), changes.size());
        QCOMPARE(d.steps[0].fields.back().position, 99999u);
    }
};

QTEST_APPLESS_MAIN(TestCoreJournal)
#include "tst_core_journal.moc"
