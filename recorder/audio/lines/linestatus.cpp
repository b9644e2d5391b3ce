#include "recorder/audio/lines/linestatus.h"

#include "recorder/audio/lines/linestatustexts.h"

LineStatus lineStatus(const LineStatusInput& input)
{
    if (!input.active)
        return LineStatus::Off;
    // A line that is on and captures nothing has failed, whatever the reason: it must never
    // look as if it were waiting for a conversation.
    if (input.outage || !input.listening)
        return LineStatus::Failed;
    return input.hadSound ? LineStatus::Recording : LineStatus::Listening;
}

QString lineStatusTextId(LineStatus status)
{
    switch (status) {
    case LineStatus::Recording:
        return LineStatusTexts::kRecording;
    case LineStatus::Listening:
        return LineStatusTexts::kListening;
    case LineStatus::Failed:
        return LineStatusTexts::kFailed;
    case LineStatus::Off:
        break;
    }
    return {};
}

LineIndicatorLook lineIndicatorLook(LineStatus status)
{
    switch (status) {
    case LineStatus::Recording:
        return {QStringLiteral("●"), QStringLiteral("#006400"), {}};
    case LineStatus::Listening:
        return {QStringLiteral("○"), QStringLiteral("#404040"), {}};
    case LineStatus::Failed:
        return {QStringLiteral("✖"), QStringLiteral("#ffffff"), QStringLiteral("#c00000")};
    case LineStatus::Off:
        break;
    }
    return {};
}
