#include "table/FieldCheck.h"

#include "table/RecordModel.h"

#include <cstring>

int firstRecordHolding(const RecordModel& model, char c, FieldsChecked checked)
{
    const bool written = checked == FieldsChecked::WrittenLinesOnly;
    const int n = model.tableCount();
    for (int p = 0; p < n; ++p) {
        const Record& r = model.tableRecord(p);
        const std::size_t count = r.size();
        if (count == 0)
            continue;
        if (written && r.keepsLine() && r.keptLine().shape == KeptLine::Own)
            continue;
        // The fields lie one after another in the record's block: one scan
        // covers them all.
        const std::string_view first = r.field(0);
        const std::string_view last = r.field(count - 1);
        if (written) {
            if (!last.empty() && last.back() == c)
                return p;
            const std::size_t bytes = std::size_t(last.data() - first.data());
            if (bytes > 0 && std::memchr(first.data(), c, bytes))
                return p;
            continue;
        }
        const std::size_t bytes = std::size_t(last.data() + last.size() - first.data());
        if (bytes > 0 && std::memchr(first.data(), c, bytes))
            return p;
    }
    return -1;
}
