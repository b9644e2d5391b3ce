#include "recorder/browser/filterpresets.h"

FilterCriteria withPresetRange(FilterCriteria criteria, FilterPreset preset, const QDate& today)
{
    switch (preset) {
    case FilterPreset::Today:
        criteria.S = today;
        criteria.E = today;
        break;
    case FilterPreset::Yesterday:
        criteria.S = today.addDays(-1);
        criteria.E = criteria.S;
        break;
    case FilterPreset::LastSevenDays:
        criteria.S = today.addDays(-6);
        criteria.E = today;
        break;
    }
    const FilterCriteria wholeDays;
    criteria.T1 = wholeDays.T1;
    criteria.T2 = wholeDays.T2;
    return criteria;
}
