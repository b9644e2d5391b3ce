#include "recorder/browser/recordingexport.h"

#include "recorder/archive/attachmentstore.h"
#include "recorder/browser/calllistmodel.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace {

constexpr int kActionIdleText = 15;
constexpr int kActionRunningText = 4;
constexpr int kProgressText = 10;

QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool hasRecording(const CallRecordRow& row)
{
    return !row.c3.isEmpty() && !row.c9.isEmpty();
}

// save_file, with whatever it throws traced as a failure.
bool saveFile(AttachmentStore& store, const CallRecordRow& row, const QString& target,
              const char* where)
{
    try {
        if (store.save_file(row.c9, row.c12, target))
            return true;
        qWarning("%s: recording %s of line %s not written to %s.wav", where, qPrintable(row.c9),
                 qPrintable(row.c12), qPrintable(target));
    } catch (const std::exception& e) {
        qWarning("%s: recording %s: %s", where, qPrintable(row.c9), e.what());
    }
    return false;
}

} // namespace

int CallListExportRows::rowCount()
{
    while (m_model.canFetchMore(QModelIndex()))
        m_model.fetchMore(QModelIndex());
    return m_model.rowCount();
}

CallRecordRow CallListExportRows::rowAt(int row)
{
    return m_model.rowAt(row);
}

ExportFolders::ExportFolders(QString home) : m_saveFolder(home), m_exportFolder(std::move(home)) {}

void ExportFolders::fileChosen(const QString& file)
{
    if (!file.isEmpty())
        m_saveFolder = QFileInfo(file).absolutePath();
}

void ExportFolders::folderChosen(const QString& folder)
{
    if (!folder.isEmpty())
        m_exportFolder = folder;
}

bool saveRecording(AttachmentStore& store, const CallRecordRow& row, const QString& chosenFile)
{
    if (!hasRecording(row) || chosenFile.isEmpty())
        return false;
    return saveFile(store, row, ExportNames::saveTarget(chosenFile), "saving a recording");
}

RecordingExport::RecordingExport(AttachmentStore& store, const MessageTexts& texts, QObject* parent)
    : QObject(parent), m_store(store), m_texts(texts)
{
    // Zero: a row whenever the window has drawn and handled its input.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &RecordingExport::step);
}

bool RecordingExport::start(ExportRowSource& rows, const QString& folder)
{
    if (running() || folder.isEmpty())
        return false;
    m_rows = &rows;
    m_folder = withSlash(folder);
    m_names.clear();
    m_stopRequested = false;
    m_next = 0;
    m_rowsDone = 0;
    m_filesWritten = 0;
    m_rowsFailed = 0;
    m_state = State::Running;
    m_timer.start();
    Q_EMIT captionsChanged();
    return true;
}

void RecordingExport::stop()
{
    if (running())
        m_stopRequested = true;
}

void RecordingExport::step()
{
    if (!running())
        return;
    if (m_stopRequested) {
        finish(true);
        return;
    }
    // The list may have changed since the last row (a monitor view follows new records).
    const int rows = m_rows->rowCount();
    if (m_next >= rows) {
        finish(false);
        return;
    }
    const int index = m_next++;
    m_progressCaption = messageText(m_texts, kProgressText) + u' ' + QString::number(index + 1) +
                        u'/' + QString::number(rows);
    Q_EMIT captionsChanged();
    Q_EMIT progress(index, rows);
    exportRow(m_rows->rowAt(index), index);
    ++m_rowsDone;
}

void RecordingExport::exportRow(const CallRecordRow& row, int index)
{
    if (!hasRecording(row))
        return;
    const QString name = m_names.unique(ExportNames::exportFileName(row));
    const QByteArray where = "exporting row " + QByteArray::number(index + 1);
    if (saveFile(m_store, row, m_folder + name, where.constData())) {
        m_names.add(name);
        ++m_filesWritten;
    } else {
        ++m_rowsFailed;
    }
}

void RecordingExport::finish(bool stopped)
{
    m_timer.stop();
    m_state = State::Idle;
    m_stopRequested = false;
    m_rows = nullptr;
    m_progressCaption.clear();
    Q_EMIT captionsChanged();
    Q_EMIT finished(m_filesWritten, stopped);
}

QString RecordingExport::actionCaption() const
{
    return messageText(m_texts, running() ? kActionRunningText : kActionIdleText);
}
