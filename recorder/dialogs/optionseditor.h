#pragma once

#include "recorder/dialogs/optionsvalues.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>

class SettingsStore;
struct CallListDisplay;
struct RunningConfig;

// What the options edit and where they go once confirmed.
struct OptionsContext
{
    SettingsStore& settings;
    RunningConfig& config;
    CallListDisplay& display;
    // The folder that holds the launcher "Start".
    QString programFolder;
    // The XDG autostart folder (AutostartEntry::defaultFolder() in the running recorder).
    QString autostartFolder;
};

// What "Setează" did.
struct OptionsApplied
{
    // Settings that could not be stored (each with its warning).
    int storeFailures = 0;
    bool autostartDone = false;
    // Whether each line runs now: active with a device selected.
    std::array<bool, kLineCount> lineRuns{};
};

// The options without their window: the capture devices every line may choose from and the
// values the five pages edit. The edited values are a copy; the running configuration and the
// call list display change only at "Setează". Each opening starts from the running values
// again, so edits that were neither confirmed nor cancelled (the window closed) are dropped and
// never reach the running recorder.
class OptionsEditor : public QObject
{
    Q_OBJECT

public:
    explicit OptionsEditor(OptionsContext context, QObject* parent = nullptr);

    // Once at start, before the lines start: the capture devices, in device order, for all
    // eight lines; then Citeste.
    void StartApp(const QStringList& captureDevices);
    // Where open() lists the capture devices again, so that a device plugged in after the
    // start can be chosen.
    void setDeviceSource(std::function<QStringList()> captureDevices);
    // The check box "Afişare culori" and pages "Diverse", "Linii audio" and "Setări linii" from
    // the running configuration: a stored device name selects that device or none.
    void Citeste();
    // On show: pages "Culori" (samples) and "Coloane" from the call list display as it runs.
    void Show();
    // The capture devices listed again (with a device source), then Show and Citeste: what an
    // opening and "Renunţă" do.
    void open();

    const QStringList& devices() const { return m_devices; }
    const OptionsValues& values() const { return m_values; }
    // The controls' edits; kept in the ranges the controls accept.
    void setValues(const OptionsValues& values);

    // "Iniţializare": the defaults of `page`, without storing.
    void Initializare(OptionsPage page);
    // "Setează": the colour sets, widths and visibility into the display; every key stored; the
    // running configuration replaced; the autostart entry written or removed; then the lines
    // and the call list told.
    OptionsApplied Seteaza();
    // "Renunţă": the running values again.
    void Renunta() { open(); }

Q_SIGNALS:
    // The lines' options were replaced: each line is to run exactly when it is active and has
    // a device (AudioLines::applyLineOptions()).
    void lineOptionsChanged();
    // The colour sets, widths, visible columns or the titles of C3 and C4 were replaced.
    void callListDisplayChanged();
    // "Setează" changed the stored value of these settings (in the order stored).
    void settingsChanged(const QStringList& names);
    // "Setează" changed what the recorder runs with: "key: old → new" for each key changed,
    // in the order stored. Not emitted when nothing changed.
    void optionsEdited(const QStringList& changes);
    // The autostart entry at `path` could not be put in place or removed (a folder of its
    // name, or a write that failed).
    void autostartRefused(const QString& path);

private:
    OptionsContext m_context;
    QStringList m_devices;
    std::function<QStringList()> m_deviceSource;
    OptionsValues m_values;
};
