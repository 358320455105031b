// Fuzzes the table loader of a real view on in-memory input: header and
// record reading with every message answered, then saving the result. No
// input may crash, and every record must hold exactly one field per column.
#include "base/FrameSettings.h"
#include "base/Ui.h"
#include "table/CRowvexView.h"
#include "table/LineReader.h"

#include <QApplication>
#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {
class QuietUi : public Ui {
public:
    Answer messageBox(const QString&, const QString&, Buttons, Icon, Answer defaultButton) override
    {
        return defaultButton;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const SaveOptions&) override
    {
        return {};
    }
    int execDialog(QDialog&) override { return 0; }
};

CRowvexView& view()
{
    static int argc = 1;
    static char name[] = "fuzz_loader";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static QuietUi ui;
    static CRowvexView* v = [] {
        Ui::install(&ui);
        return new CRowvexView;
    }();
    (void)app;
    return *v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    CRowvexView& v = view();
    // The first byte picks the separators and the read size, so all of them get exercised.
    static const char quotes[] = {0, '"', '\''};
    DelimiterSettings& d = FrameSettings::current().delimiters;
    d.data = (data[0] & 1) ? ';' : ',';
    d.header = ':';
    d.quote = quotes[(data[0] >> 1) % 3];
    FrameSettings::current().saveWidth = (data[0] >> 3) & 1;
    const std::size_t chunk = 1 + (data[0] >> 4) * 97;

    csv::MemorySource source(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), chunk);
    csv::LineReader reader(source);
    v.clearTable();
    const int n = v.readHeader(reader, true);
    if (n > CRowvexView::MaxColumns)
        std::abort();
    if (n > 0) {
        v.readRecords(reader);
        const std::size_t columns = std::size_t(v.columnCount());
        for (int r = 0; r < v.rowCount(); ++r)
            if (v.recordAt(r).size() != columns)
                std::abort();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        v.writeFile(out);
    }
    return 0;
}
