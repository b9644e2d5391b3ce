#include "recorder/dialogs/optionseditor.h"

#include "recorder/dialogs/autostartentry.h"
#include "recorder/dialogs/optionsstore.h"
#include "shared/guarded.h"

OptionsEditor::OptionsEditor(OptionsContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    open();
}

void OptionsEditor::StartApp(const QStringList& captureDevices)
{
    m_devices = captureDevices;
    for (OptionsLine& line : m_values.lines)
        line.device = -1;
    Citeste();
}

void OptionsEditor::Citeste()
{
    const OptionsValues running =
        optionsFromRunning(m_context.config, m_context.display, m_devices);
    // Only the pages this reads: the samples and widths keep what they show.
    OptionsValues v = running;
    v.colourSets = m_values.colourSets;
    v.widths = m_values.widths;
    v.c4Visible = m_values.c4Visible;
    v.c5Visible = m_values.c5Visible;
    v.c6Visible = m_values.c6Visible;
    m_values = v;
}

void OptionsEditor::Show()
{
    const OptionsValues running =
        optionsFromRunning(m_context.config, m_context.display, m_devices);
    m_values.colourSets = running.colourSets;
    m_values.widths = running.widths;
    m_values.c4Visible = running.c4Visible;
    m_values.c5Visible = running.c5Visible;
    m_values.c6Visible = running.c6Visible;
}

void OptionsEditor::setDeviceSource(std::function<QStringList()> captureDevices)
{
    m_deviceSource = std::move(captureDevices);
}

void OptionsEditor::open()
{
    if (m_deviceSource)
        guarded("Options: listing the capture devices", [this] { m_devices = m_deviceSource(); });
    Show();
    Citeste();
}

void OptionsEditor::setValues(const OptionsValues& values)
{
    m_values = values;
    keepInRanges(m_values, int(m_devices.size()));
}

void OptionsEditor::Initializare(OptionsPage page)
{
    initializePage(m_values, page);
}

OptionsApplied OptionsEditor::Seteaza()
{
    OptionsApplied applied;
    // What the recorder ran with, to tell what this "Setează" changes.
    const auto before = optionKeyTexts(
        optionsFromRunning(m_context.config, m_context.display, m_devices), m_devices);
    applyToDisplay(m_values, m_context.display);
    QStringList changed;
    applied.storeFailures = storeOptions(m_values, m_devices, m_context.settings, &changed);
    if (applied.storeFailures > 0)
        qWarning("Options: %d settings could not be stored; the options run as set",
                 applied.storeFailures);
    applyToRunning(m_values, m_devices, m_context.config);
    // A failing autostart entry leaves it as it was; the steps after it still run.
    guarded("Options: the autostart entry", [&] {
        applied.autostartDone = AutostartEntry(m_context.autostartFolder, m_context.programFolder)
                                    .apply(m_values.automatic);
    });
    if (!applied.autostartDone)
        Q_EMIT autostartRefused(
            AutostartEntry(m_context.autostartFolder, m_context.programFolder).filePath());
    for (size_t i = 0; i < m_values.lines.size(); ++i)
        applied.lineRuns[i] = lineRuns(m_values.lines[i]);
    Q_EMIT lineOptionsChanged();
    Q_EMIT callListDisplayChanged();
    if (!changed.isEmpty())
        Q_EMIT settingsChanged(changed);
    const QStringList edits = optionChanges(before, optionKeyTexts(m_values, m_devices));
    if (!edits.isEmpty())
        Q_EMIT optionsEdited(edits);
    return applied;
}
