/*
 * Finds the first record whose fields hold a given byte, with one memchr per record over its
 * adjoining fields.
 */
#include "table/FieldCheck.h"

#include "table/RecordModel.h"

#include <cstring>

int firstRecordHolding(const RecordModel& model, char c, FieldsChecked checked)
{
    const bool written = checked == FieldsChecked::WrittenLinesOnly;
    return model.store().firstTableWhere([c, written](const Record& r) {
        const std::size_t count = r.size();
        // Has to come first: count - 1 below would wrap for a record without fields.
        if (count == 0)
            return false;
        if (written && r.keepsLine() && r.keptLine().shape == KeptLine::Own)
            return false;
        // The fields lie one after another in the record's block: one scan
        // covers them all.
        const std::string_view first = r.field(0);
        const std::string_view last = r.field(count - 1);
        if (written) {
            if (!last.empty() && last.back() == c)
                return true;
            // Stops where the last field starts: for ',' and the fields "a" and "b,c" only "a" is
            // scanned and the record passes, while a last field "b," is caught above.
            const std::size_t bytes = std::size_t(last.data() - first.data());
            return bytes > 0 && std::memchr(first.data(), c, bytes) != nullptr;
        }
        const std::size_t bytes = std::size_t(last.data() + last.size() - first.data());
        return bytes > 0 && std::memchr(first.data(), c, bytes) != nullptr;
    });
}
