#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/core/calvetraapplication.h"
#include "recorder/core/recordercore.h"
#include "recorder/core/tdispecerat.h"
#include "recorder/core/unixsignalwatcher.h"
#include "recorder/intake/callaccounting.h"
#include "shared/clock.h"

#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>
#include <csignal>
#include <cstdio>

int main(int argc, char* argv[])
{
    CalvetraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvetra"));
    QApplication::setApplicationVersion(QStringLiteral(CALVETRA_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Calvetra records the telephone and radio lines of a dispatch centre."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    // Installed first, so that a termination request during start-up still waits for the
    // event loop and runs the full shutdown.
    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});

    SystemClock clock;
    RecorderCore core(clock, QCoreApplication::applicationDirPath());
    QString error;
    if (!core.FormCreate(&error)) {
        const QString message =
            QStringLiteral("Calvetra cannot start without its main database: %1").arg(error);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        const QString platform = QGuiApplication::platformName();
        if (platform != u"offscreen" && platform != u"minimal")
            QMessageBox::critical(nullptr, QStringLiteral("Calvetra"), message);
        return 2;
    }

    RecordingArchive archive(core);
    CallAccounting callAccounting(core, archive);
    AudioLines lines(core, &captureDeviceNames);
    TDispecerat window(core);
    QObject::connect(&signalWatcher, &UnixSignalWatcher::received, &core,
                     [&core](int) { core.forceClose(); });
    // Without a window manager "maximised" means nothing: fill the screen ourselves.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
