#pragma once

#include <QDialog>

class EventLog;
class TranslationStore;
class QPlainTextEdit;
class QPushButton;

// The event monitor window: the event log as read-only text, "Şterge" to empty the log and
// "Închide" to close. It only shows the log; the log keeps its lines and its bound itself.
class TErrorLog : public QDialog
{
    Q_OBJECT

public:
    explicit TErrorLog(EventLog& log, QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* AdvSmoothButton1 = nullptr; // "Şterge"
    QPushButton* AdvSmoothButton2 = nullptr; // "Închide"

    // The interface texts of the current language.
    void applyTexts(const TranslationStore& tr);

    // "Evenimente": shows the window maximised and modally, with the log as it is now.
    int execMaximised();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLog();

    EventLog& m_log;
};
