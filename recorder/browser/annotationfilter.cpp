#include "recorder/browser/annotationfilter.h"

#include "recorder/archive/annotationarchive.h"
#include "recorder/browser/filtercriteria.h"
#include "shared/tablelayout.h"

namespace AnnotationFilter {

bool needed(const FilterCriteria& criteria)
{
    return !criteria.noteText.isEmpty() || criteria.heldOnly;
}

ListQuery condition(const FilterCriteria& criteria)
{
    ListQuery q;
    const QString schema = quoteIdentifier(kAnnotationSchema) + u'.';
    if (!criteria.noteText.isEmpty()) {
        q.sql += QStringLiteral(" AND CNP IN (SELECT CNP FROM ") + schema +
                 quoteIdentifier(AnnotationArchive::kNotesTable) +
                 QStringLiteral(" WHERE instr(casefold(C1), casefold(?)) > 0)");
        q.params << criteria.noteText;
    }
    if (criteria.heldOnly)
        q.sql += QStringLiteral(" AND CNP IN (SELECT CNP FROM ") + schema +
                 quoteIdentifier(AnnotationArchive::kHoldsTable) + u')';
    return q;
}

} // namespace AnnotationFilter
