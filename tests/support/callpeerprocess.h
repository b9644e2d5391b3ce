#pragma once

// The call-accounting test peer (calvetra-callpeer of the built program folder) on a free
// loopback port, driven through its standard input.

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

class CallPeerProcess
{
public:
    void start(const QStringList& args)
    {
        m_process.start(QStringLiteral(CALVETRA_PROGRAM_DIR "/calvetra-callpeer"),
                        QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        ASSERT_TRUE(m_process.waitForStarted(5000));
        ASSERT_TRUE(m_process.waitForReadyRead(5000));
        const QString first = QString::fromUtf8(m_process.readLine());
        const auto m = QRegularExpression(QStringLiteral(":(\\d+)")).match(first);
        ASSERT_TRUE(m.hasMatch()) << first.toStdString();
        m_port = m.captured(1);
    }
    void command(const QString& line)
    {
        m_process.write((line + u'\n').toUtf8());
        m_process.waitForBytesWritten(2000);
    }
    // Waits until the peer reports `text` on its standard error after what an earlier call
    // already saw.
    bool saw(const QString& text, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            m_err += QString::fromUtf8(m_process.readAllStandardError());
            const qsizetype at = m_err.indexOf(text, m_seen);
            if (at >= 0) {
                m_seen = at + text.size();
                return true;
            }
            m_process.waitForReadyRead(200);
        }
        return false;
    }
    // Reads the peer's reports for `ms`, so that a peer sending much is never held up by a
    // full pipe while the test waits.
    void keepReading(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_err += QString::fromUtf8(m_process.readAllStandardError());
            m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, ms - t.elapsed())));
        }
        m_err += QString::fromUtf8(m_process.readAllStandardError());
    }
    QString port() const { return m_port; }
    ~CallPeerProcess()
    {
        command(QStringLiteral("quit"));
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
    QString m_port;
    QString m_err;
    qsizetype m_seen = 0;
};
