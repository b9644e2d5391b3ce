#pragma once

#include "recorder/browser/filtercriteria.h"

#include <QDate>

// The ranges the filter dialog's preset buttons put into its date and time fields: whole days,
// counted from today.
enum class FilterPreset
{
    Today,        // "Azi"
    Yesterday,    // "Ieri"
    LastSevenDays // "Ultimele 7 zile": today and the six days before it
};

// `criteria` with S, E, T1 and T2 of `preset` seen on `today`; every other condition kept.
FilterCriteria withPresetRange(FilterCriteria criteria, FilterPreset preset, const QDate& today);
